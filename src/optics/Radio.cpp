#include "optics/Radio.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>

#include "optics/GoldenSection.h"
#include "optics/MeasuredSurface.h"
#include "optics/Surfaces.h"

namespace orvanta::optics {

namespace {

using Complex = std::complex<double>;

constexpr double kLightSpeed = 299792458;  // m/s
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// A cell of the quadrature spans at most this much phase (radians, surface, defocus,
// kernel and the log of the amplitude together) along each direction; its Gauss-Legendre
// order then follows the phase it does span. With these every figure is within 0.002 dB of
// its converged value.
constexpr double kCellPhase = 6;
constexpr int kMaxOrder = 64;
// A measured surface's phase may ripple within a cell that its span alone would pass: a cell
// is split while its phase turns back more than twice by more than kSwing (radians), an
// oscillation its rule would not follow; smaller ones cost less than 0.01 dB together.
constexpr double kSwing = 0.05;
constexpr int kLineSamples = 9;
constexpr std::size_t kMostKnots = 256;  // of a profile's, looked at along one line of a cell
// Past this many nodes the built surface is too far out to follow at this frequency.
constexpr std::size_t kMaxNodes = 3000000;
// The kernel's Taylor terms per bin of a principal plane: |s d| <= 1/2 leaves 2^-10 / 10!
// (3e-10) behind.
constexpr int kTerms = 10;
// The near-axis pattern's reach, in u = k R sin(theta), and the step of its scan.
constexpr double kLevelReach = 32;
constexpr double kLobeReach = 64;
constexpr double kLobeStep = 0.2;

void require(bool ok, const char* what)
{
    if (!ok) throw std::invalid_argument(what);
}

bool finite(double v)
{
    return std::isfinite(v);
}

struct TooRough : std::invalid_argument {
    explicit TooRough(bool measured)
        : std::invalid_argument(measured
                                    ? "the measured surface is too rough, or too far from its paraboloid, at "
                                      "this frequency to follow its phase; use a lower frequency"
                                    : "the built surface is too far from the paraboloid at this frequency "
                                      "to follow its phase (hundreds of wavelengths); use more pieces or a "
                                      "lower frequency")
    {
    }
};

struct Rule {
    std::vector<double> x, w;
};

// Gauss-Legendre rules on [-1, 1] of every order up to kMaxOrder, by Newton's method on P_n.
const Rule& gauss(int n)
{
    static const std::vector<Rule> rules = [] {
        std::vector<Rule> all(kMaxOrder + 1);
        for (int N = 1; N <= kMaxOrder; ++N) {
            Rule& r = all[N];
            r.x.resize(N);
            r.w.resize(N);
            for (int i = 0; i < N; ++i) {
                double z = std::cos(kPi * (i + 0.75) / (N + 0.5)), dp = 1;
                for (int it = 0; it < 100; ++it) {
                    double p0 = 1, p1 = z;
                    for (int k = 2; k <= N; ++k) {
                        const double p2 = ((2 * k - 1) * z * p1 - (k - 1) * p0) / k;
                        p0 = p1;
                        p1 = p2;
                    }
                    dp = N * (z * p1 - p0) / (z * z - 1);
                    const double step = p1 / dp;
                    z -= step;
                    if (std::fabs(step) < 1e-16) break;
                }
                r.x[i] = z;
                r.w[i] = 2 / ((1 - z * z) * dp * dp);
            }
        }
        return all;
    }();
    return rules[n];
}

// J0 to about 1e-11: its power series below 14, Hankel's expansion cut at its smallest
// term above.
double besselJ0(double x)
{
    x = std::fabs(x);
    if (x < 14) {
        const double y = -x * x / 4;
        double term = 1, sum = 1;
        for (int k = 1; k < 100; ++k) {
            term *= y / (double(k) * k);
            sum += term;
            if (std::fabs(term) < 1e-17) break;
        }
        return sum;
    }
    double p = 1, q = 0, t = 1;
    for (int k = 1; k < 100; ++k) {
        const double next = t * (-(2.0 * k - 1) * (2.0 * k - 1)) / (8.0 * k * x);
        if (std::fabs(next) >= std::fabs(t) || std::fabs(next) < 1e-17) break;
        t = next;
        const double sign = (k / 2) % 2 == 0 ? 1 : -1;
        (k % 2 == 0 ? p : q) += sign * t;
    }
    const double chi = x - kPi / 4;
    return std::sqrt(2 / (kPi * x)) * (p * std::cos(chi) - q * std::sin(chi));
}

// sin and cos of x together, to 2e-16 plus |x| 2^-53: the on-axis sums spend most of their
// time here, and this is half again as fast as the library's. Cody and Waite's reduction
// by pi/2 in two parts (the first's 33 bits times any n below 2^20 exact), then Taylor's
// series on [-pi/4, pi/4] to the 17th power.
void sinCos(double x, double& sn, double& cs)
{
    if (!(std::fabs(x) < 1e6)) {
        sn = std::sin(x);
        cs = std::cos(x);
        return;
    }
    constexpr double kTwoOverPi = 0.63661977236758134308, kRound = 6755399441055744.0;  // 1.5 * 2^52
    constexpr double kHalfPi1 = 1.57079632673412561417e+00, kHalfPi1Tail = 6.07710050650619224932e-11;
    const double n = (x * kTwoOverPi + kRound) - kRound;
    const double y = (x - n * kHalfPi1) - n * kHalfPi1Tail, y2 = y * y;
    // Taylor's coefficients of sin y / y and cos y in y^2, from the highest power down.
    static constexpr double kSin[] = {-1.0 / 1307674368000, 1.0 / 6227020800, -1.0 / 39916800, 1.0 / 362880,
                                      -1.0 / 5040,          1.0 / 120,        -1.0 / 6,        1};
    static constexpr double kCos[] = {1.0 / 20922789888000,
                                      -1.0 / 87178291200,
                                      1.0 / 479001600,
                                      -1.0 / 3628800,
                                      1.0 / 40320,
                                      -1.0 / 720,
                                      1.0 / 24,
                                      -1.0 / 2,
                                      1};
    double s = 0, c = 0;
    for (double k : kSin) s = s * y2 + k;
    for (double k : kCos) c = c * y2 + k;
    s *= y;
    const long long quadrant = static_cast<long long>(n) & 3;
    const double a = quadrant & 1 ? c : s, b = quadrant & 1 ? s : c;
    sn = quadrant & 2 ? -a : a;
    cs = (quadrant + 1) & 2 ? -b : b;
}

// The dish, its feed and the surface as built.
struct Model {
    Surface surface = Surface::smooth;
    double R = 0, f = 0, f4 = 0, k = 0, lambda = 0;
    double q = 0, amp0 = 0;  // sqrt(2 (q + 1) / (4 pi))
    double b = 0;  // the blockage's radius
    double feedEdge = 0;  // the radius at 90 degrees from the focus, 2 f
    double rCut = 0;  // feedEdge if inside R, else infinity
    double defocusSpread = 0;  // the path spread a unit feed move makes: 1 - cos(rim angle), at most 1
    double design = 0;  // where the design puts the feed
    int refine = 1;
    detail::RingsSurface rings;
    detail::PetalsSurface petals;
    detail::FacetsSurface facets;
    const MeasuredShape* measured = nullptr;
    bool revolved = false;  // the measured surface is one profile turned about the axis

