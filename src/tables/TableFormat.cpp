#include "tables/TableFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "dish/ListingWriter.h"

namespace orvanta::tables {

namespace {

// Digits of a whole number, written backwards into the end of buf; returns the first.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Takes two digits at a time from the low end, which halves the divisions: 12345 gives "45", then
// "23", then "1". The caller must leave room for 20 digits before end for a full 64-bit value; end
// itself is not written.
char* wholeDigits(char* end, std::uint64_t v)
{
    char* p = end;
    while (v >= 100) {
        const auto pair = static_cast<std::size_t>(v % 100) * 2;
        v /= 100;
        p -= 2;
        p[0] = kDigitPairs[pair];
        p[1] = kDigitPairs[pair + 1];
    }
    // One or two digits are left here. Telling them apart avoids a leading zero, and a v of 0
    // still gives "0".
    if (v >= 10) {
        p -= 2;
        p[0] = kDigitPairs[v * 2];
        p[1] = kDigitPairs[v * 2 + 1];
    } else {
        *--p = static_cast<char>('0' + v);
    }
    return p;
}

// The value in thousandths, rounded as to_chars rounds it to 3 decimals; false where
// to_chars must decide. v * 1000 is off the exact product by at most half an ulp, so unless
// it lies within an ulp of a half, rounding it rounds the exact value. Near a half, and for
// magnitudes where thousandths are no longer whole in a double, the caller falls back to
// to_chars.
bool roundedThousandths(double value, std::uint64_t& q)
{
    const double scaled = std::fabs(value * 1000);
    if (!(scaled < 4e15)) return false;
    // Below 2^52 the conversion truncates exactly and the difference is exact. Signed: the
    // unsigned conversions take a branch each way.
    const auto truncated = static_cast<std::int64_t>(scaled);
    const double fraction = scaled - static_cast<double>(truncated);
    // An ulp of a normal double is at most 2^-52 of it; the constant covers subnormals.
    const double ulp = scaled * 2.3e-16 + 1e-300;
    if (!(std::fabs(fraction - 0.5) > ulp)) return false;
    q = static_cast<std::uint64_t>(truncated) + (fraction > 0.5 ? 1 : 0);
    return true;
}

int digitCount(std::uint64_t v)
{
    int n = 1;
    for (std::uint64_t limit = 10; n < 19 && v >= limit; limit *= 10) ++n;
    return n;
}

// q thousandths with the separator, a minus first when asked; the whole part has `digits`
// digits. Written at p (room for 32 bytes and the separator); returns the end.
char* writeThousandths(char* p, bool minus, std::uint64_t q, int digits, std::string_view sep)
{
    if (minus) *p++ = '-';
    // The digits straight into place, last first, their count known.
    p += digits;
    wholeDigits(p, q / 1000);
    if (sep.size() == 1) {
        *p++ = sep[0];
    } else {
        std::memcpy(p, sep.data(), sep.size());
        p += sep.size();
    }
    const auto thousandths = static_cast<unsigned>(q % 1000);
    p[0] = static_cast<char>('0' + thousandths / 100);
    const unsigned pair = (thousandths % 100) * 2;
    p[1] = kDigitPairs[pair];
    p[2] = kDigitPairs[pair + 1];
    return p + 3;
}

// The value rounded to 3 decimals at p, no minus sign on a value that rounds to zero, or null
// where to_chars must decide.
char* writeThreeDecimals(char* p, double value, std::string_view sep)
{
    std::uint64_t q = 0;
    if (!roundedThousandths(value, q)) return nullptr;
    return writeThousandths(p, value < 0 && q != 0, q, digitCount(q / 1000), sep);
}

// Rounded as to_chars rounds, with the separator; no minus sign on a value that rounds to zero.
void appendDecimals(std::string& out, double value, int decimals, std::string_view sep)
{
    char buf[40];
    if (decimals == 3 && sep.size() <= 8) {
        if (const char* end = writeThreeDecimals(buf, value, sep)) {
            out.append(buf, static_cast<std::size_t>(end - buf));
            return;
        }
    }
    if (!std::isfinite(value)) {
        const auto r = std::to_chars(buf, buf + sizeof buf, value);
        out.append(buf, r.ptr);
        return;
    }
    char wide[400];
    const auto r = std::to_chars(wide, wide + sizeof wide, value, std::chars_format::fixed, decimals);
    std::string_view digits(wide, static_cast<std::size_t>(r.ptr - wide));
    if (digits.front() == '-' && digits.find_first_not_of("-0.") == std::string_view::npos)
        digits.remove_prefix(1);
    const std::size_t point = digits.find('.');
    out.append(digits.substr(0, point));
    if (point != std::string_view::npos) {
        out.append(sep);
        out.append(digits.substr(point + 1));
    }
}

// Writes the shortest digits that read back to the same double, with a point even when the text
// output uses another separator. That keeps CSV and JSON readable by programs.
void appendExact(std::string& out, double value)
{
    // Negative zero compares equal to 0, so it also gives "0".
    if (value == 0) {
        out += '0';
        return;
    }
    // Small whole numbers (the counts) are what to_chars gives them anyway; from 1e5 on its
    // shortest form may be an exponent.
    if (std::fabs(value) < 1e5 && value == std::floor(value)) {
        // Below 1e5 there are at most five digits and a sign, which fit in 8 bytes.
        char buf[8];
        char* end = buf + sizeof buf;
        char* p = wholeDigits(end, static_cast<std::uint64_t>(std::fabs(value)));
        if (value < 0) *--p = '-';
        out.append(p, static_cast<std::size_t>(end - p));
        return;
    }
    // The shortest form of a double takes at most 24 characters, so the conversion cannot run out
    // of room. 100000 comes out as "1e+05" here.
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, r.ptr);
}

void appendCellText(std::string& out, const Cell& c, std::string_view sep)
{
    if (c.quantity == Quantity::Text)
        out.append(c.label.empty() ? c.text : c.label);
    else if (!c.number)
        out.append("none");
    else if (c.quantity == Quantity::Count)
        appendExact(out, *c.number);
    else
        appendDecimals(out, *c.number, c.decimals, sep);
}

// Quotes a field only if it holds a comma, a quote or a line break, and doubles the quotes inside:
// a"b becomes "a""b".
void appendCsvField(std::string& out, std::string_view text)
{
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        out.append(text);
        return;
    }
    out += '"';
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

// Differs from the text output on purpose of its readers: the text is used even when a label
// exists, and a missing number leaves the field empty.
void appendCsvCell(std::string& out, const Cell& c)
{
    if (c.quantity == Quantity::Text)
        appendCsvField(out, c.text);
    else if (c.number)
        appendExact(out, *c.number);
}

void appendJsonString(std::string& out, std::string_view text)
{
    out += '"';
    for (char c : text) {
        // Where char is signed, the bytes of a UTF-8 sequence are negative and would pass for
        // control characters without this cast.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            const char* hex = "0123456789abcdef";
            out += "\\u00";
            out += hex[u >> 4];
            out += hex[u & 15];
        } else {
            out += c;
        }
    }
    out += '"';
}

