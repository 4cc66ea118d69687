#include "dish/CoordinateListing.h"

#include <algorithm>

#include "dish/ListingWriter.h"
#include "dish/NumberFormat.h"
#include "fit/RuntimeError.h"

namespace orvanta {

namespace {

constexpr const char* kLineEnd = "\r\n";

std::string_view trimBlanks(std::string_view text)
{
    // Only blanks: a tab that the numeric test lets through still takes room in the box.
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

}  // namespace

std::size_t CharacterCount(std::string_view text)
{
    // Every byte that does not continue a UTF-8 sequence starts a character.
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

int ColumnWidth(std::string_view diameterText, std::string_view depthText)
{
    const std::size_t longer = std::max(CharacterCount(trimBlanks(diameterText)),
                                        CharacterCount(trimBlanks(depthText)));
    return static_cast<int>(longer) + 5;
}

std::string ListingHeader(const DishCalculation& calc, std::string_view sep)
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

namespace {

std::size_t blankCount(const std::string& text, int width)
{
    const long blanks = static_cast<long>(width) - static_cast<long>(CharacterCount(text));
    if (blanks < 0)
        throw RuntimeError(err::InvalidProcedureCall);
    return static_cast<std::size_t>(blanks);
}

}  // namespace

namespace {

// The general row: number texts of any length, blanks counted in characters.
void appendGeneralRow(std::string& out, float x, double y, int columnWidth,
                      std::string_view sep)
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
    for (std::size_t i = 0; i < blanks; ++i)
        *p++ = ' ';
    const char* whole = n.whole();
    for (std::size_t i = 0; i < n.wholeSize; ++i)
        *p++ = whole[i];
    for (char c : sep)
        *p++ = c;
    *p++ = n.cents[0];
    *p++ = n.cents[1];
    return p;
}

}  // namespace

// Runs once per sample, so the common row is written straight into the text: both numbers
// split into digits first, then one resize and the bytes in place.
void AppendListingRow(std::string& out, float x, double y, int columnWidth,
                      std::string_view sep)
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
    if (xBlanks < 0 || yBlanks < 0)
        throw RuntimeError(err::InvalidProcedureCall);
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

std::string ListingRow(float x, double y, int columnWidth, std::string_view sep)
{
    std::string out;
    AppendListingRow(out, x, y, columnWidth, sep);
    return out;
}

std::string TotalLengthLine(double totalLength, std::string_view sep)
{
    return "Linear Diam. \t" + Format00_00(totalLength, sep) + kLineEnd;
}

std::string BuildCoordinateListing(const DishCalculation& calc, std::string_view diameterText,
                                   std::string_view depthText, std::string_view sep)
{
    ListingWriter writer(calc, diameterText, depthText, sep);
    writer.reserveRows(calc.SamplePoints.size());
    for (const XYPoint& p : calc.SamplePoints)
        writer.addRow(static_cast<float>(p.X), p.Y);
    writer.finish(calc.TotalLength);
    return writer.takeText();
}

}  // namespace orvanta
