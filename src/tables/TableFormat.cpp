#include "tables/TableFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "dish/CoordinateListing.h"

namespace orvanta::tables {

std::string HeadingText(const Column& c, LengthUnit unit)
{
    std::string h(c.heading);
    const std::string_view symbol = UnitSymbol(c.quantity, unit);
    if (!symbol.empty()) h += " (" + std::string(symbol) + ")";
    return h;
}

std::string CellText(const Cell& c, std::string_view sep)
{
    if (c.quantity == Quantity::Text) return std::string(c.label.empty() ? c.text : c.label);
    if (!c.number) return "none";
    if (c.quantity == Quantity::Count) return ExactNumber(*c.number);
    return ThreeDecimals(*c.number, sep);
}

namespace {

std::string csvField(std::string_view text)
{
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
    std::string q = "\"";
    for (char c : text) {
        if (c == '"') q += '"';
        q += c;
    }
    return q + "\"";
}

void appendExact(std::string& out, double value)
{
    if (value == 0) {
        out += '0';
        return;
    }
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, r.ptr);
}

void appendCsvField(std::string& out, std::string_view text)
{
    if (text.find_first_of(",\"\r\n") == std::string_view::npos)
        out.append(text);
    else
        out += csvField(text);
}

void appendCsvCell(std::string& out, const Cell& c)
{
    if (c.quantity == Quantity::Text)
        appendCsvField(out, c.text);
    else if (c.number)
        appendExact(out, *c.number);
}

std::string jsonString(std::string_view text)
{
    std::string q = "\"";
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            q += '\\';
            q += c;
        } else if (u < 0x20) {
            char buf[8];
            const auto r = std::to_chars(buf, buf + sizeof buf, u, 16);
            q += "\\u";
            q.append(4 - static_cast<std::size_t>(r.ptr - buf), '0');
            q.append(buf, r.ptr);
        } else {
            q += c;
        }
    }
    return q + "\"";
}

std::string jsonCell(const Cell& c)
{
    if (c.quantity == Quantity::Text) return jsonString(c.text);
    return c.number && std::isfinite(*c.number) ? ExactNumber(*c.number) : "null";
}

std::string jsonRows(const Table& t)
{
    std::string out = "[";
    for (std::size_t r = 0; r < t.rowCount(); ++r) {
        out += r == 0 ? "\n  {" : ",\n  {";
        for (std::size_t c = 0; c < t.columns.size(); ++c) {
            if (c > 0) out += ',';
            out += jsonString(t.columns[c].key);
            out += ':';
            out += jsonCell(t.cell(r, c));
        }
        out += '}';
    }
    out += t.rowCount() > 0 ? "\n]" : "]";
    return out;
}

std::string jsonDish(const BuildSettings& s)
{
    return "\"unit\":" + jsonString(UnitKey(s.unit)) + ",\"diameter\":" + ExactNumber(s.diameter)
           + ",\"depth\":" + ExactNumber(s.depth) + ",\"segments\":" + std::to_string(s.segments);
}

std::string jsonNotes(const std::vector<std::string>& notes)
{
    std::string out = "\"notes\":[";
    for (std::size_t i = 0; i < notes.size(); ++i) out += (i > 0 ? "," : "") + jsonString(notes[i]);
    return out + "]";
}

}  // namespace

std::string ExactNumber(double value)
{
    if (value == 0) return "0";
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

std::string ThreeDecimals(double value, std::string_view sep)
{
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 3);
    std::string_view digits(buf, static_cast<std::size_t>(r.ptr - buf));
    if (digits.front() == '-' && digits.find_first_not_of("-0.") == std::string_view::npos)
        digits.remove_prefix(1);
    std::string out;
    const std::size_t point = digits.find('.');
    out.append(digits.substr(0, point));
    if (point != std::string_view::npos) {
        out.append(sep);
        out.append(digits.substr(point + 1));
    }
    return out;
}

