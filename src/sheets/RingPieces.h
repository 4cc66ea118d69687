#pragma once

#include <optional>
#include <string_view>

#include "tables/BuildSettings.h"
#include "sheets/DrawingSet.h"

// How many pieces each flat ring is cut in when the builder leaves it to the paper.

namespace orvanta::sheets {

// The largest count the option allows.
constexpr int kMostRingPieces = 64;

// The smallest count P for which every ring's piece, seam included, lies within one printable
// page of the settings' paper (turned either way); when no count manages that, the smallest
// count whose pieces need fewest pages each, tiled on their own.
int ChooseRingPieces(const tables::BuildSettings& settings);

// The smallest count of ring pieces from the settings' own upwards that brings the document
// within the page limit; nothing when none does, or when the kind has no rings.
std::optional<int> RingPiecesWithinLimit(DrawingKind kind, const tables::BuildSettings& settings,
                                         std::string_view sep);

}  // namespace orvanta::sheets
