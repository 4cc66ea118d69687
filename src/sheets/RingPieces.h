#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "tables/BuildTables.h"

// How many pieces each flat ring is cut in when the builder leaves it to the paper.

namespace orvanta::sheets {

// The largest count the option allows.
constexpr int kMostRingPieces = 64;

// The smallest count P for which every ring's piece, seam included, lies within one printable
// page of the settings' paper (turned either way); when no count manages that, the smallest
// count whose pieces need fewest pages each, tiled on their own.
int ChooseRingPieces(const tables::BuildSettings& settings);

// Pages one piece of the ring cut in `pieces` takes tiled on its own, seam included; none when
// the overlap leaves no room.
std::optional<std::int64_t> RingPiecePages(const tables::BuildSettings& settings, const tables::Ring& ring,
                                           int pieces);

// The same choice made for each ring on its own, ring 1 first: the smallest count whose
// piece lies within one page, or, for a ring no count manages that for, the smallest whose
// piece needs fewest pages. Inner rings are then not cut as finely as the outermost needs.
std::vector<int> ChoosePiecesOfEachRing(const tables::BuildSettings& settings);

}  // namespace orvanta::sheets
