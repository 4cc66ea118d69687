#pragma once

// The built surfaces and the receivers as plain structs for the tracing loop, which is a
// template over both so that nothing is dispatched per ray.
//
// Every built surface is the graph of a convex function F(x, y) (the paraboloid; the
// maximum of its cones, panels or facet planes), so along a ray that starts above it the
// height above the surface is concave: the first point where the ray meets a piece inside
// that piece's own cell is where it leaves the bowl, and each piece taken on its own is
// left no earlier than the bowl. The searches below start from a guessed piece, step to
// the neighbour the miss points to and fall back to trying every piece.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "base/Angles.h"
#include "optics/Random.h"

namespace orvanta::optics::detail {

// The searches are called once or twice per ray: inlined into the tracing loop, their
// arithmetic overlaps the sampling of the next ray.
#if defined(__GNUC__)
#define ORVANTA_OPTICS_HOT __attribute__((always_inline))
#else
#define ORVANTA_OPTICS_HOT
#endif

inline constexpr double kInf = std::numeric_limits<double>::infinity();

struct V3 {
    double x, y, z;
};

inline double dot(const V3& a, const V3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline V3 at(const V3& p, const V3& d, double t)
{
    return {p.x + t * d.x, p.y + t * d.y, p.z + t * d.z};
}

// Real roots of a t^2 + b t + c = 0 in ascending order; returns how many.
inline int quadraticRoots(double a, double b, double c, double& t0, double& t1)
{
    if (a == 0) {
        if (b == 0) return 0;
        t0 = t1 = -c / b;
        return 1;
    }
    const double disc = b * b - 4 * a * c;
    if (disc < 0) return 0;
    const double q = -0.5 * (b + std::copysign(std::sqrt(disc), b));
    double r0 = q / a;
    double r1 = q != 0 ? c / q : r0;
    if (r0 > r1) std::swap(r0, r1);
    t0 = r0;
    t1 = r1;
    return 2;
}

// Smallest root above tmin, or infinity.
inline double firstRootAbove(double a, double b, double c, double tmin)
{
    double t0, t1;
    const int n = quadraticRoots(a, b, c, t0, t1);
    if (n == 0) return kInf;
    if (t0 > tmin) return t0;
    if (n == 2 && t1 > tmin) return t1;
    return kInf;
}

// Where a ray from inside the paraboloid's bowl leaves it.
inline double paraboloidExit(double f4, const V3& p, const V3& d, double tmin)
{
    const double a = d.x * d.x + d.y * d.y;
    const double b = 2 * (p.x * d.x + p.y * d.y) - f4 * d.z;
    const double c = p.x * p.x + p.y * p.y - f4 * p.z;
    return firstRootAbove(a, b, c, tmin);
}

struct Contact {
    double t;
    V3 q;
    int i, j;  // panel and band of the piece met
};

// A regular k-gon plan cut in k triangles from the axis, panel i centred on azimuth
// 2 pi i / k; shared by petals and facets.
struct Panels {
    int k = 0;
    double R = 0, c = 0, tau = 0, rim = 0;  // rim = c R, the rim's distance along u
    std::vector<double> cs, sn;  // panel centre directions
    std::vector<double> vx, vy;  // rim corners, corner i at azimuth (2i - 1) pi / k

    void init(int count, double radius)
    {
        k = count;
        R = radius;
        c = std::cos(kPi / k);
        tau = std::tan(kPi / k);
        rim = c * R;
        cs.resize(k);
        sn.resize(k);
        vx.resize(k + 1);
        vy.resize(k + 1);
        for (int i = 0; i < k; ++i) {
            cs[i] = std::cos(2 * kPi * i / k);
            sn[i] = std::sin(2 * kPi * i / k);
        }
        for (int i = 0; i <= k; ++i) {
            vx[i] = R * std::cos((2 * i - 1) * kPi / k);
            vy[i] = R * std::sin((2 * i - 1) * kPi / k);
        }
    }
    int next(int i) const { return i + 1 == k ? 0 : i + 1; }
    int prev(int i) const { return i == 0 ? k - 1 : i - 1; }
    int panelOf(double x, double y) const
    {
        double a = std::atan2(y, x) / (2 * kPi / k);
        int i = static_cast<int>(std::lround(a));
        i %= k;
        return i < 0 ? i + k : i;
    }
    double u(int i, const V3& q) const { return q.x * cs[i] + q.y * sn[i]; }
    double v(int i, const V3& q) const { return -q.x * sn[i] + q.y * cs[i]; }
    // Uniform over the plan; returns the panel.
    int sample(BlockStream& rng, double& x, double& y) const
    {
        int i = static_cast<int>(rng.uniform() * k);
        if (i >= k) i = k - 1;
        double a, b;
        rng.uniformPair(a, b);
        if (a + b > 1) {
            a = 1 - a;
            b = 1 - b;
        }
        x = a * vx[i] + b * vx[i + 1];
        y = a * vy[i] + b * vy[i + 1];
        return i;
    }
    bool contains(double x, double y) const
    {
        const double r2 = x * x + y * y;
        if (r2 <= rim * rim) return true;
        if (r2 > R * R) return false;
        const int i = panelOf(x, y);
        return x * cs[i] + y * sn[i] <= rim;
    }
};

struct SmoothSurface {
    double f4 = 1, inv2f = 1, R = 1, zTop = 0;
    bool square = false;
    // A square cut's rim dips to R^2 / 4f midway along each side, below the corners' zTop
    // where rays start: a tilted ray starting up to this far outside the square can still
    // come down onto the dish.
    double marginX = 0, marginY = 0;

    int samplePlan(BlockStream& rng, double& x, double& y) const
    {
        if (square) {
            x = (R + marginX) * rng.symmetric();
            y = (R + marginY) * rng.symmetric();
            return 0;
        }
        double a, b;
        do {
            rng.symmetricPair(a, b);
        } while (a * a + b * b > 1);
        x = R * a;
        y = R * b;
        return 0;
    }
    bool contains(double x, double y) const
    {
        return square ? std::fabs(x) <= R && std::fabs(y) <= R : x * x + y * y <= R * R;
    }
    bool exit(const V3& p, const V3& d, int, double tmin, Contact& c) const
    {
        // From inside (c <= 0) the roots have opposite signs, or one is 0 on the surface:
        // the root wanted is the one of sign opposite to b's, found with one division.
        const double qa = d.x * d.x + d.y * d.y;
        const double qb = 2 * (p.x * d.x + p.y * d.y) - f4 * d.z;
        const double qc = p.x * p.x + p.y * p.y - f4 * p.z;
        const double disc = qb * qb - 4 * qa * qc;
        if (disc < 0) return false;
        const double q = -0.5 * (qb + std::copysign(std::sqrt(disc), qb));
        c.t = qb >= 0 ? (q != 0 ? qc / q : kInf) : q / qa;
        if (!(c.t > tmin) || c.t == kInf) return false;
        if (square && qc > 0 && qb < 0) {
            // From beyond a square's corner the ray first enters the bowl from below: the
            // dish's back stops it where that is within the square.
            const double t0 = qc / q;
            if (t0 > tmin && contains(p.x + t0 * d.x, p.y + t0 * d.y)) return false;
        }
        c.q = at(p, d, c.t);
        c.i = c.j = 0;
        return true;
    }
    bool onDish(const Contact& c) const { return contains(c.q.x, c.q.y); }
    V3 normal(const Contact& c) const { return {-c.q.x * inv2f, -c.q.y * inv2f, 1}; }
};

struct RingsSurface {
    double f4 = 1, R = 1, dr = 1, zTop = 0, eps = 0;
    int n = 1;
    std::vector<double> a, s, s2, edge2;  // cone j: z = a_j + s_j r

    void init(double f, double radius, int bands)
    {
        f4 = 4 * f;
        R = radius;
        n = bands;
        dr = R / n;
        zTop = R * R / f4;
        eps = 1e-12 * R * R;
        a.resize(n);
        s.resize(n);
        s2.resize(n);
        edge2.resize(n + 1);
        for (int j = 0; j <= n; ++j) edge2[j] = (j * dr) * (j * dr);
        edge2[n] = R * R;
        for (int j = 0; j < n; ++j) {
            const double r0 = j * dr, r1 = j + 1 == n ? R : (j + 1) * dr;
            s[j] = (r0 + r1) / f4;
            a[j] = -r0 * r1 / f4;
            s2[j] = s[j] * s[j];
        }
    }
    int samplePlan(BlockStream& rng, double& x, double& y) const
    {
        double u, w, r2;
        do {
            rng.symmetricPair(u, w);
            r2 = u * u + w * w;
        } while (r2 > 1);
        x = R * u;
        y = R * w;
        return bandOf(r2 * R * R);
    }
    int bandOf(double r2) const
    {
        const int j = static_cast<int>(std::sqrt(r2) / dr);
        return j < 0 ? 0 : (j >= n ? n - 1 : j);
    }
    bool contains(double x, double y) const { return x * x + y * y <= R * R; }
    // First point above tmin on the upper nappe of cone j; its r^2 in r2.
    ORVANTA_OPTICS_HOT double coneExit(int j, const V3& p, const V3& d, double tmin, double& r2) const
    {
        const double w = p.z - a[j];
        const double A = d.z * d.z - s2[j] * (d.x * d.x + d.y * d.y);
        const double B = 2 * (w * d.z - s2[j] * (p.x * d.x + p.y * d.y));
        const double C = w * w - s2[j] * (p.x * p.x + p.y * p.y);
        double t0, t1;
        const int m = quadraticRoots(A, B, C, t0, t1);
        for (int k = 0; k < m; ++k) {
            const double t = k == 0 ? t0 : t1;
            if (t > tmin && w + t * d.z >= 0) {
                const V3 q = at(p, d, t);
                r2 = q.x * q.x + q.y * q.y;
                return t;
            }
        }
        return kInf;
    }
    bool inBand(int j, double r2) const
    {
        return (j == 0 || r2 >= edge2[j] - eps) && (j == n - 1 || r2 <= edge2[j + 1] + eps);
    }
    ORVANTA_OPTICS_HOT bool exit(const V3& p, const V3& d, int guess, double tmin, Contact& c) const
    {
        int j = guess;
        if (j < 0) {
            const double t = paraboloidExit(f4, p, d, tmin);
            if (t == kInf)
                j = n - 1;
            else {
                const V3 q = at(p, d, t);
                j = bandOf(q.x * q.x + q.y * q.y);
            }
        }
        for (int step = 0; step < 8; ++step) {
            double r2 = 0;
            const double t = coneExit(j, p, d, tmin, r2);
            if (t == kInf) break;
            if (j > 0 && r2 < edge2[j] - eps)
                --j;
            else if (j < n - 1 && r2 > edge2[j + 1] + eps)
                ++j;
            else
                return finish(p, d, t, j, c);
        }
        double best = kInf;
        int bestJ = -1;
        for (int i = 0; i < n; ++i) {
            double r2 = 0;
            const double t = coneExit(i, p, d, tmin, r2);
            if (t < best && inBand(i, r2)) {
                best = t;
                bestJ = i;
            }
        }
        return bestJ >= 0 && finish(p, d, best, bestJ, c);
    }
    bool finish(const V3& p, const V3& d, double t, int j, Contact& c) const
    {
        c.t = t;
        c.q = at(p, d, t);
        c.i = 0;
        c.j = j;
        return true;
    }
    bool onDish(const Contact& c) const { return contains(c.q.x, c.q.y); }
    V3 normal(const Contact& c) const
    {
        const double r = std::sqrt(c.q.x * c.q.x + c.q.y * c.q.y);
        if (r == 0) return {0, 0, 1};
        const double g = s[c.j] / r;
        return {-c.q.x * g, -c.q.y * g, 1};
    }
};

struct PetalsSurface {
    Panels pan;
    double f4 = 1, kappa = 1, zTop = 0, eps = 0;

    void init(double f, double radius, int k)
    {
        pan.init(k, radius);
        f4 = 4 * f;
        kappa = 1 / (f4 * pan.c * pan.c);
        zTop = radius * radius / f4;
        eps = 1e-12 * radius;
    }
    int samplePlan(BlockStream& rng, double& x, double& y) const { return pan.sample(rng, x, y); }
    bool contains(double x, double y) const { return pan.contains(x, y); }
    ORVANTA_OPTICS_HOT double cylinderRoot(int i, const V3& p, const V3& d, double tmin, bool& inWedge,
                                           int& side) const
    {
        const double u0 = pan.u(i, p), du = pan.u(i, d);
        const double A = kappa * du * du;
        const double B = 2 * kappa * u0 * du - d.z;
        const double C = kappa * u0 * u0 - p.z;
        double t0, t1;
        const int m = quadraticRoots(A, B, C, t0, t1);
        side = 0;
        inWedge = false;
        double first = kInf;
        for (int k = 0; k < m; ++k) {
            const double t = k == 0 ? t0 : t1;
            if (t <= tmin) continue;
            const V3 q = at(p, d, t);
            const double u = pan.u(i, q), v = pan.v(i, q);
            const double lim = u * pan.tau + eps;
            if (std::fabs(v) <= lim && u >= -eps) {
                inWedge = true;
                return t;
            }
            if (first == kInf) {
                first = t;
                side = v > 0 ? 1 : -1;
            }
        }
        return first;
    }
    ORVANTA_OPTICS_HOT bool exit(const V3& p, const V3& d, int guess, double tmin, Contact& c) const
    {
        int i = guess;
        if (i < 0) {
            const double t = paraboloidExit(f4, p, d, tmin);
            const V3 q = t == kInf ? p : at(p, d, t);
            i = pan.panelOf(q.x, q.y);
        }
        for (int step = 0; step < 6; ++step) {
            bool ok;
            int side;
            const double t = cylinderRoot(i, p, d, tmin, ok, side);
            if (ok) return finish(p, d, t, i, c);
            if (t == kInf) break;
            i = side > 0 ? pan.next(i) : pan.prev(i);
        }
        double best = kInf;
        int bestI = -1;
        for (int k = 0; k < pan.k; ++k) {
            bool ok;
            int side;
            const double t = cylinderRoot(k, p, d, tmin, ok, side);
            if (ok && t < best) {
                best = t;
                bestI = k;
            }
        }
        return bestI >= 0 && finish(p, d, best, bestI, c);
    }
    bool finish(const V3& p, const V3& d, double t, int i, Contact& c) const
    {
        c.t = t;
        c.q = at(p, d, t);
        c.i = i;
        c.j = 0;
        return true;
    }
    bool onDish(const Contact& c) const { return pan.u(c.i, c.q) <= pan.rim; }
    V3 normal(const Contact& c) const
    {
        const double g = 2 * kappa * pan.u(c.i, c.q);
        return {-g * pan.cs[c.i], -g * pan.sn[c.i], 1};
    }
};

struct FacetsSurface {
    Panels pan;
    double f4 = 1, zTop = 0, eps = 0, du = 1;  // du: band width along u
    int n = 1;
    std::vector<double> A, m, uEdge;  // plane (i, j): z = A_j + m_j u_i

    void init(double f, double radius, int k, int bands)
    {
        pan.init(k, radius);
        f4 = 4 * f;
        n = bands;
        zTop = radius * radius / f4;
        eps = 1e-12 * radius;
        const double dr = radius / n;
        du = pan.c * dr;
        A.resize(n);
        m.resize(n);
        uEdge.resize(n + 1);
        for (int j = 0; j <= n; ++j) uEdge[j] = pan.c * (j == n ? radius : j * dr);
        for (int j = 0; j < n; ++j) {
            const double r0 = j * dr, r1 = j + 1 == n ? radius : (j + 1) * dr;
            m[j] = (r0 + r1) / (f4 * pan.c);
            A[j] = r0 * r0 / f4 - m[j] * pan.c * r0;
        }
    }
    int bandOf(double u) const
    {
        const int j = static_cast<int>(u / du);
        return j < 0 ? 0 : (j >= n ? n - 1 : j);
    }
    int samplePlan(BlockStream& rng, double& x, double& y) const
    {
        const int i = pan.sample(rng, x, y);
        return i * n + bandOf(x * pan.cs[i] + y * pan.sn[i]);
    }
    bool contains(double x, double y) const { return pan.contains(x, y); }
    ORVANTA_OPTICS_HOT double planeRoot(int i, int j, const V3& p, const V3& d, double tmin) const
    {
        const double den = d.z - m[j] * pan.u(i, d);
        if (den >= 0) return kInf;
        const double t = (A[j] + m[j] * pan.u(i, p) - p.z) / den;
        return t > tmin ? t : kInf;
    }
    // 0 when q lies in cell (i, j); otherwise the direction to step.
    int miss(int i, int j, const V3& q, int& di, int& dj) const
    {
        const double u = pan.u(i, q), v = pan.v(i, q);
        di = dj = 0;
        const double lim = u * pan.tau + eps;
        if (v > lim)
            di = 1;
        else if (v < -lim)
            di = -1;
        else if (j > 0 && u < uEdge[j] - eps)
            dj = -1;
        else if (j < n - 1 && u > uEdge[j + 1] + eps)
            dj = 1;
        return di != 0 || dj != 0;
    }
    ORVANTA_OPTICS_HOT bool exit(const V3& p, const V3& d, int guess, double tmin, Contact& c) const
    {
        int i, j;
        if (guess >= 0) {
            i = guess / n;
            j = guess % n;
        } else {
            const double t = paraboloidExit(f4, p, d, tmin);
            const V3 q = t == kInf ? p : at(p, d, t);
            i = pan.panelOf(q.x, q.y);
            j = bandOf(pan.u(i, q));
        }
        for (int step = 0; step < 8; ++step) {
            const double t = planeRoot(i, j, p, d, tmin);
            if (t == kInf) break;
            const V3 q = at(p, d, t);
            int di, dj;
            if (!miss(i, j, q, di, dj)) return finish(q, t, i, j, c);
            if (di != 0) {
                i = di > 0 ? pan.next(i) : pan.prev(i);
                j = bandOf(pan.u(i, q));
            } else {
                j += dj;
            }
        }
        double best = kInf;
        int bi = -1, bj = -1;
        for (int ii = 0; ii < pan.k; ++ii) {
            for (int jj = 0; jj < n; ++jj) {
                const double t = planeRoot(ii, jj, p, d, tmin);
                if (t >= best) continue;
                int di, dj;
                if (!miss(ii, jj, at(p, d, t), di, dj)) {
                    best = t;
                    bi = ii;
                    bj = jj;
                }
            }
        }
        return bi >= 0 && finish(at(p, d, best), best, bi, bj, c);
    }
    bool finish(const V3& q, double t, int i, int j, Contact& c) const
    {
        c.t = t;
        c.q = q;
        c.i = i;
        c.j = j;
        return true;
    }
    bool onDish(const Contact& c) const { return pan.u(c.i, c.q) <= pan.rim; }
    V3 normal(const Contact& c) const { return {-m[c.j] * pan.cs[c.i], -m[c.j] * pan.sn[c.i], 1}; }
};

// Every normal() is the upward normal (-dF/dx, -dF/dy, 1), not of unit length.

// The reflected ray's crossing of the receiver plane z = h, when it rises through it.
struct Crossing {
    bool rises;
    double t, x, y;
};

// Receivers. hit() is the first contact of a reflected ray (facing the dish only, for the
// flat ones); blocks() whether the whole incoming line before tmax passes through it.
// size2() is the square of half the size of the smallest receiver of the same kind, centre
// (and for a pot height) that the reflected ray reaches before tAgain, where it would meet
// the dish again; infinity when none does. A receiver of size W is hit exactly when
// 4 size2 <= W^2.

// The part of the receiver a ray meets: a flat receiver or a ball has one face.
enum Face : int { kBottom = 0, kSide = 1, kLid = 2 };

struct DiscReceiver {
    double h = 0, rho2 = 0;
    bool square = false;
    double half = 0;

    bool inside(double x, double y) const
    {
        return square ? std::fabs(x) <= half && std::fabs(y) <= half : x * x + y * y <= rho2;
    }
    double hit(const V3&, const V3&, double tmin, const Crossing& x, int& face) const
    {
        face = kBottom;
        return x.rises && x.t > tmin && inside(x.x, x.y) ? x.t : kInf;
    }
    double size2(const V3&, const V3&, double tmin, const Crossing& x, double tAgain) const
    {
        if (!(x.rises && x.t > tmin && x.t <= tAgain)) return kInf;
        if (!square) return x.x * x.x + x.y * x.y;
        const double m = std::max(std::fabs(x.x), std::fabs(x.y));
        return m * m;
    }
    bool blocks(const V3& p, const V3& d, double tmax) const
    {
        if (d.z == 0) return false;
        const double t = (h - p.z) / d.z;
        return t < tmax && inside(p.x + t * d.x, p.y + t * d.y);
    }
};

struct BallReceiver {
    double h = 0, rho = 0, rho2 = 0;

    double hit(const V3& p, const V3& d, double tmin, const Crossing&, int& face) const
    {
        face = kBottom;
        const double oz = p.z - h;
        const double b = 2 * (p.x * d.x + p.y * d.y + oz * d.z);
        const double c = p.x * p.x + p.y * p.y + oz * oz - rho2;
        return firstRootAbove(1.0, b, c, tmin);
    }
    bool blocks(const V3& p, const V3& d, double tmax) const
    {
        const double oz = p.z - h;
        const double b = 2 * (p.x * d.x + p.y * d.y + oz * d.z);
        const double c = p.x * p.x + p.y * p.y + oz * oz - rho2;
        double t0, t1;
        return quadraticRoots(1.0, b, c, t0, t1) > 0 && t0 < tmax;
    }
    // Closest approach to the centre before tAgain, squared (d of unit length).
    double size2(const V3& p, const V3& d, double, const Crossing&, double tAgain) const
    {
        const double ox = -p.x, oy = -p.y, oz = h - p.z;
        const double t = std::max(0.0, std::min(tAgain, ox * d.x + oy * d.y + oz * d.z));
        const double ex = ox - t * d.x, ey = oy - t * d.y, ez = oz - t * d.z;
        return ex * ex + ey * ey + ez * ez;
    }
};

struct PotReceiver {
    double z0 = 0, z1 = 0, rho2 = 0;

    // The lid counts: light on it heats the pot as well.
    double hit(const V3& p, const V3& d, double tmin, const Crossing&, int& face) const
    {
        double best = kInf;
        face = kBottom;
        if (d.z > 0 && p.z < z0) {
            const double t = (z0 - p.z) / d.z;
            const double x = p.x + t * d.x, y = p.y + t * d.y;
            if (t > tmin && x * x + y * y <= rho2) best = t;
        } else if (d.z < 0 && p.z > z1) {
            const double t = (z1 - p.z) / d.z;
            const double x = p.x + t * d.x, y = p.y + t * d.y;
            if (t > tmin && x * x + y * y <= rho2) {
                best = t;
                face = kLid;
            }
        }
        const double a = d.x * d.x + d.y * d.y;
        const double c = p.x * p.x + p.y * p.y - rho2;
        if (a > 0 && c > 0) {
            double t0, t1;
            if (quadraticRoots(a, 2 * (p.x * d.x + p.y * d.y), c, t0, t1) > 0 && t0 > tmin && t0 < best) {
                const double z = p.z + t0 * d.z;
                if (z >= z0 && z <= z1) {
                    best = t0;
                    face = kSide;
                }
            }
        }
        return best;
    }
    // Closest approach to the axis within the height band before tAgain, squared.
    double size2(const V3& p, const V3& d, double, const Crossing&, double tAgain) const
    {
        double lo = 0, hi = tAgain;
        if (d.z != 0) {
            const double ta = (z0 - p.z) / d.z, tb = (z1 - p.z) / d.z;
            lo = std::max(lo, std::min(ta, tb));
            hi = std::min(hi, std::max(ta, tb));
        } else if (p.z < z0 || p.z > z1) {
            return kInf;
        }
        if (!(lo <= hi)) return kInf;
        const double a = d.x * d.x + d.y * d.y;
        const double t = a > 0 ? std::clamp(-(p.x * d.x + p.y * d.y) / a, lo, hi) : lo;
        const double x = p.x + t * d.x, y = p.y + t * d.y;
        return x * x + y * y;
    }
    bool blocks(const V3& p, const V3& d, double tmax) const
    {
        // The line's stretch inside the slab, then inside the infinite cylinder.
        double lo = -kInf, hi = kInf;
        if (d.z != 0) {
            const double ta = (z0 - p.z) / d.z, tb = (z1 - p.z) / d.z;
            lo = std::min(ta, tb);
            hi = std::max(ta, tb);
        } else if (p.z < z0 || p.z > z1) {
            return false;
        }
        const double a = d.x * d.x + d.y * d.y;
        const double c = p.x * p.x + p.y * p.y - rho2;
        if (a == 0) {
            if (c > 0) return false;
        } else {
            double t0, t1;
            if (quadraticRoots(a, 2 * (p.x * d.x + p.y * d.y), c, t0, t1) < 2) return false;
            lo = std::max(lo, t0);
            hi = std::min(hi, t1);
        }
        return lo <= hi && lo < tmax;
    }
};

}  // namespace orvanta::optics::detail