    // Over the plan (petals, facets and the measured surfaces but one profile), not by radius.
    bool planar() const
    {
        return surface == Surface::petals || surface == Surface::facets
               || (surface == Surface::measured && !revolved);
    }
    bool whole() const { return surface == Surface::measured; }  // the nodes cover the whole disc
    const detail::Panels& panels() const { return surface == Surface::petals ? petals.pan : facets.pan; }
    // The second principal plane's azimuth: a seam's, or the measured surface's y-z.
    double seamAzimuth() const { return whole() ? kPi / 2 : kPi / panels().k; }
    double cosFeed(double rho2) const
    {
        const double t2 = rho2 / (f4 * f);
        return (1 - t2) / (1 + t2);
    }
    // The aperture field's amplitude: the feed's field over the distance to the paraboloid.
    double amplitude(double rho2) const
    {
        const double c = cosFeed(rho2);
        if (c <= 0) return 0;
        return amp0 * std::pow(c, q / 2) / (f + rho2 / f4);
    }
    // Heights of the built surface: over radius rho in band j, or over (x, y) in the first
    // half of panel 0 (x along its centre line) in band j.
    double heightAt(double rho, int j) const
    {
        if (surface == Surface::measured) return measured->height(rho, 0);
        return surface == Surface::rings ? rings.a[j] + rings.s[j] * rho : rho * rho / f4;
    }
    double heightAt(double x, double, int j) const
    {
        return surface == Surface::petals ? petals.kappa * x * x : facets.A[j] + facets.m[j] * x;
    }
    // The path from a feed at height h to the surface point at (rho^2, z) and on parallel
    // to the axis, less the design's: zero on the paraboloid with the feed at its focus.
    static double path(double rho2, double z, double h)
    {
        const double dz = h - z;
        return (rho2 - 4 * h * z) / (std::sqrt(rho2 + dz * dz) + h + z);
    }
    // The measured surface's phase (the feed at the focus) along a line of the plan from
    // (phi0, r0) to (phi1, r1), either radial or along an arc: its total variation and how
    // often it turns back by more than kSwing. Sampled evenly and, along a radius of a
    // profile, at the rib's points between the ends: between two of them the height is
    // monotone, so a ripple of the profile cannot hide between the samples.
    void measuredLine(double phi0, double r0, double phi1, double r1, double& tv, int& turns) const
    {
        std::vector<double> at;
        for (int i = 0; i < kLineSamples; ++i) at.push_back(double(i) / (kLineSamples - 1));
        const std::vector<double>* knots =
            r1 > r0 ? measured->knotsAt(r1 * std::cos(phi0), r1 * std::sin(phi0)) : nullptr;
        if (knots) {
            const auto lo = std::upper_bound(knots->begin(), knots->end(), r0);
            const auto hi = std::lower_bound(lo, knots->end(), r1);
            const std::size_t n = static_cast<std::size_t>(hi - lo);
            const std::size_t stride = std::max<std::size_t>(1, (n + kMostKnots - 1) / kMostKnots);
            for (std::size_t i = 0; i < n; i += stride)
                at.push_back((lo[static_cast<std::ptrdiff_t>(i)] - r0) / (r1 - r0));
            std::sort(at.begin(), at.end());
        }
        tv = 0;
        turns = 0;
        double prev = 0, extreme = 0;
        int direction = 0;
        for (std::size_t i = 0; i < at.size(); ++i) {
            const double phi = phi0 + (phi1 - phi0) * at[i], r = r0 + (r1 - r0) * at[i];
            const double x = r * std::cos(phi), y = r * std::sin(phi);
            const double p = k * path(r * r, measured->height(x, y), f);
            if (i == 0) {
                prev = extreme = p;
                continue;
            }
            tv += std::fabs(p - prev);
            prev = p;
            // A turn counts once the phase has gone back kSwing from its last extreme.
            if (direction >= 0 && p > extreme) {
                extreme = p;
                direction = 1;
            } else if (direction <= 0 && p < extreme) {
                extreme = p;
                direction = -1;
            } else if (std::fabs(p - extreme) > kSwing) {
                ++turns;
                direction = -direction;
                extreme = p;
            }
        }
    }
    // The rate of the path (with the feed at the focus) over the measured surface at (x, y),
    // along the radius and across it: from the surface's gradient, x / L - (1 + cos) dz.
    void measuredPathRate(double x, double y, double& radial, double& across) const
    {
        const double r = std::hypot(x, y), z = measured->height(x, y), dz = f - z;
        const double L = std::sqrt(r * r + dz * dz);
        double gx, gy;
        measured->gradient(x, y, gx, gy);
        const double tilt = 1 + dz / L;
        const double px = x / L - tilt * gx, py = y / L - tilt * gy;
        const double cx = r > 0 ? x / r : 1, cy = r > 0 ? y / r : 0;
        radial = px * cx + py * cy;
        across = py * cx - px * cy;
    }
};

struct Node {
    double x, y;  // plan position (the radius for the rotationally symmetric surfaces)
    double w;  // area weight
    double a;  // amplitude
    double rho2, z, c;
    bool blocked;
};

// What the nodes must resolve besides the surface: the feed anywhere within window of the
// focus, and the far-field kernel up to s = k sin(theta) = sMax.
struct Resolution {
    double window = 0;
    double sMax = 0;
};

int orderFor(const Model& m, double phase)
{
    return std::min(kMaxOrder, static_cast<int>(std::ceil(m.refine * (2 + phase / 2))));
}

double logSpan(const Model& m, double rho0, double rho1)
{
    const double a0 = m.amplitude(rho0 * rho0), a1 = m.amplitude(rho1 * rho1);
    return a0 > 0 && a1 > 0 ? std::fabs(std::log(a0 / a1)) : 0;
}

void checkBudget(const Model& m, const std::vector<Node>& nodes)
{
    if (nodes.size() > kMaxNodes) throw TooRough(m.surface == Surface::measured);
}

// cos^(q/2) has no bounded derivative at 90 degrees from the focus: an interval that ends
// there is cut in pieces halving toward it.
template <class Piece>
void towardFeedEdge(const Model& m, double r0, double r1, Piece piece)
{
    if (std::fabs(r1 - m.feedEdge) > 1e-9 * m.R) {
        piece(r0, r1);
        return;
    }
    for (int level = 0; level < 12 * m.refine; ++level) {
        const double mid = (r0 + r1) / 2;
        piece(r0, mid);
        r0 = mid;
    }
    piece(r0, r1);
}

// The rotationally symmetric surfaces: the radius from 0 to R in intervals split at the
// rings' edges, the blockage and the feed's 90 degrees; each interval halved until it spans
// at most kCellPhase.
class RadialNodes {
public:
    RadialNodes(const Model& m, const Resolution& res, std::vector<Node>& out)
        : m_(m)
        , res_(res)
        , out_(out)
    {
        std::vector<double> edges;
        std::vector<int> band;
        const int n = m.surface == Surface::rings ? m.rings.n : 1;
        const int split = (4 + n - 1) / n;  // at least four intervals for the amplitude
        for (int j = 0; j < n; ++j) {
            const double r0 = m.R * j / n, r1 = j + 1 == n ? m.R : m.R * (j + 1) / n;
            for (int i = 0; i < split; ++i) {
                edges.push_back(r0 + (r1 - r0) * i / split);
                band.push_back(j);
            }
        }
        edges.push_back(m.R);
        for (std::size_t i = 0; i + 1 < edges.size(); ++i) {
            std::vector<double> cuts {edges[i]};
            for (double c : {m.b, m.rCut})
                if (c > edges[i] && c < edges[i + 1]) cuts.push_back(c);
            cuts.push_back(edges[i + 1]);
            for (std::size_t c = 0; c + 1 < cuts.size(); ++c) piece(cuts[c], cuts[c + 1], band[i]);
        }
    }

private:
    void piece(double r0, double r1, int j)
    {
        if (r0 >= m_.rCut) return;  // the feed sends nothing there
        towardFeedEdge(m_, r0, r1, [&](double a, double b) { interval(a, b, j, 0); });
    }
    void interval(double r0, double r1, int j, int depth)
    {
        if (r1 <= r0) return;
        double tv = 0, prev = 0, rate = 0;
        int turns = 0;
        for (int i = 0; i <= 4; ++i) {
            const double r = r0 + (r1 - r0) * i / 4;
            const double d = m_.k * Model::path(r * r, m_.heightAt(r, j), m_.f);
            if (i > 0) tv += std::fabs(d - prev);
            prev = d;
            if (m_.measured) {
                double radial, across;
                m_.measuredPathRate(r, 0, radial, across);
                rate = std::max(rate, m_.k * std::fabs(radial));
            }
        }
        if (m_.measured) {
            double line;
            m_.measuredLine(0, r0, 0, r1, line, turns);
            tv = std::max({tv, line, rate * (r1 - r0)});
        }
        tv += m_.k * res_.window * std::fabs(m_.cosFeed(r0 * r0) - m_.cosFeed(r1 * r1));
        tv += res_.sMax * (r1 - r0) + logSpan(m_, r0, r1);
        if ((tv > kCellPhase || turns > 2) && depth < 30) {
            const double mid = (r0 + r1) / 2;
            interval(r0, mid, j, depth + 1);
            interval(mid, r1, j, depth + 1);
            return;
        }
        const Rule& g = gauss(orderFor(m_, std::max(tv, 4.0 * turns)));
        const double half = (r1 - r0) / 2, mid = (r0 + r1) / 2;
        const bool blocked = mid < m_.b;
        for (std::size_t i = 0; i < g.x.size(); ++i) {
            const double r = mid + half * g.x[i], r2 = r * r;
            out_.push_back({r, 0, 2 * kPi * r * half * g.w[i], m_.amplitude(r2), r2, m_.heightAt(r, j),
                            m_.cosFeed(r2), blocked});
        }
        checkBudget(m_, out_);
    }

