#include "optics/Search.h"

#include <map>
#include <stdexcept>

namespace orvanta::optics {

namespace {

// Smallest count in [lo, hi] on the grid lo + step * i for which pass() holds, assuming
// it is monotone.
template <class Eval>
SearchResult search(int lo, int hi, int step, double percent, Eval eval)
{
    if (!(percent >= 0 && percent <= 100)) throw std::invalid_argument("the share must be from 0 to 100 %");
    SearchResult res;
    std::map<int, double> seen;
    const auto passes = [&](int v) {
        auto it = seen.find(v);
        if (it == seen.end()) {
            bool cancelled = false;
            const double icpt = eval(v, cancelled);
            ++res.traces;
            if (cancelled) {
                res.cancelled = true;
                return false;
            }
            it = seen.emplace(v, icpt).first;
        }
        return it->second * 100 >= percent;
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
    res.intercept = seen[passing];
    return res;
}

double traceOnce(const CheckedTraceSettings& s, const TraceControl& control, bool& cancelled)
{
    const TraceResult r = Trace(s, {nullptr, control.cancel});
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

}  // namespace orvanta::optics
