#include "dish/CoordinateListing.h"

#include <algorithm>

#include "dish/ListingWriter.h"

namespace orvanta {

namespace {

std::string_view trimBlanks(std::string_view text)
{
    // Only blanks: a tab that the numeric test lets through still takes room in the box.
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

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

std::string BuildCoordinateListing(const DishCalculation& calc, std::string_view diameterText,
                                   std::string_view depthText, std::string_view sep)
{
    ListingWriter writer(calc, diameterText, depthText, sep);
    writer.reserveRows(calc.SamplePoints.size());
    for (const XYPoint& p : calc.SamplePoints) writer.addRow(static_cast<float>(p.X), p.Y);
    writer.finish(calc.TotalLength);
    return writer.takeText();
}

}  // namespace orvanta