// JSON has no infinity or NaN, so these become null like a missing number. The exponent form of
// appendExact is valid JSON.
void appendJsonNumber(std::string& out, const std::optional<double>& v)
{
    if (v && std::isfinite(*v))
        appendExact(out, *v);
    else
        out += "null";
}

// The key a column, or a properties row, is written under in CSV and JSON.
std::string columnKey(const Table& t, std::size_t column)
{
    return KeyWithUnit(t.columns[column].key, t.columns[column].quantity, t.unit);
}
std::string propertyKey(const Table& t, std::size_t row)
{
    // In a properties table the quantity changes from row to row, so the unit comes from the value
    // cell in column 1 and not from the column.
    return KeyWithUnit(t.cell(row, 0).text, t.cell(row, 1).quantity, t.unit);
}

void appendJsonRows(std::string& out, const Table& t)
{
    std::vector<std::string> keys;
    for (std::size_t c = 0; c < t.columns.size(); ++c) keys.push_back(columnKey(t, c));
    out += '[';
    for (std::size_t r = 0; r < t.rowCount(); ++r) {
        out += r == 0 ? "\n  {" : ",\n  {";
        for (std::size_t c = 0; c < t.columns.size(); ++c) {
            if (c > 0) out += ',';
            appendJsonString(out, keys[c]);
            out += ':';
            const Cell& cell = t.cell(r, c);
            if (HasQuantityRows(t.kind) && c == 0)
                appendJsonString(out, propertyKey(t, r));
            else if (cell.quantity == Quantity::Text)
                appendJsonString(out, cell.text);
            else
                appendJsonNumber(out, cell.number);
        }
        out += '}';
    }
    out += t.rowCount() > 0 ? "\n]" : "]";
}