    const Model& m_;
    const Resolution& res_;
    std::vector<Node>& out_;
};

// Petals and facets: the first half of panel 0 (azimuth 0 to pi/k) in polar cells, each
// band of u = x between two lines u = const; the cells are split in azimuth where the
// blockage's or the feed's 90-degree circle crosses those lines and halved until each spans
// at most kCellPhase along u and along the azimuth.
class PanelNodes {
public:
    PanelNodes(const Model& m, const Resolution& res, std::vector<Node>& out)
        : m_(m)
        , res_(res)
        , out_(out)
    {
        const detail::Panels& pan = m.panels();
        const double alpha = kPi / pan.k;
        std::vector<double> edges;
        std::vector<int> band;
        if (m.surface == Surface::petals) {
            for (int i = 0; i < 4; ++i) {
                edges.push_back(pan.rim * i / 4);
                band.push_back(0);
            }
        } else {
            const int n = m.facets.n, split = (4 + n - 1) / n;
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < split; ++i) {
                    const double u0 = m.facets.uEdge[j], u1 = m.facets.uEdge[j + 1];
                    edges.push_back(u0 + (u1 - u0) * i / split);
                    band.push_back(j);
                }
        }
        edges.push_back(pan.rim);
        for (std::size_t i = 0; i + 1 < edges.size(); ++i) {
            const double u0 = edges[i], u1 = edges[i + 1];
            std::vector<double> phis {0};
            for (double radius : {m.b, m.rCut})
                for (double u : {u0, u1})
                    if (radius > u && u > 0) {
                        const double phi = std::acos(u / radius);
                        if (phi > 0 && phi < alpha) phis.push_back(phi);
                    }
            std::sort(phis.begin(), phis.end());
            phis.push_back(alpha);
            for (std::size_t p = 0; p + 1 < phis.size(); ++p)
                if (phis[p + 1] > phis[p]) cell(phis[p], phis[p + 1], u0, u1, band[i], 0);
        }
    }

private:
    // The phase at a point of the cell, and what bounds its change toward another: the
    // surface's phase with the feed at the focus, the defocus's over the window, the kernel's
    // and the amplitude's logarithm.
    struct Sample {
        double x, y, phase, c, logA;
    };
    Sample sample(double phi, double u0, double u1, double xi, int j) const
    {
        const double r = (u0 + (u1 - u0) * xi) / std::cos(phi), r2 = r * r;
        const double x = r * std::cos(phi), y = r * std::sin(phi), a = m_.amplitude(r2);
        return {x, y, m_.k * Model::path(r2, m_.heightAt(x, y, j), m_.f), m_.cosFeed(r2),
                a > 0 ? std::log(a) : kInfinity};
    }
    double change(const Sample& p, const Sample& q) const
    {
        const double logA = std::isfinite(p.logA) && std::isfinite(q.logA) ? std::fabs(p.logA - q.logA) : 0;
        return std::fabs(p.phase - q.phase) + m_.k * res_.window * std::fabs(p.c - q.c)
               + res_.sMax * std::hypot(p.x - q.x, p.y - q.y) + logA;
    }
    void cell(double p0, double p1, double u0, double u1, int j, int depth)
    {
        Sample d[3][3];  // [azimuth][across the band]
        for (int a = 0; a < 3; ++a)
            for (int c = 0; c < 3; ++c) d[a][c] = sample(p0 + (p1 - p0) * a / 2, u0, u1, c / 2.0, j);
        double tvU = 0, tvP = 0;
        for (int a = 0; a < 3; ++a) {
            tvU = std::max(tvU, change(d[a][0], d[a][1]) + change(d[a][1], d[a][2]));
            tvP = std::max(tvP, change(d[0][a], d[1][a]) + change(d[1][a], d[2][a]));
        }
        const bool splitU = tvU > kCellPhase && depth<30, splitP = tvP> kCellPhase && depth < 30;
        if (splitU || splitP) {
            const double um = splitU ? (u0 + u1) / 2 : u1, pm = splitP ? (p0 + p1) / 2 : p1;
            for (int a = 0; a < (splitP ? 2 : 1); ++a)
                for (int c = 0; c < (splitU ? 2 : 1); ++c)
                    cell(a ? pm : p0, a ? p1 : pm, c ? um : u0, c ? u1 : um, j, depth + 1);
            return;
        }
        const Rule& gp = gauss(orderFor(m_, tvP));
        const Rule& gu = gauss(orderFor(m_, tvU));
        const double hp = (p1 - p0) / 2, mp = (p0 + p1) / 2;
        for (std::size_t a = 0; a < gp.x.size(); ++a) {
            const double phi = mp + hp * gp.x[a], cp = std::cos(phi), sp = std::sin(phi);
            const double ra = u0 / cp, rb = u1 / cp;
            double cuts[4] = {ra, 0, 0, 0};
            int nc = 1;
            for (double radius : {std::min(m_.b, m_.rCut), std::max(m_.b, m_.rCut)})
                if (radius > ra && radius < rb) cuts[nc++] = radius;
            cuts[nc++] = rb;
            for (int c = 0; c + 1 < nc; ++c) {
                if (cuts[c] >= m_.rCut) continue;
                towardFeedEdge(m_, cuts[c], cuts[c + 1], [&](double r0, double r1) {
                    const double hr = (r1 - r0) / 2, mr = (r0 + r1) / 2;
                    const bool blocked = mr < m_.b;
                    for (std::size_t i = 0; i < gu.x.size(); ++i) {
                        const double r = mr + hr * gu.x[i], r2 = r * r, x = r * cp, y = r * sp;
                        out_.push_back({x, y, hp * gp.w[a] * hr * gu.w[i] * r, m_.amplitude(r2), r2,
                                        m_.heightAt(x, y, j), m_.cosFeed(r2), blocked});
                    }
                });
            }
        }
        checkBudget(m_, out_);
    }

