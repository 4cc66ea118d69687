#include "optics/Optics.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <type_traits>

#include "optics/MeasuredTrace.h"
#include "optics/Random.h"
#include "optics/Surfaces.h"
#include "optics/WorkerPool.h"

namespace orvanta::optics {

using namespace detail;

namespace {

// Shifting the bits of a positive double right by this much leaves its exponent and the top
// kBinsPerOctaveLog2 mantissa bits. That number grows with the value, so each power of two is cut
// into equal bins without taking a logarithm.
constexpr int kHistShift = 52 - SpotHistogram::kBinsPerOctaveLog2;
constexpr std::size_t kHistBins = static_cast<std::size_t>(SpotHistogram::kOctaves)
                                  << SpotHistogram::kBinsPerOctaveLog2;

std::uint64_t bitsOf(double v)
{
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

double fromBits(std::uint64_t b)
{
    double v;
    std::memcpy(&v, &b, sizeof v);
    return v;
}

// A pot's face maps as one run of cells: the bottom's n x n, the side wall's around x up,
// then the lid's n x n.
struct PotGrid {
    int n = 0;  // 0 = no maps
    double half = 0, invCell = 0;  // of the bottom's and lid's maps
    int around = 0, up = 0;
    double aroundPerRad = 0, upPerLength = 0, z0 = 0;
    std::uint32_t sideBase = 0, lidBase = 0, cells = 0;
};

constexpr std::uint32_t kOffTheMaps = 0xffffffffu;

PotGrid potGridOf(const TraceSettings& s, double h, double half, double invCell)
{
    PotGrid g;
    if (s.receiver != Receiver::pot || s.fluxGrid == 0) return g;
    // The side wall's cells about W / n each way, as the bottom's are over the default extent.
    const int n = s.fluxGrid;
    const double W = *s.receiverSize, H = *s.potHeight;
    g.n = n;
    g.half = half;
    g.invCell = invCell;
    g.around = std::max(1, static_cast<int>(std::lround(kPi * n)));
    g.up = std::max(1, static_cast<int>(std::lround(n * H / W)));
    g.aroundPerRad = g.around / (2 * kPi);
    g.upPerLength = g.up / H;
    g.z0 = h - H / 2;
    g.sideBase = static_cast<std::uint32_t>(n) * static_cast<std::uint32_t>(n);
    g.lidBase = g.sideBase + static_cast<std::uint32_t>(g.around) * static_cast<std::uint32_t>(g.up);
    g.cells = g.lidBase + g.sideBase;
    return g;
}

struct Setup {
    std::uint64_t seed = 0, rays = 0;
    double tmin = 0;
    double sunC = 0;  // 1 - cos(sun angle)
    V3 e1 {1, 0, 0}, e2 {0, 1, 0}, e3 {0, 0, 1};  // sun frame, e3 towards the sun's centre
    double sigma = 0;  // radians
    double h = 0;
    std::uint64_t histBase = 0;
    int fluxN = 0;
    double fluxHalf = 0, fluxInvCell = 0;
    double zTop = 0, reachTan = 0;  // the steepest incoming ray's slope from the vertical
    double shadeR2 = kInf;  // starts farther out than this never meet the receiver
    PotGrid pot;
};

struct Tally {
    std::uint64_t rays = 0, reflected = 0, onReceiver = 0, lost = 0, shaded = 0, delivered = 0;
    std::uint64_t deliveredOn[3] = {0, 0, 0};  // by Face
    std::uint64_t beyond = 0, noSpot = 0;
    double maxSpot2 = 0;  // squared
    std::vector<std::uint64_t> hist;
    // The flux map's counts, in the total only: a worker notes the cells of its block's rays
    // and adds them to the total's map after the block, so that a fine map is not held once
    // per thread.
    std::vector<std::uint64_t> flux;
    std::vector<std::uint32_t> cells;
    // A pot's face maps the same way, counted in doubles (exact to 2^53) that become the
    // result's W/m^2 in place.
    std::vector<double> potFlux;
    std::vector<std::uint32_t> potCells;

    void add(const Tally& o)
    {
        rays += o.rays;
        reflected += o.reflected;
        onReceiver += o.onReceiver;
        lost += o.lost;
        shaded += o.shaded;
        delivered += o.delivered;
        for (int f = 0; f < 3; ++f) deliveredOn[f] += o.deliveredOn[f];
        beyond += o.beyond;
        noSpot += o.noSpot;
        maxSpot2 = std::max(maxSpot2, o.maxSpot2);
        for (std::size_t i = 0; i < hist.size(); ++i) hist[i] += o.hist[i];
        // A worker's flux goes to the total block by block (runBlocks).
    }
};

// Where a reflected ray meets the dish again, or infinity when it leaves the bowl: one that
// rises through the dish's top opening is above the whole dish from there on. A ray is
// lost when this comes before the receiver.
template <class S>
double dishAgain(const S& surf, const Contact& c, const V3& r, double invRz, double tmin)
{
    if (r.z > 0) {
        const double t = (surf.zTop - c.q.z) * invRz;
        if (surf.contains(c.q.x + t * r.x, c.q.y + t * r.y)) return kInf;
    }
    Contact again;
    if (!surf.exit(c.q, r, -1, tmin, again) || !surf.onDish(again)) return kInf;
    return again.t;
}

// The direction of an incoming ray: a point of the sun's disc about e3, uniform in solid
// angle, pointing down.
ORVANTA_OPTICS_HOT inline V3 sunRay(BlockStream& rng, double sunC, const V3& e1, const V3& e2, const V3& e3)
{
    double lx = 0, ly = 0, lz = 1;
    if (sunC > 0) {
        // rho^2 of a uniform disc point is uniform, so 1 - cos(alpha) = rho^2 (1 - cos(sun))
        // is uniform in solid angle and (a, b) / rho gives the azimuth.
        double a, b, r2;
        do {
            rng.symmetricPair(a, b);
            r2 = a * a + b * b;
        } while (r2 >= 1);
        lz = 1 - r2 * sunC;
        const double k = std::sqrt(sunC * (2 - r2 * sunC));
        lx = a * k;
        ly = b * k;
    }
    return {-(lx * e1.x + ly * e2.x + lz * e3.x), -(lx * e1.y + ly * e2.y + lz * e3.y),
            -(lx * e1.z + ly * e2.z + lz * e3.z)};
}

// The mirror image of d in the surface normal n (not of unit length), the normal first
// tilted by the slope error: sigma along each of two tangent directions.
ORVANTA_OPTICS_HOT inline V3 reflect(const V3& d, const V3& n, double sigma, BlockStream& rng)
{
    if (sigma > 0) {
        const double nl = 1 / std::sqrt(dot(n, n));
        const V3 u {n.x * nl, n.y * nl, n.z * nl};
        double g1, g2;
        rng.normals(g1, g2);
        g1 *= sigma;
        g2 *= sigma;
        const double tl = 1 / std::sqrt(u.x * u.x + u.z * u.z);
        const V3 t1 {u.z * tl, 0, -u.x * tl};
        const V3 t2 {u.y * t1.z, u.z * t1.x - u.x * t1.z, -u.y * t1.x};
        V3 m {u.x + g1 * t1.x + g2 * t2.x, u.y + g1 * t1.y + g2 * t2.y, u.z + g1 * t1.z + g2 * t2.z};
        const double k = 2 * dot(d, m) / dot(m, m);
        return {d.x - k * m.x, d.y - k * m.y, d.z - k * m.z};
    }
    const double k = 2 * dot(d, n) / dot(n, n);
    return {d.x - k * n.x, d.y - k * n.y, d.z - k * n.z};
}

// Where the reflected ray from q rises through the receiver plane z = h, if it does.
inline Crossing crossingOf(const V3& q, const V3& r, double h, double invRz)
{
    Crossing cross {false, 0, 0, 0};
    if (r.z > 0) {
        cross.t = (h - q.z) * invRz;
        cross.rises = cross.t > 0;
        cross.x = q.x + cross.t * r.x;
        cross.y = q.y + cross.t * r.y;
    }
    return cross;
}

// The per-block counts in locals: the histogram's stores could otherwise alias them.
struct BlockCounts {
    std::uint64_t reflected = 0, onReceiver = 0, lost = 0, shaded = 0, delivered = 0;
    std::uint64_t deliveredOn[3] = {0, 0, 0};
    std::uint64_t beyond = 0, noSpot = 0;
    double maxSpot2 = 0;
};

// One spot radius, squared, on the histogram: its bits give the bin without a root.
inline void addSpot(double spot2, std::uint64_t* hist, std::uint64_t histBins, std::uint64_t histBase,
                    BlockCounts& n)
{
    if (!(spot2 < kInf)) {
        ++n.noSpot;
        return;
    }
    n.maxSpot2 = std::max(n.maxSpot2, spot2);
    const std::uint64_t b = bitsOf(spot2) >> kHistShift;
    const std::uint64_t i = b < histBase ? 0 : b - histBase;
    if (i < histBins)
        ++hist[i];
    else
        ++n.beyond;
}

// The angle of (x, y) from +x towards +y in [0, 2 pi), to 2e-8 (Abramowitz and Stegun
// 4.4.49 on the octant): a fraction of libm's atan2 in the tracing loop, and a wall cell
// spans a million times that.
constexpr double kAtanSeries[] = {0.0028662257, -0.0161657367, 0.0429096138, -0.0752896400,
                                  0.1065626393, -0.1420889944, 0.1999355085, -0.3333314528};

inline double turnAngle(double x, double y)
{
    const double ax = std::fabs(x), ay = std::fabs(y);
    const bool steep = ay > ax;
    const double big = steep ? ay : ax;
    if (!(big > 0)) return 0;
    const double u = (steep ? ax : ay) / big, u2 = u * u;
    double p = 0;
    for (const double c : kAtanSeries) p = p * u2 + c;
    double a = u * (1 + u2 * p);
    if (steep) a = kPi / 2 - a;
    if (x < 0) a = kPi - a;
    if (y < 0) a = 2 * kPi - a;
    return a;
}

// The cell of a pot's face maps where a ray meets the pot at t, or kOffTheMaps.
inline std::uint32_t potCell(const PotGrid& g, const V3& q, const V3& r, double t, int face)
{
    const double x = q.x + t * r.x, y = q.y + t * r.y;
    if (face == kSide) {
        const double a = turnAngle(x, y);
        const int iu = std::min(g.around - 1, static_cast<int>(a * g.aroundPerRad));
        const int iv = std::clamp(static_cast<int>((q.z + t * r.z - g.z0) * g.upPerLength), 0, g.up - 1);
        return g.sideBase + static_cast<std::uint32_t>(iv) * static_cast<std::uint32_t>(g.around)
               + static_cast<std::uint32_t>(iu);
    }
    // A point on the rim lies on the far edge of a map as wide as the pot.
    const double fx = (x + g.half) * g.invCell, fy = (y + g.half) * g.invCell;
    if (!(fx >= 0 && fy >= 0 && fx <= g.n && fy <= g.n)) return kOffTheMaps;
    const auto ix = static_cast<std::uint32_t>(std::min(g.n - 1, static_cast<int>(fx)));
    const auto iy = static_cast<std::uint32_t>(std::min(g.n - 1, static_cast<int>(fy)));
    return (face == kLid ? g.lidBase : 0) + iy * static_cast<std::uint32_t>(g.n) + ix;
}

// The flux map's cell of a crossing, or -1 off the map.
inline long fluxCell(const Crossing& cross, int fluxN, double fluxHalf, double fluxInvCell)
{
    const double fx = (cross.x + fluxHalf) * fluxInvCell;
    const double fy = (cross.y + fluxHalf) * fluxInvCell;
    if (!(fx >= 0 && fy >= 0 && fx < fluxN && fy < fluxN)) return -1;
    return static_cast<long>(static_cast<std::uint32_t>(fy) * static_cast<std::uint32_t>(fluxN)
                             + static_cast<std::uint32_t>(fx));
}

template <class S, class Rc>
void traceBlock(const Setup& st, const S& surf, const Rc& rc, std::uint64_t block, Tally& tally)
{
    BlockStream rng(st.seed, block);
    const std::uint64_t first = block * kRaysPerBlock;
    const std::uint64_t count = std::min(kRaysPerBlock, st.rays - first);
    std::uint64_t* const hist = tally.hist.data();
    tally.cells.resize(count);
    std::uint32_t* const cells = tally.cells.data();
    std::size_t cellCount = 0;
    constexpr bool pot = std::is_same_v<Rc, PotReceiver>;
    if constexpr (pot) tally.potCells.resize(st.pot.n > 0 ? count : 0);
    std::uint32_t* const potCells = tally.potCells.data();
    std::size_t potCount = 0;
    const std::uint64_t histBins = tally.hist.size(), histBase = st.histBase;
    const double tmin = st.tmin, sunC = st.sunC, sigma = st.sigma, h = st.h;
    const V3 e1 = st.e1, e2 = st.e2, e3 = st.e3;
    const int fluxN = st.fluxN;
    const double fluxHalf = st.fluxHalf, fluxInvCell = st.fluxInvCell;
    const double shadeR2 = st.shadeR2;
    BlockCounts n;
    n.maxSpot2 = tally.maxSpot2;
    for (std::uint64_t ray = 0; ray < count; ++ray) {
        double x, y;
        const int cell = surf.samplePlan(rng, x, y);
        const V3 d = sunRay(rng, sunC, e1, e2, e3);
        const V3 p {x, y, surf.zTop};

        Contact c;
        const bool hit = surf.exit(p, d, cell, tmin, c) && surf.onDish(c);
        // Only a ray that starts near the axis can pass through the receiver.
        const bool shaded = x * x + y * y <= shadeR2 && rc.blocks(p, d, hit ? c.t : kInf);
        n.shaded += shaded;
        if (!hit) continue;
        ++n.reflected;

        const V3 nrm = surf.normal(c);
        const V3 r = reflect(d, nrm, sigma, rng);
        if (dot(r, nrm) <= 0) {  // a tilted mirror sending light into the dish
            ++n.lost;
            ++n.noSpot;
            continue;
        }

        const double invRz = r.z > 0 ? 1 / r.z : 0;
        const Crossing cross = crossingOf(c.q, r, h, invRz);
        int face;
        const double tr = rc.hit(c.q, r, tmin, cross, face);
        const double tAgain = dishAgain(surf, c, r, invRz, tmin);
        addSpot(rc.size2(c.q, r, tmin, cross, tAgain), hist, histBins, histBase, n);
        if (tAgain < tr) {
            ++n.lost;
            continue;
        }
        if (tr < kInf) {
            ++n.onReceiver;
            n.delivered += !shaded;
            n.deliveredOn[face] += !shaded;
            if constexpr (pot) {
                if (!shaded && st.pot.n > 0) {
                    const std::uint32_t k = potCell(st.pot, c.q, r, tr, face);
                    if (k != kOffTheMaps) potCells[potCount++] = k;
                }
            }
        }

        if (cross.rises && !shaded && fluxN > 0) {
            const long k = fluxCell(cross, fluxN, fluxHalf, fluxInvCell);
            if (k >= 0) cells[cellCount++] = static_cast<std::uint32_t>(k);
        }
    }
    tally.cells.resize(cellCount);
    tally.potCells.resize(potCount);
    tally.rays += count;
    tally.reflected += n.reflected;
    tally.onReceiver += n.onReceiver;
    tally.lost += n.lost;
    tally.shaded += n.shaded;
    tally.delivered += n.delivered;
    for (int f = 0; f < 3; ++f) tally.deliveredOn[f] += n.deliveredOn[f];
    tally.beyond += n.beyond;
    tally.noSpot += n.noSpot;
    tally.maxSpot2 = n.maxSpot2;
}

// Runs fn(block, tally) over every block on the shared workers, one tally per slot; the
// calling thread works too and watches the control hooks.
template <class Fn>
bool runBlocks(std::uint64_t blocks, int threads, const Tally& blank, const TraceControl& control, Fn fn,
               Tally& total)
{
    static WorkerPool serial(0);
    WorkerPool& pool = threads == 1 || blocks == 1 ? serial : WorkerPool::shared();
    const int slots = static_cast<int>(std::min<std::uint64_t>(blocks, pool.slotsFor(threads)));
    std::mutex fluxMutex;
    std::vector<Tally> tallies(static_cast<std::size_t>(slots), blank);
    const WorkerPool::Task task = [&](std::uint64_t b, int slot) {
        Tally& t = tallies[static_cast<std::size_t>(slot)];
        fn(b, t);
        if (!t.cells.empty() || !t.potCells.empty()) {
            // Sums of counts: the same in any order.
            std::lock_guard<std::mutex> lock(fluxMutex);
            for (const std::uint32_t c : t.cells) ++total.flux[c];
            for (const std::uint32_t c : t.potCells) total.potFlux[c] += 1;
        }
    };
    WorkerPool::Watch watch;
    if (control.progress || control.cancel) {
        watch = [&](std::uint64_t done) {
            if (control.cancel && control.cancel->load()) return false;
            return !control.progress || control.progress(static_cast<double>(done) / blocks);
        };
    }
    const bool cancelled = !pool.run(blocks, slots, task, watch);
    for (const Tally& t : tallies) total.add(t);
    return cancelled;
}

template <class S, class Rc>
bool runTrace(const Setup& st, const S& surf, const Rc& rc, int threads, const TraceControl& control,
              Tally& total)
{
    const std::uint64_t blocks = (st.rays + kRaysPerBlock - 1) / kRaysPerBlock;
    Tally blank;
    blank.hist.assign(total.hist.size(), 0);
    blank.maxSpot2 = 0;
    return runBlocks(
        blocks, threads, blank, control,
        [&](std::uint64_t b, Tally& t) { traceBlock<S, Rc>(st, surf, rc, b, t); }, total);
}

// Whether an incoming ray can pass through the receiver: its horizontal offset from where
// it starts is at most the height difference times the steepest ray's slope.
Setup withShadowBound(Setup st, double surfaceTop, double radius, double zLow, double zHigh)
{
    // The farther end of the receiver gives the larger offset. For a radius of 0.1, heights 0.5
    // apart and a slope of 0.01, reach is 0.005 and rays starting beyond about 0.105 skip the
    // shadow test. The small extra terms absorb rounding.
    const double reach = std::max(std::fabs(zLow - surfaceTop), std::fabs(zHigh - surfaceTop)) * st.reachTan;
    const double r = radius + reach + 1e-9 + 1e-9 * (radius + reach);
    st.shadeR2 = r * r;
    return st;
}

template <class S>
bool runWithReceiver(const TraceSettings& s, const Setup& st, const S& surf, int threads,
                     const TraceControl& control, Tally& total)
{
    const double W = *s.receiverSize, h = *s.receiverHeight;
    switch (s.receiver) {
    case Receiver::disc:
    case Receiver::square: {
        DiscReceiver rc;
        rc.h = h;
        rc.rho2 = W * W / 4;
        rc.square = s.receiver == Receiver::square;
        rc.half = W / 2;
        const double bound = rc.square ? W / std::sqrt(2.0) : W / 2;
        return runTrace<S, DiscReceiver>(withShadowBound(st, surf.zTop, bound, h, h), surf, rc, threads,
                                         control, total);
    }
    case Receiver::ball: {
        BallReceiver rc;
        rc.h = h;
        rc.rho = W / 2;
        rc.rho2 = W * W / 4;
        return runTrace<S, BallReceiver>(withShadowBound(st, surf.zTop, W / 2, h - W / 2, h + W / 2), surf,
                                         rc, threads, control, total);
    }
    case Receiver::pot: {
        PotReceiver rc;
        rc.z0 = h - *s.potHeight / 2;
        rc.z1 = h + *s.potHeight / 2;
        rc.rho2 = W * W / 4;
        return runTrace<S, PotReceiver>(withShadowBound(st, surf.zTop, W / 2, rc.z0, rc.z1), surf, rc,
                                        threads, control, total);
    }
    }
    return false;
}

Setup makeSetup(const TraceSettings& s)
{
    const double W = *s.receiverSize;
    Setup st;
    st.seed = s.seed;
    st.rays = s.rays;
    st.tmin = 1e-9 * s.diameter;
    st.sunC = 2 * std::sin(s.sunAngle / 2) * std::sin(s.sunAngle / 2);
    const double th = Radians(s.trackingErrorDeg);
    st.e3 = {std::sin(th), 0, std::cos(th)};
    st.e1 = {std::cos(th), 0, -std::sin(th)};
    st.sigma = s.slopeErrorMrad * 1e-3;
    st.h = *s.receiverHeight;
    // Bins of r^2 start at a power of two near (D 2^-20)^2.
    const double lowest = std::ldexp(1.0, 2 * (std::ilogb(s.diameter) - 20));
    st.histBase = bitsOf(lowest) >> kHistShift;
    st.reachTan = std::tan(s.sunAngle + std::fabs(th));
    const double extent = s.fluxExtent.value_or(W);
    st.fluxN = s.fluxGrid;
    st.fluxHalf = extent / 2;
    st.fluxInvCell = s.fluxGrid > 0 ? s.fluxGrid / extent : 0;
    if (s.receiver == Receiver::pot) {
        st.pot = potGridOf(s, st.h, st.fluxHalf, st.fluxInvCell);
        st.fluxN = 0;  // the faces' maps stand for the plane's
    }
    return st;
}

// How far outside a square cut the rays must start: the rim's dip below the corners times
// the steepest incoming ray's slope, along the tilt (x) and across it (y).
void squareMargins(const TraceSettings& s, double& mx, double& my)
{
    mx = my = 0;
    if (s.aperture != Aperture::square) return;
    const double R = s.diameter / 2, dip = R * R / (4 * s.focalLength);
    const double tilt = std::fabs(Radians(s.trackingErrorDeg)) + s.sunAngle;
    const double slack = 1e-9 * R;
    mx = dip * std::tan(tilt) + slack;
    my = dip * std::sin(s.sunAngle) / std::cos(tilt) + slack;
}

// The area the rays start from: the plan, or a square cut's plan and margins.
double sampledArea(const TraceSettings& s)
{
    if (s.aperture != Aperture::square) return ApertureArea(s);
    double mx, my;
    squareMargins(s, mx, my);
    return s.diameter * s.diameter + 2 * s.diameter * (mx + my) + 4 * mx * my;
}

// Builds the chosen surface and traces every block on it; true when cancelled.
bool runOnSurface(const TraceSettings& s, const Setup& st, const TraceControl& control, Tally& total)
{
    const double R = s.diameter / 2, f = s.focalLength;
    const int bands = s.segments / 2;
    switch (s.surface) {
    case Surface::smooth: {
        SmoothSurface surf;
        surf.f4 = 4 * f;
        surf.inv2f = 1 / (2 * f);
        surf.R = R;
        surf.square = s.aperture == Aperture::square;
        surf.zTop = (surf.square ? 2 * R * R : R * R) / (4 * f);
        squareMargins(s, surf.marginX, surf.marginY);
        return runWithReceiver(s, st, surf, s.threads, control, total);
    }
    case Surface::rings: {
        RingsSurface surf;
        surf.init(f, R, bands);
        return runWithReceiver(s, st, surf, s.threads, control, total);
    }
    case Surface::petals: {
        PetalsSurface surf;
        surf.init(f, R, s.petals);
        return runWithReceiver(s, st, surf, s.threads, control, total);
    }
    case Surface::facets: {
        FacetsSurface surf;
        surf.init(f, R, s.petals, bands);
        return runWithReceiver(s, st, surf, s.threads, control, total);
    }
    case Surface::measured: {
        MeasuredTraceSurface surf;
        surf.init(*s.measured);
        return runWithReceiver(s, st, surf, s.threads, control, total);
    }
    }
    return false;
}

void fillCounts(const Tally& total, TraceResult& res)
{
    res.rays = total.rays;
    res.reflected = total.reflected;
    res.onReceiver = total.onReceiver;
    res.lost = total.lost;
    res.shaded = total.shaded;
    res.delivered = total.delivered;
    res.escaped = res.reflected - res.onReceiver - res.lost;
    if (res.reflected > 0) {
        res.intercept = static_cast<double>(res.onReceiver) / res.reflected;
        res.interceptError = std::sqrt(res.intercept * (1 - res.intercept) / res.reflected);
        res.lostShare = static_cast<double>(res.lost) / res.reflected;
        res.escapedShare = static_cast<double>(res.escaped) / res.reflected;
    }
    if (res.rays > 0) res.shading = static_cast<double>(res.shaded) / res.rays;
}

void fillSpots(Tally& total, const Setup& st, TraceResult& res)
{
    res.spots.counts = std::move(total.hist);
    res.spots.beyond = total.beyond + total.noSpot;
    res.spots.lowestBits = st.histBase;
    // Every reflected ray counts, as in the intercept: the sizes are of the receivers that
    // catch the shares.
    const std::uint64_t population = res.reflected;
    const double maxSpot = std::sqrt(total.maxSpot2);
    const auto spotDiameter = [&](double share) {
        const auto need = static_cast<std::uint64_t>(std::ceil(share * population));
        if (population == 0) return 0.0;
        std::uint64_t sum = 0;
        for (std::size_t i = 0; i < res.spots.counts.size(); ++i) {
            sum += res.spots.counts[i];
            if (sum >= need) return 2 * std::min(res.spots.upperEdge(i), maxSpot);
        }
        return kInf;
    };
    res.d90 = spotDiameter(0.9);
    res.d100 = total.noSpot > 0 ? kInf : 2 * maxSpot;
    if (population == 0) res.d100 = 0;
}

double receiverArea(const TraceSettings& s)
{
    const double W = *s.receiverSize;
    switch (s.receiver) {
    case Receiver::disc:
        return kPi * W * W / 4;
    case Receiver::square:
        return W * W;
    case Receiver::ball:
        return kPi * W * W;
    case Receiver::pot:
        return kPi * W * *s.potHeight + kPi * W * W / 2;  // side, bottom and lid
    }
    return 0;
}

// A pot's face maps in W/m^2 from the counts, each over its own cells' area; the peak is
// the largest cell of the three.
void fillPotFlux(const TraceSettings& s, const Setup& st, Tally& total, double rayPower, TraceResult& res)
{
    const PotGrid& g = st.pot;
    if (g.n == 0) return;
    PotFlux& pf = res.potFlux;
    pf.n = g.n;
    pf.extent = 2 * g.half;
    pf.around = g.around;
    pf.up = g.up;
    pf.circumference = kPi * *s.receiverSize;
    pf.height = *s.potHeight;
    pf.bottomZ = g.z0;
    pf.wPerM2 = std::move(total.potFlux);
    const double flat = rayPower / (pf.extent / g.n * (pf.extent / g.n));
    const double wall = rayPower / (pf.circumference / g.around * (pf.height / g.up));
    res.fluxPeakCell = pf.extent / g.n;
    for (std::uint32_t k = 0; k < g.cells; ++k) {
        double& v = pf.wPerM2[k];
        v *= k >= g.sideBase && k < g.lidBase ? wall : flat;
        res.fluxPeak = std::max(res.fluxPeak, v);
    }
}

// The map in W/m^2 from the counts, and its peak within the receiver's outline.
void fillFlux(const TraceSettings& s, const Tally& total, double rayPower, TraceResult& res)
{
    if (s.fluxGrid == 0 || s.receiver == Receiver::pot) return;
    const double W = *s.receiverSize;
    const int n = s.fluxGrid;
    const double extent = s.fluxExtent.value_or(W);
    const double cell = extent / n;
    res.flux.n = n;
    res.flux.extent = extent;
    res.fluxPeakCell = cell;
    res.flux.wPerM2.resize(total.flux.size());
    for (int iy = 0; iy < n; ++iy) {
        for (int ix = 0; ix < n; ++ix) {
            const std::size_t k = static_cast<std::size_t>(iy) * n + ix;
            const double v = total.flux[k] * rayPower / (cell * cell);
            res.flux.wPerM2[k] = v;
            const double cx = -extent / 2 + (ix + 0.5) * cell, cy = -extent / 2 + (iy + 0.5) * cell;
            const bool within = s.receiver == Receiver::square
                                    ? std::max(std::fabs(cx), std::fabs(cy)) <= W / 2
                                    : cx * cx + cy * cy <= W * W / 4;
            if (within) res.fluxPeak = std::max(res.fluxPeak, v);
        }
    }
}
}  // namespace

std::size_t PotFluxCells(const CheckedTraceSettings& settings)
{
    return potGridOf(settings.settings(), 0, 0, 0).cells;
}

double SpotHistogram::upperEdge(std::size_t bin) const
{
    // Undoes the shift in traceBlock: the next bin's key, moved back into place, is the bit
    // pattern of the squared radius where this bin ends.
    return std::sqrt(fromBits((lowestBits + bin + 1) << kHistShift));
}

double SpotHistogram::lowerEdge(std::size_t bin) const
{
    // Bin 0 starts at zero because traceBlock also puts every smaller radius there.
    return bin == 0 ? 0.0 : std::sqrt(fromBits((lowestBits + bin) << kHistShift));
}

TraceResult Trace(const TraceSettings& settings, const TraceControl& control)
{
    return TraceChecked(CheckedTraceSettings(settings), control);
}

TraceResult TraceChecked(const CheckedTraceSettings& checked, const TraceControl& control)
{
    const TraceSettings& s = checked.settings();
    const Setup st = makeSetup(s);
    Tally total;
    total.hist.assign(kHistBins, 0);
    total.flux.assign(static_cast<std::size_t>(st.fluxN) * st.fluxN, 0);
    total.potFlux.assign(st.pot.cells, 0.0);
    const bool cancelled = runOnSurface(s, st, control, total);
    if (!cancelled && control.progress) control.progress(1.0);

    TraceResult res;
    res.cancelled = cancelled;
    fillCounts(total, res);
    res.apertureArea = ApertureArea(s);
    res.sampledArea = sampledArea(s);
    // A sun off the axis by the tracking error lights the aperture at the cosine.
    const double rayPower = res.rays > 0 ? s.irradiance * std::cos(Radians(s.trackingErrorDeg))
                                               * s.reflectance * res.sampledArea / res.rays
                                         : 0;
    res.powerW = rayPower * res.delivered;
    if (s.receiver == Receiver::pot) {
        res.powerBottomW = rayPower * total.deliveredOn[kBottom];
        res.powerSideW = rayPower * total.deliveredOn[kSide];
        res.powerLidW = rayPower * total.deliveredOn[kLid];
    }
    fillSpots(total, st, res);
    res.receiverArea = receiverArea(s);
    res.fluxMean = res.powerW / res.receiverArea;
    fillFlux(s, total, rayPower, res);
    fillPotFlux(s, st, total, rayPower, res);
    if (s.irradiance > 0) {
        res.peakSuns = res.fluxPeak / s.irradiance;
        res.meanSuns = res.fluxMean / s.irradiance;
    }
    res.quality = ComputeSurfaceQuality(checked);
    return res;
}

std::vector<double> CatchCurve(const TraceResult& result, const std::vector<double>& diameters)
{
    std::vector<double> out;
    out.reserve(diameters.size());
    const SpotHistogram& h = result.spots;
    // One walk up the bins serves a run of ascending sizes; a smaller size starts again.
    std::size_t i = 0;
    double below = 0;  // the rays of the bins before i, all within
    double previous = 0;
    for (double dia : diameters) {
        const double r = dia / 2;
        if (!(r >= previous)) {
            i = 0;
            below = 0;
        }
        previous = r;
        for (; i < h.counts.size() && h.upperEdge(i) <= r; ++i) below += h.counts[i];
        double caught = below;
        if (i < h.counts.size()) {
            const double lo = h.lowerEdge(i), hi = h.upperEdge(i);
            if (r > lo) caught += h.counts[i] * (r - lo) / (hi - lo);
        }
        out.push_back(result.reflected > 0 ? caught / result.reflected : 0);
    }
    return out;
}

}  // namespace orvanta::optics
