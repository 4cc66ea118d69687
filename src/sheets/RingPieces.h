#pragma once

#include "tables/BuildSettings.h"

// How many pieces each flat ring is cut in when the builder leaves it to the paper.

namespace orvanta::sheets {

// The largest count the option allows.
constexpr int kMostRingPieces = 64;

// The smallest count P for which every ring's piece, seam included, lies within one printable
// page of the settings' paper (turned either way); when no count manages that, the smallest
// count whose pieces need fewest pages each, tiled on their own.
int ChooseRingPieces(const tables::BuildSettings& settings);

}  // namespace orvanta::sheets