void appendJsonRecord(std::string& out, const SettingRecord& r)
{
    appendJsonString(out, r.key);
    out += ':';
    if (r.number)
        appendJsonNumber(out, r.number);
    else
        appendJsonString(out, r.text);
}

// The dish and its settings, `more` merged in as SettingRecords merges them.
void appendJsonDish(std::string& out, const BuildSettings& s, const std::vector<SettingRecord>& more = {})
{
    out += "\"unit\":";
    appendJsonString(out, UnitKey(s.unit));
    out += ",\"diameter\":";
    appendExact(out, s.diameter);
    out += ",\"depth\":";
    appendExact(out, s.depth);
    out += ",\"segments\":" + std::to_string(s.segments) + ",\"settings\":{";
    bool first = true;
    for (const SettingRecord& r : SettingRecords(s, more)) {
        if (!first) out += ',';
        first = false;
        appendJsonRecord(out, r);
    }
    out += '}';
}

// Also a bare member. The callers leave it out when there are no notes, so an empty list is not
// written.
void appendJsonNotes(std::string& out, const std::vector<std::string>& notes)
{
    out += "\"notes\":[";
    for (std::size_t i = 0; i < notes.size(); ++i) {
        if (i > 0) out += ',';
        appendJsonString(out, notes[i]);
    }
    out += ']';
}

// "W/m^2" -> "w_m2", for a key.
std::string keySuffix(std::string_view symbol)
{
    std::string k;
    for (char c : symbol) {
        if (c == '/')
            k += '_';
        else if (c >= 'A' && c <= 'Z')
            k += static_cast<char>(c - 'A' + 'a');
        else if (c != '^')
            k += c;
    }
    return k;
}

// What follows a value in a title: the build's unit for lengths, the option's own symbol.
std::string optionUnit(const OptionInfo& o, LengthUnit unit)
{
    // A range tied to the radius or to millimetres marks a length, which is given in the build's
    // unit. For the rest the symbol may be empty, and callers then leave the unit out.
    if (o.scale != RangeScale::Fixed) return std::string(UnitKey(unit));
    return std::string(o.symbol);
}

// A note broken at blanks into lines of at most 79 characters (a longer word stands alone).
void appendWrapped(std::string& out, std::string_view text)
{
    constexpr std::size_t kWidth = 79;
    std::size_t column = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t end = text.find(' ', i);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view word = text.substr(i, end - i);
        // The width is counted in characters, as a sign of several UTF-8 bytes would otherwise
        // break the line early.
        const std::size_t chars = CharacterCount(word);
        // The 1 is the blank before the word: at column 70 a word of 8 ends at 79 and stays, one
        // of 9 moves to the next line. At column 0 the test is skipped, so an overlong word cannot
        // cause an endless run of breaks.
        if (column > 0 && column + 1 + chars > kWidth) {
            out += '\n';
            column = 0;
        }
        if (column > 0) {
            out += ' ';
            ++column;
        }
        out.append(word);
        column += chars;
        // Steps over the blank. Two blanks in a row give an empty word, which keeps the second
        // blank within a line.
        i = end + 1;
    }
    out += '\n';
}

}  // namespace