    const Model& m_;
    const Resolution& res_;
    std::vector<Node>& out_;
};

// A measured surface over the plan: the whole disc in polar cells, first cut at each rib's
// sector edges (a profile of several ribs steps there), the blockage and the feed's 90
// degrees, then halved until each spans at most kCellPhase along the radius and the azimuth
// and its phase turns back at most twice. The surface's phase across a cell is taken as the
// larger of its change along the cell's lines (measuredLine) and its rate (from the exact
// gradient) times the cell's side: a ripple the samples straddle still shows in the rate.
class MeasuredNodes {
public:
    MeasuredNodes(const Model& m, const Resolution& res, std::vector<Node>& out)
        : m_(m)
        , res_(res)
        , out_(out)
    {
        const int ribs = m.measured->ribs();
        std::vector<double> phis;
        if (ribs > 1) {
            for (int i = 0; i <= ribs; ++i) phis.push_back((i - 0.5) * 2 * kPi / ribs);
        } else {
            for (int i = 0; i <= 8; ++i) phis.push_back(2 * kPi * i / 8);
        }
        std::vector<double> radii;
        for (int i = 0; i <= 4; ++i) radii.push_back(m.R * i / 4);
        for (double c : {m.b, m.rCut})
            if (c > 0 && c < m.R) radii.push_back(c);
        std::sort(radii.begin(), radii.end());
        for (std::size_t p = 0; p + 1 < phis.size(); ++p)
            for (std::size_t i = 0; i + 1 < radii.size(); ++i)
                if (radii[i + 1] > radii[i] && radii[i] < m.rCut)
                    cell(phis[p], phis[p + 1], radii[i], radii[i + 1], 0);
    }

private:
    struct Sample {
        double phi, x, y, r, phase, radial, across, c, logA;
    };
    Sample sample(double phi, double r) const
    {
        const double x = r * std::cos(phi), y = r * std::sin(phi), r2 = r * r, a = m_.amplitude(r2);
        Sample p {phi,
                  x,
                  y,
                  r,
                  m_.k * Model::path(r2, m_.measured->height(x, y), m_.f),
                  0,
                  0,
                  m_.cosFeed(r2),
                  a > 0 ? std::log(a) : kInfinity};
        m_.measuredPathRate(x, y, p.radial, p.across);
        p.radial *= m_.k;
        p.across *= m_.k;
        return p;
    }
    // What changes from p to q besides the surface's phase: the defocus's over the window,
    // the kernel's and the amplitude's logarithm.
    double change(const Sample& p, const Sample& q) const
    {
        const double logA = std::isfinite(p.logA) && std::isfinite(q.logA) ? std::fabs(p.logA - q.logA) : 0;
        return m_.k * res_.window * std::fabs(p.c - q.c) + res_.sMax * std::hypot(p.x - q.x, p.y - q.y)
               + logA;
    }
    // Along the cell's line from a through b to c (radial, or along an arc), `side` long:
    // the surface's phase by the line's samples, the three's and its rate; the rest by the
    // three. How often the phase turns back goes to turns.
    double span(const Sample& a, const Sample& b, const Sample& c, double side, bool radial, int& turns) const
    {
        const auto rate = [radial](const Sample& p) { return std::fabs(radial ? p.radial : p.across); };
        double line;
        int back;
        m_.measuredLine(a.phi, a.r, c.phi, c.r, line, back);
        turns = std::max(turns, back);
        const double sampled = std::max(line, std::fabs(a.phase - b.phase) + std::fabs(b.phase - c.phase));
        const double rated = std::max({rate(a), rate(b), rate(c)}) * side;
        return std::max(sampled, rated) + change(a, b) + change(b, c);
    }
    void cell(double p0, double p1, double r0, double r1, int depth)
    {
        Sample d[3][3];  // [azimuth][radius]
        for (int a = 0; a < 3; ++a)
            for (int c = 0; c < 3; ++c) d[a][c] = sample(p0 + (p1 - p0) * a / 2, r0 + (r1 - r0) * c / 2);
        double tvR = 0, tvP = 0;
        int turnsR = 0, turnsP = 0;
        for (int a = 0; a < 3; ++a) {
            tvR = std::max(tvR, span(d[a][0], d[a][1], d[a][2], r1 - r0, true, turnsR));
            tvP = std::max(tvP, span(d[0][a], d[1][a], d[2][a], d[0][a].r * (p1 - p0), false, turnsP));
        }
        const bool deeper = depth < 30;
        const bool splitR = deeper && (tvR > kCellPhase || turnsR > 2);
        const bool splitP = deeper && (tvP > kCellPhase || turnsP > 2);
        if (splitR || splitP) {
            const double rm = splitR ? (r0 + r1) / 2 : r1, pm = splitP ? (p0 + p1) / 2 : p1;
            for (int a = 0; a < (splitP ? 2 : 1); ++a)
                for (int c = 0; c < (splitR ? 2 : 1); ++c)
                    cell(a ? pm : p0, a ? p1 : pm, c ? rm : r0, c ? r1 : rm, depth + 1);
            return;
        }
        const Rule& gp = gauss(orderFor(m_, std::max(tvP, 4.0 * turnsP)));
        const Rule& gr = gauss(orderFor(m_, std::max(tvR, 4.0 * turnsR)));
        const double hp = (p1 - p0) / 2, mp = (p0 + p1) / 2;
        const bool blocked = (r0 + r1) / 2 < m_.b;
        for (std::size_t a = 0; a < gp.x.size(); ++a) {
            const double phi = mp + hp * gp.x[a], cp = std::cos(phi), sp = std::sin(phi);
            towardFeedEdge(m_, r0, r1, [&](double ra, double rb) {
                const double hr = (rb - ra) / 2, mr = (ra + rb) / 2;
                for (std::size_t i = 0; i < gr.x.size(); ++i) {
                    const double r = mr + hr * gr.x[i], r2 = r * r, x = r * cp, y = r * sp;
                    out_.push_back({x, y, hp * gp.w[a] * hr * gr.w[i] * r, m_.amplitude(r2), r2,
                                    m_.measured->height(x, y), m_.cosFeed(r2), blocked});
                }
            });
        }
        checkBudget(m_, out_);
    }

