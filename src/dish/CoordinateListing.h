#pragma once

#include <string>
#include <string_view>

#include "dish/DishCalculation.h"

namespace orvanta {

// The whole listing, written by a ListingWriter; lines joined by CR LF, none after the last.
std::string BuildCoordinateListing(const DishCalculation& calc, std::string_view diameterText,
                                   std::string_view depthText, std::string_view sep);

}  // namespace orvanta