std::string HeadingText(const Column& c, LengthUnit unit)
{
    std::string h(c.heading);
    const std::string_view symbol = c.unit.empty() ? UnitSymbol(c.quantity, unit) : c.unit;
    if (!symbol.empty()) h += " (" + std::string(symbol) + ")";
    return h;
}

std::string CellText(const Cell& c, std::string_view sep)
{
    std::string out;
    appendCellText(out, c, sep);
    return out;
}

std::string ExactNumber(double value)
{
    std::string out;
    appendExact(out, value);
    return out;
}

std::string ThreeDecimals(double value, std::string_view sep)
{
    std::string out;
    appendDecimals(out, value, 3, sep);
    return out;
}

std::string DifferingSettingsText(const BuildSettings& s, const std::vector<const OptionInfo*>& options)
{
    std::string text;
    for (const OptionInfo* o : options) {
        if (IsDefault(s, *o)) continue;
        if (o->kind == OptionKind::Unit) {
            text += ", unit " + std::string(UnitKey(s.unit));
            continue;
        }
        if (o->kind == OptionKind::Paper) {
            text += ", paper " + std::string(PaperKey(s.effectivePaper()));
            continue;
        }
        if (o->kind == OptionKind::DxfVersion) {
            text += ", dxf version " + std::string(DxfVersionKey(s.dxfVersion));
            continue;
        }
        if (o->key == "pieces" && !s.ringPieces.empty()) {
            text += ", pieces by ring";
            continue;
        }
        const std::string value = PlainNumber(OptionValue(s, *o));
        if (o->kind == OptionKind::Integer || o->kind == OptionKind::EvenInteger) {
            text += ", " + value + " " + std::string(o->key);
            continue;
        }
        std::string name(o->key);
        std::replace(name.begin(), name.end(), '-', ' ');
        const std::string symbol = optionUnit(*o, s.unit);
        text += ", " + name + " " + value + (symbol.empty() ? "" : " " + symbol);
    }
    return text;
}

std::string TitleLine(const Table& t, const BuildSettings& s)
{
    if (!t.title.empty()) return t.title;
    const std::string unit(UnitKey(s.unit));
    return std::string(TableTitle(t.kind)) + ": diameter " + PlainNumber(s.diameter) + " " + unit + ", depth "
           + PlainNumber(s.depth) + " " + unit + ", " + std::to_string(s.segments) + " segments"
           + DifferingSettingsText(s, ShapingOptions(t.kind));
}

std::vector<SettingRecord> SettingRecords(const BuildSettings& s)
{
    const std::string unit(UnitKey(s.unit));
    std::vector<SettingRecord> records = {
        {KeyWithUnit("diameter", Quantity::Length, s.unit), s.diameter, {}, unit},
        {KeyWithUnit("depth", Quantity::Length, s.unit), s.depth, {}, unit},
        {"unit", std::nullopt, unit, {}},
    };
    for (const OptionInfo& o : BuildOptions()) {
        std::string key(o.key);
        std::replace(key.begin(), key.end(), '-', '_');
        switch (o.kind) {
        case OptionKind::Unit:
        // How a file is written, as --format is: no record of the dish.
        case OptionKind::DxfVersion:
            continue;
        case OptionKind::Paper:
            records.push_back({key, std::nullopt, std::string(PaperKey(s.effectivePaper())), {}});
            continue;
        case OptionKind::Integer:
        case OptionKind::EvenInteger:
        case OptionKind::Number:
            break;
        }
        const std::string symbol = optionUnit(o, s.unit);
        if (!symbol.empty()) key += "_" + keySuffix(symbol);
        records.push_back({key, OptionValue(s, o), {}, symbol});
    }
    return records;
}

