#include "optics/Search.h"

#include "optics/GoldenSection.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

namespace orvanta::optics {

namespace {

// The intercepts traced so far, by the setting tried; a cancelled trace is not kept.
template <class Key>
struct Traced {
    std::map<Key, double> seen;
    int traces = 0;
    bool cancelled = false;

    template <class Eval>
    double at(Key key, Eval eval)
    {
        const auto it = seen.find(key);
        if (it != seen.end()) return it->second;
        bool stopped = false;
        const double icpt = eval(key, stopped);
        ++traces;
        if (stopped) {
            cancelled = true;
            return icpt;
        }
        return seen.emplace(key, icpt).first->second;
    }
};

// Smallest count in [lo, hi] on the grid lo + step * i for which pass() holds, assuming
// it is monotone.
template <class Eval>
SearchResult search(int lo, int hi, int step, double percent, Eval eval)
{
    if (!(percent >= 0 && percent <= 100)) throw std::invalid_argument("the share must be from 0 to 100 %");
    SearchResult res;
    Traced<int> traced;
    const auto passes = [&](int v) {
        const double icpt = traced.at(v, eval);
        res.traces = traced.traces;
        res.cancelled = traced.cancelled;
        return !res.cancelled && icpt * 100 >= percent;
    };
    int failing = lo - step, v = lo;
    for (;;) {
        if (passes(v)) break;
        if (res.cancelled) return res;
        failing = v;
        if (v == hi) return res;  // not reachable
        v = std::min(hi, lo + 2 * (v - lo + step) - step);
    }
    int passing = v;
    while (passing - failing > step) {
        const int mid = failing + (passing - failing) / (2 * step) * step;
        if (passes(mid))
            passing = mid;
        else if (res.cancelled)
            return res;
        else
            failing = mid;
    }
    res.found = true;
    res.value = passing;
    res.intercept = traced.seen[passing];
    return res;
}

double traceOnce(const CheckedTraceSettings& s, const TraceControl& control, bool& cancelled)
{
    const TraceResult r = TraceChecked(s, {nullptr, control.cancel});
    cancelled = r.cancelled;
    return r.intercept;
}

}  // namespace

SearchResult SegmentsFor(double percent, const TraceSettings& base, const TraceControl& control)
{
    TraceSettings rings = base;
    rings.surface = Surface::rings;
    const CheckedTraceSettings checked = CheckedTraceSettings(rings).withoutFluxMap();
    return search(2, 1000, 2, percent, [&](int segments, bool& cancelled) {
        return traceOnce(checked.withSegments(segments), control, cancelled);
    });
}

SearchResult PetalsFor(double percent, const TraceSettings& base, const TraceControl& control)
{
    TraceSettings panels = base;
    if (panels.surface != Surface::facets) panels.surface = Surface::petals;
    const CheckedTraceSettings checked = CheckedTraceSettings(panels).withoutFluxMap();
    return search(3, 360, 1, percent, [&](int petals, bool& cancelled) {
        return traceOnce(checked.withPetals(petals), control, cancelled);
    });
}

BestHeight BestReceiverHeight(const TraceSettings& base, const TraceControl& control)
{
    const CheckedTraceSettings checked = CheckedTraceSettings(base).withoutFluxMap();
    const TraceSettings& s = checked.settings();
    BestHeight res;
    Traced<double> traced;
    const auto interceptAt = [&](double h) {
        const double icpt = traced.at(h, [&](double height, bool& stopped) {
            return traceOnce(checked.withReceiverHeight(height), control, stopped);
        });
        res.traces = traced.traces;
        res.cancelled = traced.cancelled;
        return icpt;
    };

    const double f = s.focalLength;
    double below = 0;  // the receiver's reach under its centre
    if (s.receiver == Receiver::ball) below = *s.receiverSize / 2;
    if (s.receiver == Receiver::pot) below = *s.potHeight / 2;
    const double lo = std::max(0.5 * f, below * (1 + 1e-9)), hi = std::max(1.5 * f, lo);
    constexpr int kScan = 40;
    const double step = (hi - lo) / kScan;
    double bestH = lo, best = -1;
    for (int i = 0; i <= kScan && !res.cancelled; ++i) {
        const double h = lo + i * step;
        const double icpt = interceptAt(h);
        if (icpt > best) {
            best = icpt;
            bestH = h;
        }
    }
    if (res.cancelled) return res;
    // Golden-section steps on the scan's neighbours of the best; every height traced is in
    // traced.seen, which picks the best below.
    GoldenSectionPeak(interceptAt, std::max(lo, bestH - step), std::min(hi, bestH + step),
                      [&res](double, double, int steps) { return steps < 14 && !res.cancelled; });
    for (const auto& [h, icpt] : traced.seen) {
        if (icpt > best) {
            best = icpt;
            bestH = h;
        }
    }
    res.height = bestH;
    res.intercept = best;
    if (!res.cancelled) res.givenIntercept = interceptAt(*s.receiverHeight);
    return res;
}

}  // namespace orvanta::optics