    const Model& m_;
    const Resolution& res_;
    std::vector<Node>& out_;
};

// The nodes and the factor that takes their sums to the whole aperture (every half-panel).
double buildNodes(const Model& m, const Resolution& res, std::vector<Node>& nodes)
{
    nodes.clear();
    if (m.whole() && m.planar()) {
        MeasuredNodes(m, res, nodes);
        return 1;
    }
    if (m.planar()) {
        PanelNodes(m, res, nodes);
        return 2.0 * m.panels().k;
    }
    RadialNodes(m, res, nodes);
    return 1;
}

// The aperture's on-axis sums over one set of nodes.
class OnAxis {
public:
    OnAxis(const Model& m, const Resolution& res)
        : m_(m)
    {
        mult_ = buildNodes(m, res, nodes_);
        for (const Node& n : nodes_) {
            a1_ += n.w * n.a;
            a2_ += n.w * n.a * n.a;
            if (!n.blocked) a1Open_ += n.w * n.a;
        }
        a1_ *= mult_;
        a2_ *= mult_;
        a1Open_ *= mult_;
    }
    double a1() const { return a1_; }  // the amplitude over the plan
    double a1Open() const { return a1Open_; }  // over its unblocked part
    double a2() const { return a2_; }  // the power: the share of the feed's that meets the dish
    // The aperture integral with the feed at height h.
    Complex field(double h) const
    {
        double re = 0, im = 0;
        for (const Node& n : nodes_) {
            if (n.blocked) continue;
            const double wa = n.w * n.a;
            double sn, cs;
            sinCos(m_.k * Model::path(n.rho2, n.z, h), sn, cs);
            re += wa * cs;
            im += wa * sn;
        }
        return {re * mult_, im * mult_};
    }
    double power(double h) const { return std::norm(field(h)); }
    // The best-fit paraboloid, the feed at its focus: the half-path error's rms weighted by
    // the aperture field, less the piston and the axial shift of the feed (the path changes
    // as (h - f)(cos - 1)), and that shift.
    void fit(double& rms, double& feedShift) const
    {
        double s0 = 0, sc = 0, sy = 0;
        for (const Node& n : nodes_)
            if (!n.blocked) {
                const double w = n.w * n.a;
                s0 += w;
                sc += w * n.c;
                sy += w * Model::path(n.rho2, n.z, m_.f) / 2;
            }
        rms = feedShift = 0;
        if (!(s0 > 0)) return;
        const double cBar = sc / s0, yBar = sy / s0;
        double scc = 0, scy = 0;
        for (const Node& n : nodes_)
            if (!n.blocked) {
                const double w = n.w * n.a, dc = n.c - cBar;
                scc += w * dc * dc;
                scy += w * dc * (Model::path(n.rho2, n.z, m_.f) / 2 - yBar);
            }
        const double beta = scc > 0 ? scy / scc : 0;
        double sr = 0;
        for (const Node& n : nodes_)
            if (!n.blocked) {
                const double e = Model::path(n.rho2, n.z, m_.f) / 2 - yBar - beta * (n.c - cBar);
                sr += n.w * n.a * e * e;
            }
        rms = std::sqrt(sr / s0);
        feedShift = -2 * beta;
    }

private:
    const Model& m_;
    std::vector<Node> nodes_;
    double mult_ = 1, a1_ = 0, a2_ = 0, a1Open_ = 0;
};

double feedQFor(double edgeDb, double cosEdge)
{
    require(cosEdge > 0, "the rim is 90 degrees or more off the axis at the focus: give the feed's q");
    const double space = 20 * std::log10((1 + cosEdge) / 2);
    const double q = (edgeDb - space) / (10 * std::log10(cosEdge));
    if (!(q >= 0))
        throw std::invalid_argument("the edge illumination can be at most " + std::to_string(space)
                                    + " dB, the space loss alone");
    require(q <= 10000, "the edge illumination asks for a feed q above 10000");
    return q;
}

Model makeModel(const RadioSettings& s)
{
    Model m;
    m.surface = s.surface;
    m.R = s.diameter / 2;
    m.f = s.focalLength;
    m.f4 = 4 * m.f;
    m.lambda = kLightSpeed / s.frequency;
    m.k = 2 * kPi / m.lambda;
    const double theta0 = 2 * std::atan(m.R / (2 * m.f));
    m.q = s.feedQ ? *s.feedQ : feedQFor(s.edgeIlluminationDb, std::cos(theta0));
    m.amp0 = std::sqrt(2 * (m.q + 1) / (4 * kPi));
    m.b = s.blockage / 2;
    m.feedEdge = 2 * m.f;
    m.rCut = m.feedEdge < m.R ? m.feedEdge : kInfinity;
    m.defocusSpread = 1 - std::max(0.0, std::cos(theta0));
    m.refine = s.quadrature;
    m.design = s.designFocus.value_or(m.f);
    if (m.surface == Surface::measured) {
        m.measured = s.measured.get();
        m.revolved = m.measured->ribs() == 1;
    }
    if (m.surface == Surface::rings)
        m.rings.init(m.f, m.R, s.segments / 2);
    else if (m.surface == Surface::petals)
        m.petals.init(m.f, m.R, s.petals);
    else if (m.surface == Surface::facets)
        m.facets.init(m.f, m.R, s.petals, s.segments / 2);
    return m;
}

double ruzeFactor(double rms, double lambda)
{
    const double x = 4 * kPi * rms / lambda;
    return std::exp(-x * x);
}

double meshReactance(const RadioSettings& s, double lambda)
{
    if (!s.mesh) return 0;
    // Wires thicker than a third of the pitch are taken as a solid sheet.
    return s.mesh->pitch / lambda * std::max(0.0, std::log(s.mesh->pitch / (kPi * s.mesh->wire)));
}

double dB(double ratio)
{
    return 10 * std::log10(ratio);
}

// The peak of g on [lo, hi], until the bracket is narrower than tol; where it is in at.
template <class G>
double goldenPeak(G g, double lo, double hi, double tol, double& at)
{
    const GoldenPeak peak =
        GoldenSectionPeak(g, lo, hi, [tol](double a, double b, int) { return b - a > tol; });
    at = peak.at;
    return peak.value;
}

// The on-axis figures of one surface: the sums, the best-fit paraboloid and the best feed.
struct Focus {
    double a1 = 0, a1Open = 0, a2 = 0;
    double piecesRms = 0;
    double best = 0, used = 0;
    double powerBest = 0, powerUsed = 0, powerDesign = 0, defocusLossDb = 0;
};

Focus focus(const Model& m, std::optional<double> feedAt)
{
    double rms0 = 0, shift0 = 0;
    {
        const OnAxis coarse(m, {});
        coarse.fit(rms0, shift0);
    }
    // The gain over the feed's place peaks within a few wavelengths of path at the rim of
    // the best fit's focus; its width grows with the surface's roughness.
    const double span = (2 * m.lambda + 4 * rms0) / m.defocusSpread;
    const double centre = m.f + shift0;
    double window = std::fabs(shift0) + span;
    if (feedAt) window = std::max(window, std::fabs(*feedAt - m.f));
    window = std::max(window, std::fabs(m.design - m.f));
    window += m.lambda / 4 + span / 8;  // the defocus checks and the golden section's bracket
    const OnAxis on(m, {window, 0});
    Focus r;
    r.a1 = on.a1();
    r.a1Open = on.a1Open();
    r.a2 = on.a2();
    double shift = 0;
    on.fit(r.piecesRms, shift);

    // Eight steps a wave of path at the rim; a shallow dish's span can reach below the
    // vertex, where no feed goes.
    const double lo = std::max(centre - span, m.f / 20), hi = centre + span;
    const int steps = std::min(200, static_cast<int>(std::ceil(4 * (hi - lo) * m.defocusSpread / m.lambda)));
    const double step = (hi - lo) / steps;
    double bestH = centre, bestP = -1;
    for (int i = 0; i <= steps; ++i) {
        const double h = lo + step * i;
        const double p = on.power(h);
        if (p > bestP) {
            bestP = p;
            bestH = h;
        }
    }
    double hGolden = bestH;
    const double pGolden = goldenPeak([&](double h) { return on.power(h); }, bestH - step, bestH + step,
                                      1e-6 * m.lambda, hGolden);
    if (pGolden > bestP) {
        bestP = pGolden;
        bestH = hGolden;
    }
    r.best = bestH;
    r.powerBest = bestP;
    r.used = feedAt ? *feedAt : bestH;
    r.powerUsed = feedAt ? on.power(r.used) : bestP;
    r.powerDesign = on.power(m.design);
    const double down = on.power(r.used - m.lambda / 4), up = on.power(r.used + m.lambda / 4);
    r.defocusLossDb = dB(r.powerUsed / std::min(down, up));
    return r;
}

// One principal plane's field from the half-panel's nodes: the copies' projections t on the
// plane's direction binned, each bin keeping the Taylor moments of exp(-i s (t - centre)).
class PlaneSums {
public:
    PlaneSums(const Model& m, const std::vector<Node>& nodes, const std::vector<Complex>& g, double sMax,
              double phi0)
    {
        // The nodes of a half-panel stand for every panel and its mirror image; a measured
        // surface's cover the disc.
        const int copies = m.whole() ? 1 : m.panels().k;
        R_ = m.R;
        bins_ = std::max(1, static_cast<int>(std::ceil(2 * m.R * sMax)));
        width_ = 2 * R_ / bins_;
        c_.assign(static_cast<std::size_t>(bins_) * kTerms, Complex(0, 0));
        for (int i = 0; i < copies; ++i) {
            const double beta = 2 * kPi * i / copies - phi0, cb = std::cos(beta), sb = std::sin(beta);
            for (int side = m.whole() ? 1 : -1; side <= 1; side += 2) {
                for (std::size_t n = 0; n < nodes.size(); ++n) {
                    if (nodes[n].blocked) continue;
                    const double t = nodes[n].x * cb - side * nodes[n].y * sb;
                    const int bin = std::clamp(static_cast<int>((t + R_) / width_), 0, bins_ - 1);
                    const double d = t - (-R_ + (bin + 0.5) * width_);
                    Complex* c = &c_[static_cast<std::size_t>(bin) * kTerms];
                    Complex p = g[n];
                    for (int j = 0; j < kTerms; ++j) {
                        c[j] += p;
                        p *= d / (j + 1);
                    }
                }
            }
        }
    }
    Complex at(double s) const
    {
        Complex sum(0, 0);
        const Complex x(0, -s);
        for (int b = 0; b < bins_; ++b) {
            const Complex* c = &c_[static_cast<std::size_t>(b) * kTerms];
            Complex p = c[kTerms - 1];
            for (int j = kTerms - 2; j >= 0; --j) p = p * x + c[j];
            const double t = -R_ + (b + 0.5) * width_;
            sum += p * Complex(std::cos(s * t), -std::sin(s * t));
        }
        return sum;
    }

private:
    double R_ = 0, width_ = 0;
    int bins_ = 1;
    std::vector<Complex> c_;
};

// The far field with the feed at height h, in the plane through panel 0's centre (plane 0)
// or through the seam beside it (plane 1), at s = k sin(theta). The nodes resolve the kernel
// up to a reach that doubles as the angles grow.
class FarField {
public:
    FarField(const Model& m, double h, double gainScale)
        : m_(m)
        , h_(h)
        , scale_(gainScale)
    {
    }
    // The power gain (linear, dBi's ratio) at angle sin(theta) = s / k, obliquity included.
    double gain(double s, int plane)
    {
        const Level& l = level(s);
        Complex e;
        if (m_.planar()) {
            e = l.planes[plane].at(s);
        } else {
            double re = 0, im = 0;
            for (std::size_t n = 0; n < l.rho.size(); ++n) {
                const double j0 = besselJ0(s * l.rho[n]);
                re += l.g[n].real() * j0;
                im += l.g[n].imag() * j0;
            }
            e = {re, im};
        }
        const double sn = std::min(1.0, std::fabs(s) / m_.k);
        const double obliquity = (1 + std::sqrt(1 - sn * sn)) / 2;
        return scale_ * std::norm(e) * obliquity * obliquity;
    }

private:
    struct Level {
        std::vector<double> rho;
        std::vector<Complex> g;
        std::vector<PlaneSums> planes;
    };
    const Level& level(double s)
    {
        const double u = std::fabs(s) * m_.R;
        const int index = u <= kLevelReach ? 0 : static_cast<int>(std::ceil(std::log2(u / kLevelReach)));
        auto it = levels_.find(index);
        if (it != levels_.end()) return it->second;
        const double sMax = kLevelReach * std::ldexp(1.0, index) / m_.R;
        std::vector<Node> nodes;
        const double mult = buildNodes(m_, {std::fabs(h_ - m_.f), sMax}, nodes);
        Level l;
        std::vector<Complex> g(nodes.size());
        for (std::size_t n = 0; n < nodes.size(); ++n) {
            const double ph = m_.k * Model::path(nodes[n].rho2, nodes[n].z, h_);
            g[n] = nodes[n].blocked ? Complex(0, 0) : std::polar(nodes[n].w * nodes[n].a, ph);
        }
        if (m_.planar()) {
            l.planes.emplace_back(m_, nodes, g, sMax, 0.0);
            l.planes.emplace_back(m_, nodes, g, sMax, m_.seamAzimuth());
        } else {
            for (std::size_t n = 0; n < nodes.size(); ++n)
                if (!nodes[n].blocked) {
                    l.rho.push_back(nodes[n].x);
                    l.g.push_back(g[n] * mult);
                }
        }
        return levels_.emplace(index, std::move(l)).first->second;
    }