std::vector<SettingRecord> SettingRecords(const BuildSettings& s, const std::vector<SettingRecord>& more)
{
    std::vector<SettingRecord> records = SettingRecords(s);
    std::vector<bool> used(more.size(), false);
    for (SettingRecord& r : records) {
        const auto same =
            std::find_if(more.begin(), more.end(), [&](const SettingRecord& m) { return m.key == r.key; });
        if (same == more.end()) continue;
        used[static_cast<std::size_t>(same - more.begin())] = true;
        r = *same;
    }
    for (std::size_t i = 0; i < more.size(); ++i)
        if (!used[i]) records.push_back(more[i]);
    return records;
}

namespace {

// A cell whose text is written straight from its number, in the second pass too: a count
// as a whole number, any other quantity with 3 decimals in thousandths.
struct DirectCell {
    std::uint64_t q = 0;  // the count's magnitude, or the thousandths
    std::uint8_t digits = 0;  // of the whole part
    bool whole = false;
    bool minus = false;

    std::size_t width(std::string_view sep) const
    {
        return (minus ? 1 : 0) + digits + (whole ? 0 : sep.size() + 3);
    }
    char* write(char* p, std::string_view sep) const
    {
        if (!whole) return writeThousandths(p, minus, q, digits, sep);
        if (minus) *p++ = '-';
        p += digits;
        wholeDigits(p, q);
        return p;
    }
};

bool directCell(const Cell& cell, bool thousandthsDirect, DirectCell& d)
{
    if (!cell.number || cell.quantity == Quantity::Text) return false;
    const double v = *cell.number;
    if (cell.quantity == Quantity::Count) {
        // What appendExact writes without to_chars.
        if (!(v == 0 || (std::fabs(v) < 1e5 && v == std::floor(v)))) return false;
        d.whole = true;
        d.q = v == 0 ? 0 : static_cast<std::uint64_t>(std::fabs(v));
        d.minus = v < 0;
        d.digits = static_cast<std::uint8_t>(digitCount(d.q));
        return true;
    }
    if (!thousandthsDirect || cell.decimals != 3 || !roundedThousandths(v, d.q)) return false;
    d.whole = false;
    d.minus = v < 0 && d.q != 0;
    d.digits = static_cast<std::uint8_t>(digitCount(d.q / 1000));
    return true;
}

// The columns' widths and each cell's text as the first of two passes finds them: the
// second writes every cell into an output sized once. Numbers are written straight from the
// value both times; the other cells (the heads, words, numbers to_chars decides) are
// formatted once, into a queue the second pass reads in the same order.
struct ColumnLayout {
    std::vector<char> left;  // texts read from the left, numbers line up on the right
    std::vector<std::size_t> widths;  // in characters
    std::vector<std::size_t> extraBytes;  // the most bytes a column's cell has over its characters
    std::vector<std::uint8_t> direct;  // a number's width, 0 for the other cells
    std::vector<DirectCell> found;  // what the numbers write
    std::string others;
    std::vector<std::uint32_t> otherEnds;
    std::vector<std::uint32_t> otherChars;
};

constexpr std::size_t kSlack = 16;  // a short text is moved as a block of this many bytes

ColumnLayout MeasureColumns(const Table& t, std::string_view sep)
{
    const std::size_t columns = t.columns.size();
    const std::size_t count = columns + t.cells.size();
    const bool thousandthsDirect = sep.size() <= 8 && CharacterCount(sep) == sep.size();
    ColumnLayout l;
    l.left.resize(columns);
    for (std::size_t c = 0; c < columns; ++c) l.left[c] = t.columns[c].quantity == Quantity::Text;
    l.widths.assign(columns, 0);
    l.extraBytes.assign(columns, 0);
    l.direct.assign(count, 0);
    l.found.resize(count);
    std::string scratch;
    // The column runs beside the index: a division per cell costs more than the cell.
    for (std::size_t i = 0, c = 0; i < count; ++i, c = c + 1 == columns ? 0 : c + 1) {
        bool ascii = thousandthsDirect;
        if (i >= columns) {
            const Cell& cell = t.cells[i - columns];
            DirectCell& d = l.found[i];
            if (!l.left[c] && directCell(cell, thousandthsDirect, d)) {
                const std::size_t w = d.width(sep);
                l.direct[i] = static_cast<std::uint8_t>(w);
                l.widths[c] = std::max(l.widths[c], w);
                continue;
            }
            scratch.clear();
            appendCellText(scratch, cell, sep);
            ascii = ascii && cell.quantity != Quantity::Text;
        } else {
            scratch = HeadingText(t.columns[c], t.unit);
            ascii = false;
        }
        const std::size_t n = ascii ? scratch.size() : CharacterCount(scratch);
        l.others += scratch;
        l.otherEnds.push_back(static_cast<std::uint32_t>(l.others.size()));
        l.otherChars.push_back(static_cast<std::uint32_t>(n));
        l.widths[c] = std::max(l.widths[c], n);
        l.extraBytes[c] = std::max(l.extraBytes[c], scratch.size() - n);
    }
    l.others.append(kSlack, '\0');
    return l;
}

// The heads and the cells as lines of columns, two blanks between columns, none at a line's
// end.
void appendColumns(std::string& out, const Table& t, std::string_view sep)
{
    const ColumnLayout l = MeasureColumns(t, sep);
    const std::size_t columns = t.columns.size();
    const std::size_t count = columns + t.cells.size();
    std::size_t lineBytes = 1;
    for (std::size_t c = 0; c < columns; ++c) lineBytes += l.widths[c] + l.extraBytes[c] + 2;
    const std::size_t head = out.size();
    out.resize(head + (count / columns) * lineBytes + 2 * kSlack);
    char* o = &out[head];
    std::size_t other = 0;
    std::size_t start = 0;
    for (std::size_t i = 0, c = 0; i < count; ++i, c = c + 1 == columns ? 0 : c + 1) {
        if (l.direct[i] != 0) {
            const std::size_t pad = l.widths[c] - l.direct[i];
            if (pad <= kSlack) {
                std::memset(o, ' ', kSlack);
            } else {
                std::memset(o, ' ', pad);
            }
            o = l.found[i].write(o + pad, sep);
        } else {
            const std::size_t pad = l.widths[c] - l.otherChars[other];
            const std::size_t bytes = l.otherEnds[other] - start;
            const char* text = l.others.data() + start;
            start = l.otherEnds[other++];
            // A short cell is moved as a whole block of kSlack bytes (what follows it is
            // overwritten next), which the compiler writes as two stores instead of two calls.
            if (!l.left[c] && pad <= kSlack && bytes <= kSlack) {
                std::memset(o, ' ', kSlack);
                std::memcpy(o + pad, text, kSlack);
            } else if (l.left[c]) {
                std::memcpy(o, text, bytes);
                std::memset(o + bytes, ' ', pad);
            } else {
                std::memset(o, ' ', pad);
                std::memcpy(o + pad, text, bytes);
            }
            o += pad + bytes;
        }
        if (c + 1 == columns) {
            while (o > out.data() + head && o[-1] == ' ') --o;
            *o++ = '\n';
        } else {
            o[0] = ' ';
            o[1] = ' ';
            o += 2;
        }
    }
    out.resize(static_cast<std::size_t>(o - out.data()));
}

// Titles and notes write their numbers with "."; a text table shows one decimal separator,
// that of its cells.
std::string withSeparator(std::string text, std::string_view sep)
{
    if (sep == ".") return text;
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '.' && i > 0 && i + 1 < text.size() && digit(text[i - 1]) && digit(text[i + 1]))
            out += sep;
        else
            out += text[i];
    }
    return out;
}

}  // namespace

