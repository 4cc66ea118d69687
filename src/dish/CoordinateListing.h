#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "dish/DishCalculation.h"

namespace orvanta {

// Number of characters (UTF-8 code points) of a text.
std::size_t CharacterCount(std::string_view text);

// Larger trimmed length of the two dimension texts, plus 5.
int ColumnWidth(std::string_view diameterText, std::string_view depthText);
// The whole listing, written by a ListingWriter; lines joined by CR LF, none after the last.
std::string BuildCoordinateListing(const DishCalculation& calc, std::string_view diameterText,
                                   std::string_view depthText, std::string_view sep);

}  // namespace orvanta
