/*
 * Feeds the sample points to a ListingWriter in stored order, closes with the total length and
 * takes the text.
 */
#include "dish/CoordinateListing.h"

#include "dish/ListingWriter.h"

namespace orvanta {

std::string BuildCoordinateListing(const DishCalculation& calc, std::string_view diameterText,
                                   std::string_view depthText, std::string_view sep)
{
    ListingWriter writer(calc, diameterText, depthText, sep);
    writer.reserveRows(calc.SamplePoints.size());
    // X is a widened float, so the cast restores the exact loop value.
    for (const XYPoint& p : calc.SamplePoints) writer.addRow(static_cast<float>(p.X), p.Y);
    writer.finish(calc.TotalLength);
    return writer.takeText();
}

}  // namespace orvanta