    const Model& m_;
    double h_, scale_;
    std::map<int, Level> levels_;
};

struct Beam {
    std::optional<double> halfAngle;  // radians, from the axis to half the on-axis power
    std::optional<double> sidelobe;  // dB to the on-axis power
};

// One side of a plane (sign +1 or -1 of s): the first fall to half the on-axis power, then
// the first null and the peak after it.
Beam beamOf(FarField& field, const Model& m, int plane, int sign)
{
    Beam beam;
    const double reach = std::min(kLobeReach, m.k * m.R);
    const auto power = [&](double u) { return field.gain(sign * u / m.R, plane); };
    const double p0 = power(0);
    double u = 0, pu = p0;
    while (u < reach) {
        const double next = std::min(reach, u + kLobeStep), pn = power(next);
        if (pn < p0 / 2) {
            double lo = u, hi = next;
            for (int it = 0; it < 60; ++it) {
                const double mid = (lo + hi) / 2;
                (power(mid) < p0 / 2 ? hi : lo) = mid;
            }
            beam.halfAngle = std::asin(std::min(1.0, (lo + hi) / 2 / (m.k * m.R)));
            u = next;
            pu = pn;
            break;
        }
        u = next;
        pu = pn;
    }
    if (!beam.halfAngle) return beam;
    // Down to the null, then up to the sidelobe's peak.
    bool rising = false;
    double prevU = u;
    while (u < reach) {
        const double next = std::min(reach, u + kLobeStep), pn = power(next);
        if (!rising && pn > pu) rising = true;
        if (rising && pn < pu) {
            double at = u;
            const double peak = goldenPeak(power, prevU, next, 1e-7, at);
            beam.sidelobe = dB(std::max(peak, pu) / p0);
            return beam;
        }
        prevU = u;
        u = next;
        pu = pn;
    }
    return beam;
}

template <class T>
std::optional<T> mean(const std::optional<T>& a, const std::optional<T>& b)
{
    if (a && b) return (*a + *b) / 2;
    return std::nullopt;
}

std::optional<double> higher(const std::optional<double>& a, const std::optional<double>& b)
{
    if (a && b) return std::max(*a, *b);
    return a ? a : b;
}

Model smoothTwin(const RadioSettings& s)
{
    RadioSettings smooth = s;
    smooth.surface = Surface::smooth;
    smooth.measured = nullptr;
    return makeModel(smooth);
}

}  // namespace

