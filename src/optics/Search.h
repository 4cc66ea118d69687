#pragma once

#include "optics/Optics.h"

namespace orvanta::optics {

struct SearchResult {
    bool found = false;  // false when even the largest count falls short
    int value = 0;  // the smallest segment or petal count that reaches the share
    double intercept = 0;  // its intercept
    int traces = 0;  // how many traces the search ran
    bool cancelled = false;
};

// The smallest even segment count (2..1000) whose rings dish puts at least percent % of the
// reflected light on the receiver; every candidate is traced with the base's rays and
// seed (one seed for all, so the counts are compared on the same rays). Doubling brackets
// the answer, bisection on even counts narrows it.
SearchResult SegmentsFor(double percent, const TraceSettings& base, const TraceControl& control = {});

// Likewise the smallest petal count (3..360), for the base's petals or facets surface
// (petals when the base is neither).
SearchResult PetalsFor(double percent, const TraceSettings& base, const TraceControl& control = {});

struct BestHeight {
    double height = 0;  // the receiver's centre above the vertex that catches the most
    double intercept = 0;  // the intercept there
    double givenIntercept = 0;  // the intercept at the base's own height (default f)
    int traces = 0;
    bool cancelled = false;
};

// The receiver height that puts the most reflected light on the base's receiver, its
// surface and everything else kept: every height is traced with the base's rays and seed
// (common random numbers, so the heights are compared on the same rays). A scan of 41
// heights from f / 2 to 3 f / 2 (kept above the vertex by a ball's radius or half a pot)
// brackets the best, golden-section steps narrow it to about f / 10^4.
BestHeight BestReceiverHeight(const TraceSettings& base, const TraceControl& control = {});

}  // namespace orvanta::optics