std::string FormatText(const Table& t, const BuildSettings& s, std::string_view sep)
{
    std::string out = withSeparator(TitleLine(t, s), sep);
    out += '\n';
    if (!t.columns.empty()) appendColumns(out, t, sep);
    for (const std::string& note : t.notes) {
        out += '\n';
        appendWrapped(out, withSeparator(note, sep));
    }
    return out;
}

std::string FormatCsv(const Table& t)
{
    std::string out;
    out.reserve(24 * (t.cells.size() + t.columns.size()));
    for (std::size_t c = 0; c < t.columns.size(); ++c) {
        if (c > 0) out += ',';
        appendCsvField(out, columnKey(t, c));
    }
    out += "\r\n";
    for (std::size_t r = 0; r < t.rowCount(); ++r) {
        for (std::size_t c = 0; c < t.columns.size(); ++c) {
            if (c > 0) out += ',';
            if (HasQuantityRows(t.kind) && c == 0)
                appendCsvField(out, propertyKey(t, r));
            else
                appendCsvCell(out, t.cell(r, c));
        }
        out += "\r\n";
    }
    return out;
}

std::string FormatJson(const Table& t, const BuildSettings& s)
{
    std::string out;
    out.reserve(40 * t.cells.size() + 1024);
    out += "{\"table\":";
    appendJsonString(out, TableKey(t.kind));
    out += ',';
    if (t.dish) {
        appendJsonDish(out, s, t.moreSettings);
    } else {
        out += "\"unit\":";
        appendJsonString(out, UnitKey(t.unit));
        out += ",\"settings\":{";
        for (std::size_t i = 0; i < t.moreSettings.size(); ++i) {
            if (i > 0) out += ',';
            appendJsonRecord(out, t.moreSettings[i]);
        }
        out += '}';
    }
    out += ",\"rows\":";
    appendJsonRows(out, t);
    if (!t.notes.empty()) {
        out += ',';
        appendJsonNotes(out, t.notes);
    }
    out += "}\n";
    return out;
}