void CheckRadioSettings(const RadioSettings& s)
{
    require(finite(s.diameter) && s.diameter > 0, "the diameter must be above 0");
    require(finite(s.focalLength) && s.focalLength > 0, "the focal length must be above 0");
    require(s.segments >= 2 && s.segments <= 1000 && s.segments % 2 == 0,
            "the segments must be an even number from 2 to 1000");
    require(s.petals >= 3 && s.petals <= 360, "the petals must be from 3 to 360");
    require(finite(s.frequency) && s.frequency >= 1e6 && s.frequency <= 3e11,
            "the frequency must be from 1 MHz to 300 GHz");
    require(!s.feedQ || (finite(*s.feedQ) && *s.feedQ >= 0 && *s.feedQ <= 10000),
            "the feed's q must be from 0 to 10000");
    require(finite(s.edgeIlluminationDb), "the edge illumination must be finite");
    require(!s.feedAt || (finite(*s.feedAt) && *s.feedAt > 0), "the feed must be above the vertex");
    require(finite(s.blockage) && s.blockage >= 0 && s.blockage < s.diameter,
            "the blockage must be from 0 to less than the diameter");
    require(!s.mesh || (finite(s.mesh->pitch) && s.mesh->pitch > 0), "the mesh's pitch must be above 0");
    require(!s.mesh || (finite(s.mesh->wire) && s.mesh->wire > 0 && s.mesh->wire < s.mesh->pitch),
            "the mesh's wire must be above 0 and thinner than its pitch");
    require(finite(s.surfaceRms) && s.surfaceRms >= 0, "the surface rms must be 0 or more");
    require(s.quadrature >= 1 && s.quadrature <= 8, "the quadrature must be from 1 to 8");
    require((s.surface == Surface::measured) == (s.measured != nullptr),
            "a measured surface comes with its shape, and only with it");
    require(!s.measured || s.measured->radius() * 2 == s.diameter,
            "the diameter of a measured surface is its shape's");
    require(!s.designFocus || (finite(*s.designFocus) && *s.designFocus > 0),
            "the design's focus must be above the vertex");
    if (!s.feedQ) {
        const double theta0 = 2 * std::atan(s.diameter / (4 * s.focalLength));
        feedQFor(s.edgeIlluminationDb, std::cos(theta0));
    }
}

RadioResult Radio(const RadioSettings& s)
{
    CheckRadioSettings(s);
    const Model m = makeModel(s);
    RadioResult r;
    r.wavelength = m.lambda;
    r.fOverD = s.focalLength / s.diameter;
    const double theta0 = 2 * std::atan(m.R / (2 * m.f)), cos0 = std::cos(theta0);
    r.edgeAngleDeg = Degrees(theta0);
    r.feedQ = m.q;
    r.edgeIlluminationDb =
        cos0 > 0 ? 10 * m.q * std::log10(cos0) + 20 * std::log10((1 + cos0) / 2) : -kInfinity;

    const Focus fo = focus(m, s.feedAt);
    const double area = kPi * m.R * m.R;
    const double ruze = ruzeFactor(s.surfaceRms, m.lambda);
    const double x = meshReactance(s, m.lambda);
    r.efficiencySpillover = fo.a2;
    r.efficiencyIllumination = fo.a1 * fo.a1 / (area * fo.a2);
    r.efficiencyBlockage = fo.a1Open * fo.a1Open / (fo.a1 * fo.a1);
    r.efficiencySurface = fo.powerUsed / (fo.a1Open * fo.a1Open) * ruze;
    r.efficiencyMesh = 1 / (1 + 4 * x * x);
    r.efficiency = r.efficiencyIllumination * r.efficiencySpillover * r.efficiencySurface
                   * r.efficiencyBlockage * r.efficiencyMesh;
    const double ideal = area * 4 * kPi / (m.lambda * m.lambda);
    r.gainIdealDbi = dB(ideal);
    r.gainDbi = dB(ideal * r.efficiency);
    r.gainAtDesignFocusDbi = dB(4 * kPi / (m.lambda * m.lambda) * fo.powerDesign * ruze * r.efficiencyMesh);
    if (s.mesh) r.meshLeakDb = dB(4 * x * x / (1 + 4 * x * x));

    // The true paraboloid has no phase error with the feed at its focus: only the amplitude
    // counts, and a smooth dish is its own twin.
    double smoothOpen = fo.a1Open;
    if (s.surface != Surface::smooth) {
        const Model twin = smoothTwin(s);
        smoothOpen = OnAxis(twin, {}).a1Open();
    }
    r.gainSmoothDbi = dB(4 * kPi / (m.lambda * m.lambda) * smoothOpen * smoothOpen * r.efficiencyMesh);

    r.piecesRms = fo.piecesRms;
    r.surfaceRms = std::hypot(fo.piecesRms, s.surfaceRms);
    r.ruzeLossDb = -dB(ruzeFactor(r.surfaceRms, m.lambda));
    r.bestFeedAt = fo.best;
    r.feedAt = fo.used;
    r.surfaceLossDb = -dB(r.efficiencySurface);
    r.defocusLossQuarterWaveDb = fo.defocusLossDb;

    FarField field(m, fo.used, 4 * kPi / (m.lambda * m.lambda) * ruze * r.efficiencyMesh);
    const int planes = m.planar() ? 2 : 1;
    std::optional<double> hpbw[2], lobe[2];
    for (int p = 0; p < planes; ++p) {
        const Beam plus = beamOf(field, m, p, 1);
        const Beam minus = m.planar() ? beamOf(field, m, p, -1) : plus;
        if (plus.halfAngle && minus.halfAngle) hpbw[p] = Degrees(*plus.halfAngle + *minus.halfAngle);
        lobe[p] = higher(plus.sidelobe, minus.sidelobe);
    }
    if (planes == 1) {
        hpbw[1] = hpbw[0];
        lobe[1] = lobe[0];
    }
    r.hpbwDegCentre = hpbw[0];
    r.hpbwDegSeam = hpbw[1];
    r.firstSidelobeDbCentre = lobe[0];
    r.firstSidelobeDbSeam = lobe[1];
    r.hpbwDeg = mean(hpbw[0], hpbw[1]);
    r.firstSidelobeDb = higher(lobe[0], lobe[1]);
    return r;
}

