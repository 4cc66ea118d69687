#include "dish/ListingWriter.h"

#include <algorithm>
#include <stdexcept>

#include "dish/NumberFormat.h"
#include "base/RuntimeError.h"

namespace orvanta {

namespace {

constexpr const char* kLineEnd = "\r\n";

std::string_view trimBlanks(std::string_view text)
{
    // Only blanks: a tab that the numeric test lets through still takes room in the box.
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// Diameter, depth and focal-length lines, each ending in CR LF.
std::string listingHeader(const DishCalculation& calc, std::string_view sep)
{
    std::string out;
    out += "Diameter     \t";
    out += Format00_00(calc.Diameter, sep);
    out += kLineEnd;
    out += "Depth        \t";
    out += Format00_00(calc.Depth, sep);
    out += kLineEnd;
    out += "Focal Length \t";
    out += Format00_00(calc.FocalLength, sep);
    out += kLineEnd;
    return out;
}

std::size_t blankCount(const std::string& text, int width)
{
    const long blanks = static_cast<long>(width) - static_cast<long>(CharacterCount(text));
    if (blanks < 0) throw RuntimeError(err::InvalidProcedureCall);
    return static_cast<std::size_t>(blanks);
}

// The general row: number texts of any length, blanks counted in characters.
void appendGeneralRow(std::string& out, float x, double y, int columnWidth, std::string_view sep)
{
    std::string xt;
    std::string yt;
    FormatHundredthsInto(xt, static_cast<double>(x), sep, 1);
    FormatHundredthsInto(yt, y, sep, 1);
    const std::size_t xBlanks = blankCount(xt, columnWidth);
    const std::size_t yBlanks = blankCount(yt, columnWidth);
    out += "\r\nx";
    out.append(xBlanks, ' ');
    out += xt;
    out += "  y";
    out.append(yBlanks, ' ');
    out += yt;
}

char* writeField(char* p, const HundredthsParts& n, std::size_t blanks, std::string_view sep)
{
    for (std::size_t i = 0; i < blanks; ++i) *p++ = ' ';
    const char* whole = n.whole();
    for (std::size_t i = 0; i < n.wholeSize; ++i) *p++ = whole[i];
    for (char c : sep) *p++ = c;
    *p++ = n.cents[0];
    *p++ = n.cents[1];
    return p;
}

// Runs once per sample, so the common row is written straight into the text: both numbers
// split into digits first, then one resize and the bytes in place.
void appendRow(std::string& out, float x, double y, int columnWidth, std::string_view sep)
{
    HundredthsParts xp;
    HundredthsParts yp;
    if (!SplitHundredths(static_cast<double>(x), 1, xp) || !SplitHundredths(y, 1, yp)) {
        appendGeneralRow(out, x, y, columnWidth, sep);
        return;
    }
    const long width = columnWidth;
    const long sepChars = static_cast<long>(CharacterCount(sep));
    const long xBlanks = width - static_cast<long>(xp.wholeSize) - sepChars - 2;
    const long yBlanks = width - static_cast<long>(yp.wholeSize) - sepChars - 2;
    if (xBlanks < 0 || yBlanks < 0) throw RuntimeError(err::InvalidProcedureCall);
    const std::size_t start = out.size();
    out.resize(start + 6 + 2 * (static_cast<std::size_t>(width - sepChars) + sep.size()));
    char* p = &out[start];
    *p++ = '\r';
    *p++ = '\n';
    *p++ = 'x';
    p = writeField(p, xp, static_cast<std::size_t>(xBlanks), sep);
    *p++ = ' ';
    *p++ = ' ';
    *p++ = 'y';
    writeField(p, yp, static_cast<std::size_t>(yBlanks), sep);
}

// The first line with its CR LF.
std::string totalLengthLine(double totalLength, std::string_view sep)
{
    return "Linear Diam. \t" + Format00_00(totalLength, sep) + kLineEnd;
}

// Bytes of a row whose fields are exactly as wide as the column: every row unless a
// separator of several bytes makes it longer.
std::size_t rowBytes(int width, std::string_view sep)
{
    return 2 + 1 + 2 * (static_cast<std::size_t>(width) + sep.size()) + 3;
}

// "Linear Diam. ", TAB, a total of up to 12 integer digits, the separator, two decimals.
constexpr std::size_t kTotalLineBytes = 14 + 12 + 2 + 2;

}  // namespace

std::size_t CharacterCount(std::string_view text)
{
    // Every byte that does not continue a UTF-8 sequence starts a character.
    return static_cast<std::size_t>(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

int ColumnWidth(std::string_view diameterText, std::string_view depthText)
{
    const std::size_t longer =
        std::max(CharacterCount(trimBlanks(diameterText)), CharacterCount(trimBlanks(depthText)));
    return static_cast<int>(longer) + 5;
}

std::string ListingRow(float x, double y, int columnWidth, std::string_view sep)
{
    std::string out;
    appendRow(out, x, y, columnWidth, sep);
    return out;
}

ListingWriter::ListingWriter(const DishCalculation& calc, std::string_view diameterText,
                             std::string_view depthText, std::string_view sep)
    : m_text(listingHeader(calc, sep))
    , m_sep(sep)
    , m_width(ColumnWidth(diameterText, depthText))
{
}

void ListingWriter::reserveRows(std::size_t rows)
{
    m_text.reserve(kTotalLineBytes + m_sep.size() + m_text.size() + rows * rowBytes(m_width, m_sep));
}

void ListingWriter::addRow(float x, double y)
{
    if (m_finished) throw std::logic_error("ListingWriter: row after the total line");
    appendRow(m_text, x, y, m_width, m_sep);
}

void ListingWriter::finish(double totalLength)
{
    if (m_finished) throw std::logic_error("ListingWriter: total line written twice");
    m_text.insert(0, totalLengthLine(totalLength, m_sep));
    m_finished = true;
}

}  // namespace orvanta
