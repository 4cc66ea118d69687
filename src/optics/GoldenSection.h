#pragma once

#include <algorithm>
#include <cmath>

namespace orvanta::optics {

struct GoldenPeak {
    double at;
    double value;
};

// The peak of g on [lo, hi] by golden section (g taken to be unimodal there), narrowing the
// bracket while more(lo, hi, steps) says so.
template <class G, class More>
GoldenPeak GoldenSectionPeak(G g, double lo, double hi, More more)
{
    const double r = (std::sqrt(5.0) - 1) / 2;
    double x1 = hi - r * (hi - lo), x2 = lo + r * (hi - lo), g1 = g(x1), g2 = g(x2);
    for (int steps = 0; more(lo, hi, steps); ++steps) {
        if (g1 >= g2) {
            hi = x2;
            x2 = x1;
            g2 = g1;
            x1 = hi - r * (hi - lo);
            g1 = g(x1);
        } else {
            lo = x1;
            x1 = x2;
            g1 = g2;
            x2 = lo + r * (hi - lo);
            g2 = g(x2);
        }
    }
    return {g1 >= g2 ? x1 : x2, std::max(g1, g2)};
}

}  // namespace orvanta::optics