std::string FormatTextAll(const std::vector<Table>& tables, const BuildSettings& s, std::string_view sep)
{
    std::string out;
    // Each table keeps its own title and notes; an empty line separates it from the one before.
    for (std::size_t i = 0; i < tables.size(); ++i) {
        if (i > 0) out += '\n';
        out += FormatText(tables[i], s, sep);
    }
    return out;
}

std::string FormatCsvAll(const std::vector<Table>& tables)
{
    std::string out = "table,row,key,value,unit\r\n";
    std::size_t cells = 0;
    for (const Table& t : tables) cells += t.cells.size();
    out.reserve(out.size() + 48 * cells + 1024);
    if (!tables.empty()) {
        for (const SettingRecord& r : SettingRecords(tables.front().settings)) {
            out += "settings,,";
            appendCsvField(out, r.key);
            out += ',';
            if (r.number)
                appendExact(out, *r.number);
            else
                appendCsvField(out, r.text);
            out += ',';
            appendCsvField(out, r.unit);
            out += "\r\n";
        }
    }
    for (const Table& t : tables) {
        const std::string_view table = TableKey(t.kind);
        std::vector<std::string> keys;
        for (std::size_t c = 0; c < t.columns.size(); ++c) keys.push_back(columnKey(t, c));
        for (std::size_t r = 0; r < t.rowCount(); ++r) {
            if (HasQuantityRows(t.kind)) {
                // quantity, value, unit: one line as it stands.
                out.append(table).append(",,");
                appendCsvField(out, propertyKey(t, r));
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
                appendCsvField(out, keys[c]);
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

// The dish is written once for all tables, from s and not from the tables' own settings. The
// tables are members named by their key, so passing the same kind twice would repeat a name in the
// object.
std::string FormatJsonAll(const std::vector<Table>& tables, const BuildSettings& s)
{
    std::string out;
    out += '{';
    appendJsonDish(out, s);
    out += ",\"tables\":{";
    std::vector<std::string> notes;
    for (std::size_t i = 0; i < tables.size(); ++i) {
        out += i > 0 ? ",\n" : "\n";
        appendJsonString(out, TableKey(tables[i].kind));
        out += ':';
        appendJsonRows(out, tables[i]);
        // Notes are gathered into one list after the tables, in table order; a note that two
        // tables share appears twice.
        for (const std::string& n : tables[i].notes) notes.push_back(n);
    }
    out += '}';
    if (!notes.empty()) {
        out += ',';
        appendJsonNotes(out, notes);
    }
    out += "}\n";
    return out;
}

}  // namespace orvanta::tables