std::string FormatText(const Table& t, const BuildSettings& s, std::string_view sep)
{
    const std::string unit(UnitKey(s.unit));
    std::string out = std::string(TableTitle(t.kind)) + ": diameter " + ExactNumber(s.diameter) + " " + unit
                      + ", depth " + ExactNumber(s.depth) + " " + unit + ", " + std::to_string(s.segments)
                      + " segments\n";
    const std::size_t columns = t.columns.size();
    std::vector<std::string> cells;
    cells.reserve((t.rowCount() + 1) * columns);
    for (const Column& c : t.columns) cells.push_back(HeadingText(c, t.unit));
    for (const Cell& c : t.cells) cells.push_back(CellText(c, sep));
    std::vector<std::size_t> widths(columns, 0);
    for (std::size_t i = 0; i < cells.size(); ++i)
        widths[i % columns] = std::max(widths[i % columns], CharacterCount(cells[i]));
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const std::size_t c = i % columns;
        const std::size_t pad = widths[c] - CharacterCount(cells[i]);
        // Texts read from the left, numbers line up on the right.
        const bool left = t.columns[c].quantity == Quantity::Text;
        std::string field = left ? cells[i] + std::string(pad, ' ') : std::string(pad, ' ') + cells[i];
        out += field;
        if (c + 1 == columns) {
            while (!out.empty() && out.back() == ' ') out.pop_back();
            out += '\n';
        } else {
            out += "  ";
        }
    }
    for (const std::string& note : t.notes) out += "\n" + note + "\n";
    return out;
}

std::string FormatCsv(const Table& t)
{
    std::string out;
    out.reserve(24 * (t.cells.size() + t.columns.size()));
    for (std::size_t c = 0; c < t.columns.size(); ++c) {
        if (c > 0) out += ',';
        appendCsvField(out, t.columns[c].key);
    }
    out += "\r\n";
    for (std::size_t r = 0; r < t.rowCount(); ++r) {
        for (std::size_t c = 0; c < t.columns.size(); ++c) {
            if (c > 0) out += ',';
            appendCsvCell(out, t.cell(r, c));
        }
        out += "\r\n";
    }
    return out;
}

std::string FormatJson(const Table& t, const BuildSettings& s)
{
    std::string out =
        "{\"table\":" + jsonString(TableKey(t.kind)) + "," + jsonDish(s) + ",\"rows\":" + jsonRows(t);
    if (!t.notes.empty()) out += "," + jsonNotes(t.notes);
    return out + "}\n";
}

std::string FormatTextAll(const std::vector<Table>& tables, const BuildSettings& s, std::string_view sep)
{
    std::string out;
    for (std::size_t i = 0; i < tables.size(); ++i)
        out += (i > 0 ? "\n" : "") + FormatText(tables[i], s, sep);
    return out;
}

std::string FormatCsvAll(const std::vector<Table>& tables)
{
    std::string out = "table,row,key,value,unit\r\n";
    std::size_t cells = 0;
    for (const Table& t : tables) cells += t.cells.size();
    out.reserve(out.size() + 48 * cells);
    for (const Table& t : tables) {
        const std::string_view table = TableKey(t.kind);
        for (std::size_t r = 0; r < t.rowCount(); ++r) {
            if (t.kind == TableKind::Properties) {
                // quantity, value, unit: one line as it stands.
                out.append(table).append(",,");
                appendCsvCell(out, t.cell(r, 0));
                out += ',';
                appendCsvCell(out, t.cell(r, 1));
                out += ',';
                appendCsvCell(out, t.cell(r, 2));
                out += "\r\n";
                continue;
            }
            for (std::size_t c = 1; c < t.columns.size(); ++c) {
                out.append(table) += ',';
                appendCsvCell(out, t.cell(r, 0));
                out += ',';
                appendCsvField(out, t.columns[c].key);
                out += ',';
                appendCsvCell(out, t.cell(r, c));
                out += ',';
                appendCsvField(out, UnitSymbol(t.columns[c].quantity, t.unit));
                out += "\r\n";
            }
        }
    }
    return out;
}

std::string FormatJsonAll(const std::vector<Table>& tables, const BuildSettings& s)
{
    std::string out = "{" + jsonDish(s) + ",\"tables\":{";
    std::vector<std::string> notes;
    for (std::size_t i = 0; i < tables.size(); ++i) {
        out += (i > 0 ? ",\n" : "\n") + jsonString(TableKey(tables[i].kind)) + ":" + jsonRows(tables[i]);
        for (const std::string& n : tables[i].notes) notes.push_back(n);
    }
    out += "}";
    if (!notes.empty()) out += "," + jsonNotes(notes);
    return out + "}\n";
}

}  // namespace orvanta::tables