RadioPattern ComputeRadioPattern(const RadioSettings& s, const std::vector<double>& anglesDeg,
                                 const TraceControl& control)
{
    CheckRadioSettings(s);
    for (double a : anglesDeg)
        require(finite(a) && a >= -90 && a <= 90, "the pattern's angles must be from -90 to 90 degrees");
    const Model m = makeModel(s);
    const Focus fo = focus(m, s.feedAt);
    const double x = meshReactance(s, m.lambda);
    const double scale =
        4 * kPi / (m.lambda * m.lambda) * ruzeFactor(s.surfaceRms, m.lambda) / (1 + 4 * x * x);
    FarField field(m, fo.used, scale);
    const Model twin = smoothTwin(s);
    FarField smooth(twin, twin.f, 4 * kPi / (m.lambda * m.lambda) / (1 + 4 * x * x));
    RadioPattern out;
    out.feedAt = fo.used;
    for (double a : anglesDeg) {
        if (control.cancel && control.cancel->load()) break;
        const double sv = m.k * std::sin(Radians(a));
        out.angleDeg.push_back(a);
        out.gainDbi.push_back(dB(field.gain(sv, 0)));
        out.gainDbiSeam.push_back(m.planar() ? dB(field.gain(sv, 1)) : out.gainDbi.back());
        out.smoothDbi.push_back(dB(smooth.gain(sv, 0)));
    }
    return out;
}

namespace {

// The smallest count on lo, lo + step, ... hi whose loss is at most lossDb, assuming the
// loss falls as the count grows. The coarsest counts are the slowest to integrate, so the
// search starts where a probe's loss, falling as the count^-4 (the pieces' sag goes as
// count^-2), puts the answer, gallops from there to a bracket and bisects it.
template <class Loss>
RadioSearchResult searchLoss(int lo, int hi, int step, int probe, double lossDb, const TraceControl& control,
                             Loss loss)
{
    require(finite(lossDb) && lossDb >= 0, "the surface loss must be 0 dB or more");
    RadioSearchResult res;
    std::map<int, double> seen;
    const auto lossAt = [&](int v) {
        auto it = seen.find(v);
        if (it == seen.end()) {
            if (control.cancel && control.cancel->load()) {
                res.cancelled = true;
                return kInfinity;
            }
            ++res.evaluations;
            it = seen.emplace(v, loss(v)).first;
        }
        return it->second;
    };
    const auto snap = [&](double v) {
        const int n = static_cast<int>(std::lround((std::clamp(v, double(lo), double(hi)) - lo) / step));
        return lo + n * step;
    };
    const double probeLoss = lossAt(probe);
    if (res.cancelled) return res;
    int v = probeLoss > 0 && std::isfinite(probeLoss)
                ? snap(probe * std::pow(probeLoss / std::max(lossDb, 1e-9), 0.25))
            : probeLoss > 0 ? probe
                            : lo;
    int passing, failing;
    if (lossAt(v) <= lossDb) {
        passing = v;
        failing = lo - step;
        for (int d = step; passing > lo; d *= 2) {
            const int w = std::max(lo, passing - d);
            if (lossAt(w) <= lossDb) {
                passing = w;
            } else {
                failing = w;
                break;
            }
            if (res.cancelled) return res;
        }
    } else {
        failing = v;
        passing = hi + step;
        for (int d = step; failing < hi; d *= 2) {
            const int w = std::min(hi, failing + d);
            if (lossAt(w) <= lossDb) {
                passing = w;
                break;
            }
            if (res.cancelled) return res;
            failing = w;
        }
        if (passing > hi) return res;  // not reachable
    }
    if (res.cancelled) return res;
    while (passing - failing > step) {
        const int mid = failing + (passing - failing) / (2 * step) * step;
        const double l = lossAt(mid);
        if (res.cancelled) return res;
        (l <= lossDb ? passing : failing) = mid;
    }
    res.found = true;
    res.value = passing;
    res.surfaceLossDb = seen[passing];
    return res;
}

double surfaceLossOf(const RadioSettings& s)
{
    try {
        const Model m = makeModel(s);
        const Focus fo = focus(m, s.feedAt);
        return -dB(fo.powerUsed / (fo.a1Open * fo.a1Open) * ruzeFactor(s.surfaceRms, m.lambda));
    } catch (const TooRough&) {
        return kInfinity;  // out by hundreds of wavelengths: no count this coarse passes
    }
}

// The search over one count of the base (the facets keep theirs, any other surface becomes
// the one the count is of).
RadioSearchResult countSearch(double lossDb, const RadioSettings& base, const TraceControl& control,
                              int RadioSettings::*count, Surface own, int lo, int hi, int step, int probe)
{
    CheckRadioSettings(base);
    return searchLoss(lo, hi, step, probe, lossDb, control, [&](int value) {
        RadioSettings s = base;
        if (s.surface != Surface::facets) s.surface = own;
        s.*count = value;
        return surfaceLossOf(s);
    });
}

}  // namespace

RadioSearchResult SegmentsForLoss(double lossDb, const RadioSettings& base, const TraceControl& control)
{
    return countSearch(lossDb, base, control, &RadioSettings::segments, Surface::rings, 2, 1000, 2, 32);
}

RadioSearchResult PetalsForLoss(double lossDb, const RadioSettings& base, const TraceControl& control)
{
    return countSearch(lossDb, base, control, &RadioSettings::petals, Surface::petals, 3, 360, 1, 24);
}

}  // namespace orvanta::optics
