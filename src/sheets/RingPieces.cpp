/*
 * Picks how many pieces flat rings are cut in by counting the pages that one piece takes on the
 * settings' paper, for rising counts. Both choosers call RingPiecePages, which boxes the piece
 * with its seam and apex mark and passes the box to the page tiling. ChooseRingPieces settles one
 * count for the whole dish, ChoosePiecesOfEachRing a separate one for each ring.
 */
#include "sheets/RingPieces.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "tables/BuildTables.h"
#include "sheets/DrawingBuilders.h"
#include "sheets/PageTiling.h"

namespace orvanta::sheets {

namespace {

// One piece of the ring as the drawing lays it: symmetric about +y, the tab beyond the end
// at the larger angle.
DrawingExtents PieceExtents(const Ring& ring, int pieces, double seam, double mark)
{
    // A 340 degree ring in 4 pieces gives theta 85, so the arcs run from 47.5 to 132.5 degrees.
    const double theta = ring.angleDeg / pieces;
    const double a0 = 90 - theta / 2;
    const double a1 = 90 + theta / 2;
    DrawingExtents e = ExtentsOf(DrawingArc {{0, 0}, ring.outerRadius, a0, theta});
    if (ring.innerRadius > 0) {
        e.merge(ExtentsOf(DrawingArc {{0, 0}, ring.innerRadius, a0, theta}));
    } else {
        // With no inner radius the sector runs to a point, so the box must reach the centre.
        e.include({0, 0});
    }
    // The apex's cross goes with the piece.
    if (ApexOnRingPiece(ring, theta)) {
        e.include({-mark / 2, -mark / 2});
        e.include({mark / 2, mark / 2});
    }
    if (seam > 0) {
        const double c = std::cos(Radians(a1));
        const double s = std::sin(Radians(a1));
        // Beyond the edge at a1, along its normal away from the sector.
        for (double r : {ring.innerRadius, ring.outerRadius}) e.include({r * c - seam * s, r * s + seam * c});
    }
    return e;
}

}  // namespace

std::optional<std::int64_t> RingPiecePages(const BuildSettings& settings, const Ring& ring, int pieces)
{
    // The mark is sized in millimetres but the extents are in the settings' unit, hence the
    // division.
    return TiledPageCount(
        PieceExtents(ring, pieces, settings.seam, kMarkMm / MillimetresPerUnit(settings.unit)), settings.unit,
        settings.effectivePaper(), settings.effectiveOverlap());
}

int ChooseRingPieces(const BuildSettings& settings)
{
    int best = 1;
    std::int64_t fewest = std::numeric_limits<std::int64_t>::max();
    BuildSettings s = settings;
    for (int pieces = 1; pieces <= kMostRingPieces; ++pieces) {
        s.pieces = pieces;
        std::int64_t pages = 0;
        bool allOnOne = true;
        // The rings are computed anew for each count, from the copy that carries it.
        for (const Ring& ring : ComputeRings(s)) {
            // Counted, not listed: a large dish would list millions of tiles for each count.
            const std::optional<std::int64_t> count = RingPiecePages(settings, ring, pieces);
            if (!count) return 1;
            const std::int64_t n = *count;
            allOnOne = allOnOne && n == 1;
            pages += n;
        }
        if (allOnOne) return pieces;
        // A strict comparison keeps the smaller count on a tie: sums of 9, 6 and 6 pages for
        // counts 1 to 3 leave best at 2.
        if (pages < fewest) {
            fewest = pages;
            best = pieces;
        }
    }
    return best;
}

std::vector<int> ChoosePiecesOfEachRing(const BuildSettings& settings)
{
    BuildSettings whole = settings;
    whole.pieces = 1;
    whole.ringPieces.clear();
    const std::vector<Ring> rings = ComputeRings(whole);
    std::vector<int> counts;
    for (const Ring& ring : rings) {
        int best = 1;
        std::int64_t fewest = std::numeric_limits<std::int64_t>::max();
        for (int pieces = 1; pieces <= kMostRingPieces; ++pieces) {
            const std::optional<std::int64_t> count = RingPiecePages(settings, ring, pieces);
            // If the first count already has no room, the ring keeps 1 and still gets its entry,
            // so the counts stay in step with the rings.
            if (!count) break;
            if (*count < fewest) {
                fewest = *count;
                best = pieces;
            }
            if (*count == 1) break;
        }
        counts.push_back(best);
    }
    return counts;
}

}  // namespace orvanta::sheets
