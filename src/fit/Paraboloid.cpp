#include "fit/Paraboloid.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "base/Angles.h"

namespace orvanta::fit {

namespace {

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<Vec3, 3>;

constexpr std::size_t kMinProfilePoints = 4;
constexpr std::size_t kMinCloudPoints = 7;
// Below this the scaled curvature is rounding, not shape.
constexpr double kFlat = 1e-9;
// Vertical residuals this small against the points' extent are rounding: they make no
// outliers of exact data.
constexpr double kRoundingSigma = 1e-9;
// Rounds of flagging outliers and fitting without them before the set is taken as it is.
constexpr int kOutlierRounds = 5;

// The normal equations of a linear least-squares problem of N unknowns (lower triangle).
template <std::size_t N>
struct Normal {
    double a[N][N] {};
    double b[N] {};

    void add(const double (&row)[N], double y)
    {
        for (std::size_t i = 0; i < N; ++i) {
            b[i] += row[i] * y;
            for (std::size_t j = 0; j <= i; ++j) a[i][j] += row[i] * row[j];
        }
    }
};

// Factors a symmetric positive definite matrix (its lower triangle); ok is false when a
// pivot falls to rounding, that is when the unknowns are not all determined.
template <std::size_t N>
struct Cholesky {
    double l[N][N] {};
    bool ok = false;

    explicit Cholesky(const double (&a)[N][N])
    {
        for (std::size_t j = 0; j < N; ++j) {
            double d = a[j][j];
            for (std::size_t k = 0; k < j; ++k) d -= l[j][k] * l[j][k];
            if (!(d > 1e-12 * a[j][j])) return;
            l[j][j] = std::sqrt(d);
            for (std::size_t i = j + 1; i < N; ++i) {
                double s = a[i][j];
                for (std::size_t k = 0; k < j; ++k) s -= l[i][k] * l[j][k];
                l[i][j] = s / l[j][j];
            }
        }
        ok = true;
    }

    std::array<double, N> solve(const double (&b)[N]) const
    {
        std::array<double, N> x {};
        for (std::size_t i = 0; i < N; ++i) {
            double s = b[i];
            for (std::size_t k = 0; k < i; ++k) s -= l[i][k] * x[k];
            x[i] = s / l[i][i];
        }
        for (std::size_t i = N; i-- > 0;) {
            double s = x[i];
            for (std::size_t k = i + 1; k < N; ++k) s -= l[k][i] * x[k];
            x[i] = s / l[i][i];
        }
        return x;
    }

    // The inverse matrix, the unscaled covariance of the unknowns.
    std::array<std::array<double, N>, N> inverse() const
    {
        std::array<std::array<double, N>, N> inv {};
        for (std::size_t j = 0; j < N; ++j) {
            double e[N] {};
            e[j] = 1;
            const std::array<double, N> x = solve(e);
            for (std::size_t i = 0; i < N; ++i) inv[i][j] = x[i];
        }
        return inv;
    }
};

template <std::size_t N>
struct LinearFit {
    bool ok = false;
    std::array<double, N> beta {};
    std::array<std::array<double, N>, N> covariance {};  // unscaled: times the residual variance
    double ssr = 0;
};

// Least squares over the points of y = beta . row, where rowOf(p, row) fills the row and
// returns y. One step of refinement against the residuals wins back what forming the
// normal equations loses.
template <std::size_t N, class RowOf>
LinearFit<N> fitLinear(const std::vector<MeasuredPoint>& pts, RowOf rowOf)
{
    LinearFit<N> fit;
    Normal<N> ne;
    double row[N];
    for (const MeasuredPoint& p : pts) {
        const double y = rowOf(p, row);
        ne.add(row, y);
    }
    const Cholesky<N> ch(ne.a);
    if (!ch.ok) return fit;
    fit.beta = ch.solve(ne.b);
    double g[N] {};
    double ssr = 0;
    for (const MeasuredPoint& p : pts) {
        const double y = rowOf(p, row);
        double r = y;
        for (std::size_t i = 0; i < N; ++i) r -= row[i] * fit.beta[i];
        for (std::size_t i = 0; i < N; ++i) g[i] += row[i] * r;
        ssr += r * r;
    }
    const std::array<double, N> delta = ch.solve(g);
    for (std::size_t i = 0; i < N; ++i) fit.beta[i] += delta[i];
    fit.ssr = ssr;
    fit.covariance = ch.inverse();
    fit.ok = true;
    return fit;
}

// The points seen from their centre, in units of their extent, so that every fit works
// on numbers near 1 whatever the unit and wherever the origin.
struct Frame {
    Vec3 centre {};
    double scale = 1;
};

enum class Shape { Cloud, ProfileCentred, ProfileAcross };

Frame frameOf(const std::vector<MeasuredPoint>& pts, Shape shape, const std::string& where)
{
    Frame f;
    double sx = 0;
    double sy = 0;
    double sz = 0;
    for (const MeasuredPoint& p : pts) {
        sx += p.x;
        sy += p.y;
        sz += p.z;
    }
    const double n = static_cast<double>(pts.size());
    f.centre = {shape == Shape::ProfileCentred ? 0.0 : sx / n, sy / n, sz / n};
    double extent = 0;
    for (const MeasuredPoint& p : pts)
        extent = std::max({extent, std::fabs(p.x - f.centre[0]), std::fabs(p.y - f.centre[1]),
                           std::fabs(p.z - f.centre[2])});
    if (!(extent > 0)) throw std::invalid_argument("all points are the same point" + where);
    f.scale = extent;
    return f;
}

inline Vec3 local(const Mat3& r, const Vec3& d)
{
    return {r[0][0] * d[0] + r[0][1] * d[1] + r[0][2] * d[2],
            r[1][0] * d[0] + r[1][1] * d[1] + r[1][2] * d[2],
            r[2][0] * d[0] + r[2][1] * d[1] + r[2][2] * d[2]};
}

// The frame of an axis: x' is world x made square to it (y when the axis lies along x),
// y' completes a right-handed frame. The spin about the axis does not change a paraboloid of
// revolution; fixing it keeps x' near x for the elliptical fit's angle.
Mat3 frameOfAxis(Vec3 n)
{
    const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (double& c : n) c /= len;
    Vec3 x = {1.0 - n[0] * n[0], -n[0] * n[1], -n[0] * n[2]};
    double lx = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
    if (lx < 1e-6) {
        x = {-n[1] * n[0], 1.0 - n[1] * n[1], -n[1] * n[2]};
        lx = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
    }
    for (double& c : x) c /= lx;
    const Vec3 y = {n[1] * x[2] - n[2] * x[1], n[2] * x[0] - n[0] * x[2], n[0] * x[1] - n[1] * x[0]};
    return {x, y, n};
}

struct SurfaceFit {
    FittedParaboloid surface;
    double focalLengthError = 0;
    std::optional<double> tiltXDeg;
    std::optional<double> tiltYDeg;
    std::optional<double> correlationX;
    std::optional<double> correlationY;
};

void checkCurvature(double a, double sigmaA, bool profile, const std::string& where)
{
    if (a > kFlat) return;
    if (a >= -std::max(kFlat, 3 * sigmaA))
        throw std::invalid_argument(
            std::string(profile ? "the points lie on a straight line" : "the points lie on a plane") + where
            + ": there is no curvature to fit");
    throw std::invalid_argument("the points curve downward" + where
                                + ": a dish's points rise from its centre (z up; depths below a straightedge "
                                  "are positive down)");
}

struct Coefficients {
    bool ok = false;
    double a = 0;
    double b = 0;
    double c = 0;
    double e = 0;
    double varA = 0;
};

// z = a (x^2 + y^2) + b x + c y + e, a profile's z = a (r - r0)^2 + z0: the axis is z.
SurfaceFit fitAxisZ(const std::vector<MeasuredPoint>& pts, Shape shape, const std::string& where)
{
    const Frame fr = frameOf(pts, shape, where);
    const double inv = 1 / fr.scale;
    const double cx = fr.centre[0];
    const double cy = fr.centre[1];
    const double cz = fr.centre[2];
    // The unknowns a (the curvature), b, c (the vertex's shift) and e; a row leaves out
    // what its shape does not have.
    auto solve = [&](auto fit, std::array<int, 3> at) {
        const double count = static_cast<double>(pts.size());
        Coefficients k;
        k.ok = fit.ok;
        k.a = fit.beta[0];
        k.b = at[0] > 0 ? fit.beta[static_cast<std::size_t>(at[0])] : 0;
        k.c = at[1] > 0 ? fit.beta[static_cast<std::size_t>(at[1])] : 0;
        k.e = fit.beta[static_cast<std::size_t>(at[2])];
        k.varA = fit.ssr / (count - static_cast<double>(fit.beta.size())) * fit.covariance[0][0];
        return k;
    };
    Coefficients k;
    switch (shape) {
    case Shape::Cloud:
        k = solve(fitLinear<4>(pts,
                               [&](const MeasuredPoint& p, double(&row)[4]) {
                                   const double u = (p.x - cx) * inv;
                                   const double v = (p.y - cy) * inv;
                                   row[0] = u * u + v * v;
                                   row[1] = u;
                                   row[2] = v;
                                   row[3] = 1;
                                   return (p.z - cz) * inv;
                               }),
                  {1, 2, 3});
        break;
    case Shape::ProfileAcross:
        k = solve(fitLinear<3>(pts,
                               [&](const MeasuredPoint& p, double(&row)[3]) {
                                   const double u = (p.x - cx) * inv;
                                   row[0] = u * u;
                                   row[1] = u;
                                   row[2] = 1;
                                   return (p.z - cz) * inv;
                               }),
                  {1, -1, 2});
        break;
    case Shape::ProfileCentred:
        k = solve(fitLinear<2>(pts,
                               [&](const MeasuredPoint& p, double(&row)[2]) {
                                   const double u = p.x * inv;
                                   row[0] = u * u;
                                   row[1] = 1;
                                   return (p.z - cz) * inv;
                               }),
                  {-1, -1, 1});
        break;
    }
    const bool ok = k.ok;
    const double a = k.a;
    const double b = k.b;
    const double c = k.c;
    const double e = k.e;
    const double varA = k.varA;
    const bool profile = shape != Shape::Cloud;
    if (profile && ok) {
        // A cone's straight side fits a parabola about the axis badly but with a curvature.
        const LinearFit<2> line = fitLinear<2>(pts, [&](const MeasuredPoint& p, double(&row)[2]) {
            row[0] = (p.x - cx) * inv;
            row[1] = 1;
            return (p.z - cz) * inv;
        });
        if (line.ok && line.ssr <= kFlat * kFlat * static_cast<double>(pts.size()))
            throw std::invalid_argument("the points lie on a straight line" + where
                                        + ": there is no curvature to fit");
    }
    if (!ok)
        throw std::invalid_argument(
            profile
                ? "the points do not span a profile" + where + ": they have too few different radii"
                : "the points do not span a dish" + where + ": seen along z they lie on a line or a circle");
    const double sigmaA = std::sqrt(std::max(0.0, varA));
    checkCurvature(a, sigmaA, profile, where);
    const double u0 = -b / (2 * a);
    const double v0 = -c / (2 * a);
    SurfaceFit fit;
    fit.surface.focalLength = fr.scale / (4 * a);
    fit.surface.vertex = {cx + fr.scale * u0, cy + fr.scale * v0,
                          cz + fr.scale * (e - a * (u0 * u0 + v0 * v0))};
    fit.focalLengthError = fr.scale * sigmaA / (4 * a * a);
    return fit;
}

// The paraboloid of any axis, by Levenberg-Marquardt from a start, in the points' scaled
// frame. Residuals are along the axis; the unknowns are the curvature k, the vertex's move
// in the axis's frame and two small turns of the axis about x' and y'.
struct Tilted {
    double k = 0;
    Vec3 vertex {};
    Mat3 toLocal {};
};

// One pass over the points: the sum of squares, the normal equations of the linearised
// problem, and the sum of each residual times its second derivatives, which Newton's step
// adds to them. Without that term the steps crawl along the valley where a lean and a
// sideways shift trade off: there the normal equations are nearly singular and the
// neglected term, small as the residuals are, is as large as what is left.
struct Pass {
    double ssr = 0;
    Normal<6> ne;
    double curvature[6][6] {};  // lower triangle
};

Pass evaluate(const std::vector<MeasuredPoint>& pts, const Frame& fr, const Tilted& t)
{
    const double inv = 1 / fr.scale;
    const double k = t.k;
    const Mat3& r = t.toLocal;
    Pass pass;
    double row[6];
    // Sums of the residual times monomials of the local coordinates.
    double s1 = 0, sx = 0, sy = 0, sz = 0, sxz = 0, syz = 0, sxy = 0, sxx = 0, syy = 0, szz = 0;
    for (const MeasuredPoint& p : pts) {
        const Vec3 d = {(p.x - fr.centre[0]) * inv - t.vertex[0], (p.y - fr.centre[1]) * inv - t.vertex[1],
                        (p.z - fr.centre[2]) * inv - t.vertex[2]};
        const Vec3 q = local(r, d);
        const double rho2 = q[0] * q[0] + q[1] * q[1];
        const double res = q[2] - k * rho2;
        const double lean = 1 + 2 * k * q[2];
        row[0] = -rho2;
        row[1] = 2 * k * q[0];
        row[2] = 2 * k * q[1];
        row[3] = -1;
        row[4] = q[1] * lean;
        row[5] = -q[0] * lean;
        pass.ne.add(row, res);
        pass.ssr += res * res;
        s1 += res;
        sx += res * q[0];
        sy += res * q[1];
        sz += res * q[2];
        sxz += res * q[0] * q[2];
        syz += res * q[1] * q[2];
        sxy += res * q[0] * q[1];
        sxx += res * q[0] * q[0];
        syy += res * q[1] * q[1];
        szz += res * q[2] * q[2];
    }
    // The unknowns: k, the vertex's move (x', y', z'), the turns about x' and y'.
    double(&c)[6][6] = pass.curvature;
    c[1][0] = 2 * sx;
    c[2][0] = 2 * sy;
    c[4][0] = 2 * syz;
    c[5][0] = -2 * sxz;
    c[1][1] = -2 * k * s1;
    c[2][2] = -2 * k * s1;
    c[5][1] = s1 + 2 * k * sz;
    c[4][2] = -(s1 + 2 * k * sz);
    c[4][3] = -2 * k * sy;
    c[5][3] = 2 * k * sx;
    c[4][4] = -sz - 2 * k * (szz - syy);
    c[5][5] = -sz - 2 * k * (szz - sxx);
    c[5][4] = -2 * k * sxy;
    return pass;
}

Tilted stepped(const Tilted& t, const std::array<double, 6>& delta)
{
    Tilted s = t;
    s.k += delta[0];
    const Mat3& r = t.toLocal;
    for (std::size_t i = 0; i < 3; ++i)
        s.vertex[i] += r[0][i] * delta[1] + r[1][i] * delta[2] + r[2][i] * delta[3];
    // The axis (the third row) after the turns Ry(delta5) Rx(delta4).
    const double c4 = std::cos(delta[4]);
    const double s4 = std::sin(delta[4]);
    const double c5 = std::cos(delta[5]);
    const double s5 = std::sin(delta[5]);
    Vec3 axis;
    for (std::size_t i = 0; i < 3; ++i) {
        axis[i] = -s5 * r[0][i] + c5 * (s4 * r[1][i] + c4 * r[2][i]);
    }
    s.toLocal = frameOfAxis(axis);
    return s;
}

// Newton's steps, damped toward the gradient's (Levenberg-Marquardt) while they are no
// way down; pass holds the sums at the start and comes back with those at the end. At most
// `passes` passes over the points: settled is false when they ran out first.
Tilted minimise(const std::vector<MeasuredPoint>& pts, const Frame& fr, Tilted t, Pass& pass, int passes,
                bool& settled)
{
    settled = false;
    // Undamped first: any damping at all cripples the step along the valley.
    double lambda = 0;
    for (int iteration = 0; iteration < 200; ++iteration) {
        bool accepted = false;
        bool converged = false;
        while (lambda < 1e16 && passes > 0) {
            double m[6][6];
            double rhs[6];
            for (std::size_t i = 0; i < 6; ++i) {
                for (std::size_t j = 0; j <= i; ++j) m[i][j] = pass.ne.a[i][j] + pass.curvature[i][j];
                m[i][i] += lambda * pass.ne.a[i][i];
                rhs[i] = -pass.ne.b[i];
            }
            const Cholesky<6> ch(m);
            if (!ch.ok) {
                lambda = std::max(10 * lambda, 1e-9);
                continue;
            }
            const std::array<double, 6> delta = ch.solve(rhs);
            double largest = 0;
            for (double d : delta) largest = std::max(largest, std::fabs(d));
            if (largest < 1e-14) {
                converged = true;
                break;
            }
            const Tilted next = stepped(t, delta);
            Pass trial = evaluate(pts, fr, next);
            --passes;
            if (trial.ssr < pass.ssr) {
                converged = largest < 1e-12;
                t = next;
                pass = trial;
                lambda = lambda > 1e-8 ? lambda / 10 : 0;
                accepted = true;
                break;
            }
            // Steps this small that gain nothing are lost in the rounding of the sum.
            if (largest < 1e-10) {
                converged = true;
                break;
            }
            lambda = std::max(10 * lambda, 1e-9);
        }
        if (converged) {
            settled = true;
            break;
        }
        if (!accepted) {
            // No step down at any damping: as settled as the rounding allows.
            settled = passes > 0;
            break;
        }
    }
    return t;
}

// Points enough to bring the tilted fit near its end, the rest of the way with all of them.
constexpr std::size_t kSampleSize = 20000;
// What the tilted fit may take, in passes over the points: a dish settles in a few.
constexpr int kSamplePasses = 400;
constexpr int kPasses = 100;

// near: the start is the fit of nearly the same points, so the sample would only lead away.
SurfaceFit fitTilted(const std::vector<MeasuredPoint>& pts, const FittedParaboloid& start, bool near,
                     const std::string& where)
{
    const Frame fr = frameOf(pts, Shape::Cloud, where);
    Tilted t;
    t.k = fr.scale / (4 * start.focalLength);
    for (std::size_t i = 0; i < 3; ++i) t.vertex[i] = (start.vertex[i] - fr.centre[i]) / fr.scale;
    t.toLocal = frameOfAxis(start.toLocal[2]);

    if (!near && pts.size() > 4 * kSampleSize) {
        std::vector<MeasuredPoint> sample;
        sample.reserve(kSampleSize + 1);
        const std::size_t stride = pts.size() / kSampleSize;
        for (std::size_t i = 0; i < pts.size(); i += stride) sample.push_back(pts[i]);
        Pass pass = evaluate(sample, fr, t);
        bool settled = false;
        t = minimise(sample, fr, t, pass, kSamplePasses, settled);
    }
    Pass pass = evaluate(pts, fr, t);
    bool settled = false;
    t = minimise(pts, fr, t, pass, kPasses, settled);
    if (!settled)
        throw std::invalid_argument("the tilted fit does not settle" + where
                                    + ": the points may not be one dish");
    const double ssr = pass.ssr;
    const Normal<6>& ne = pass.ne;

    // The same surface may come out as the mirror image: a negative curvature with the axis
    // turned round.
    if (t.k < 0) {
        t.k = -t.k;
        Vec3 n = t.toLocal[2];
        for (double& c : n) c = -c;
        t.toLocal = frameOfAxis(n);
    }
    const Vec3 n = t.toLocal[2];
    if (!(t.k > kFlat) || !(n[2] > 0))
        throw std::invalid_argument("the tilted fit finds no dish opening toward +z" + where);

    const Cholesky<6> ch(ne.a);
    if (!ch.ok)
        throw std::invalid_argument("the points do not determine a tilted paraboloid" + where
                                    + ": the axis and the vertex trade off exactly");
    const auto cov = ch.inverse();
    const double variance = ssr / (static_cast<double>(pts.size()) - 6);

    SurfaceFit fit;
    fit.surface.focalLength = fr.scale / (4 * t.k);
    for (std::size_t i = 0; i < 3; ++i) fit.surface.vertex[i] = fr.centre[i] + fr.scale * t.vertex[i];
    fit.surface.toLocal = t.toLocal;
    fit.focalLengthError = fr.scale * std::sqrt(std::max(0.0, variance * cov[0][0])) / (4 * t.k * t.k);
    fit.tiltXDeg = Degrees(std::atan2(n[0], n[2]));
    fit.tiltYDeg = Degrees(std::atan2(n[1], n[2]));

    // Linear propagation to the reported angles and vertex: the turns move the axis by y'
    // (about x') and by -x' (about y'); the vertex moves along the frame's rows.
    const Mat3& r = t.toLocal;
    auto correlation = [&](std::size_t c) {  // c: 0 for x, 1 for y
        const double q = n[c] * n[c] + n[2] * n[2];
        std::array<double, 6> gt {};
        gt[4] = (n[2] * r[1][c] - n[c] * r[1][2]) / q;
        gt[5] = (-n[2] * r[0][c] + n[c] * r[0][2]) / q;
        std::array<double, 6> gv {};
        gv[1] = r[0][c];
        gv[2] = r[1][c];
        gv[3] = r[2][c];
        double tt = 0;
        double vv = 0;
        double tv = 0;
        for (std::size_t i = 0; i < 6; ++i)
            for (std::size_t j = 0; j < 6; ++j) {
                tt += gt[i] * cov[i][j] * gt[j];
                vv += gv[i] * cov[i][j] * gv[j];
                tv += gt[i] * cov[i][j] * gv[j];
            }
        return tt > 0 && vv > 0 ? tv / std::sqrt(tt * vv) : 0.0;
    };
    fit.correlationX = correlation(0);
    fit.correlationY = correlation(1);
    return fit;
}

// A point in the surface's frame and its residuals against it (the piston not yet taken out).
struct Seen {
    Vec3 q;
    PointResidual r;
};

Seen seenFrom(const FittedParaboloid& s, const MeasuredPoint& p)
{
    Seen seen;
    seen.q = local(s.toLocal, {p.x - s.vertex[0], p.y - s.vertex[1], p.z - s.vertex[2]});
    const Vec3& q = seen.q;
    const double k = 1 / (4 * s.focalLength);
    const double rho2 = q[0] * q[0] + q[1] * q[1];
    PointResidual& r = seen.r;
    r.vertical = q[2] - k * rho2;
    // cos^2 of half the angle at the focus: the normal leans by that half angle from the axis.
    const double cos2 = 1 / (1 + 4 * k * k * rho2);
    r.normal = r.vertical * std::sqrt(cos2);
    r.halfPath = r.vertical * cos2;
    r.fittedZ = p.z - r.vertical * s.toLocal[2][2];
    return seen;
}

struct Statistics {
    double rmsVertical = 0;
    double rmsNormal = 0;
    double rmsHalfPath = 0;
    double peakHigh = 0;
    double peakLow = 0;
    double piston = 0;
    Vec3 localMean {};  // the points' centre in the surface's frame
    double localSpread = 0;  // their rms distance from it across the axis
};

Statistics statisticsOf(const FittedParaboloid& surface, const std::vector<MeasuredPoint>& pts)
{
    double vv = 0;
    double nn = 0;
    double h = 0;
    double hh = 0;
    Vec3 sq {};
    double across = 0;
    Statistics s;
    s.peakHigh = -HUGE_VAL;
    s.peakLow = HUGE_VAL;
    for (const MeasuredPoint& p : pts) {
        const Seen seen = seenFrom(surface, p);
        const PointResidual& r = seen.r;
        vv += r.vertical * r.vertical;
        nn += r.normal * r.normal;
        h += r.halfPath;
        hh += r.halfPath * r.halfPath;
        s.peakHigh = std::max(s.peakHigh, r.vertical);
        s.peakLow = std::min(s.peakLow, r.vertical);
        for (std::size_t i = 0; i < 3; ++i) sq[i] += seen.q[i];
        across += seen.q[0] * seen.q[0] + seen.q[1] * seen.q[1];
    }
    const double n = static_cast<double>(pts.size());
    s.rmsVertical = std::sqrt(vv / n);
    s.rmsNormal = std::sqrt(nn / n);
    s.piston = h / n;
    s.rmsHalfPath = std::sqrt(std::max(0.0, hh / n - s.piston * s.piston));
    for (std::size_t i = 0; i < 3; ++i) s.localMean[i] = sq[i] / n;
    const Vec3& m = s.localMean;
    s.localSpread = std::sqrt(std::max(0.0, across / n - m[0] * m[0] - m[1] * m[1]));
    return s;
}

// The median of the values, which it reorders.
double median(std::vector<double>& v)
{
    const auto mid = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
    std::nth_element(v.begin(), mid, v.end());
    return *mid;
}

// Flags the points further than kOutlierSigmas robust sigmas from the surface along its
// axis; returns how many, and the robust sigma: 1.4826 times the median distance, the
// standard deviation of normal noise. The fit's constant term centres the residuals.
std::size_t flagOutliers(const FittedParaboloid& surface, const std::vector<MeasuredPoint>& pts,
                         std::vector<std::uint8_t>& flags, double& sigma, std::vector<double>& work)
{
    const std::size_t n = pts.size();
    const double k = 1 / (4 * surface.focalLength);
    const Vec3& v = surface.vertex;
    work.resize(n);
    double extent = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const MeasuredPoint& p = pts[i];
        const Vec3 q = local(surface.toLocal, {p.x - v[0], p.y - v[1], p.z - v[2]});
        work[i] = std::fabs(q[2] - k * (q[0] * q[0] + q[1] * q[1]));
        extent = std::max(extent, std::fabs(q[0]) + std::fabs(q[1]) + std::fabs(q[2]));
    }
    flags.assign(n, 0);
    // The median reorders the distances: the flags come from a second pass.
    std::vector<double> sorted = work;
    sigma = std::max(1.4826 * median(sorted), kRoundingSigma * extent);
    std::size_t count = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (work[i] > kOutlierSigmas * sigma) {
            flags[i] = 1;
            ++count;
        }
    }
    return count;
}

std::string linesOf(const MeasuredPoints& mp)
{
    if (mp.lines.empty()) return {};
    if (mp.lines.size() == 1) return " (line " + std::to_string(mp.lines.front()) + ")";
    return " (lines " + std::to_string(mp.lines.front()) + " to " + std::to_string(mp.lines.back()) + ")";
}

Shape profileShape(const std::vector<MeasuredPoint>& pts)
{
    double lo = 0;
    double hi = 0;
    for (const MeasuredPoint& p : pts) {
        lo = std::min(lo, p.x);
        hi = std::max(hi, p.x);
    }
    const double reach = std::max(-lo, hi);
    return -lo > 0.1 * reach && hi > 0.1 * reach ? Shape::ProfileAcross : Shape::ProfileCentred;
}

SurfaceFit fitSurface(const std::vector<MeasuredPoint>& pts, PointsLayout layout, bool tilt,
                      const SurfaceFit* previous, const std::string& where)
{
    if (layout == PointsLayout::Profile) return fitAxisZ(pts, profileShape(pts), where);
    if (!tilt) return fitAxisZ(pts, Shape::Cloud, where);
    if (previous) return fitTilted(pts, previous->surface, true, where);
    return fitTilted(pts, fitAxisZ(pts, Shape::Cloud, where).surface, false, where);
}

// The elliptical fit in the axis's frame, about the points' own centre there: moving the
// origin changes only the linear terms, and keeps the sums well conditioned far off axis.
void addEllipse(CheckResult& result, const std::vector<MeasuredPoint>& pts, const Statistics& st)
{
    const FittedParaboloid& s = result.surface;
    auto localOf = [&](const MeasuredPoint& p) {
        return local(s.toLocal, {p.x - s.vertex[0], p.y - s.vertex[1], p.z - s.vertex[2]});
    };
    const Vec3& mean = st.localMean;
    const double scale = st.localSpread;
    if (!(scale > 0)) return;
    const double inv = 1 / scale;
    const LinearFit<6> f = fitLinear<6>(pts, [&](const MeasuredPoint& p, double(&row)[6]) {
        const Vec3 q = localOf(p);
        const double x = (q[0] - mean[0]) * inv;
        const double y = (q[1] - mean[1]) * inv;
        row[0] = x * x;
        row[1] = y * y;
        row[2] = x * y;
        row[3] = x;
        row[4] = y;
        row[5] = 1;
        return (q[2] - mean[2]) * inv;
    });
    if (!f.ok) return;
    result.rmsVerticalElliptical = scale * std::sqrt(f.ssr / static_cast<double>(pts.size()));
    const double a = f.beta[0];
    const double b = f.beta[1];
    const double c = f.beta[2];
    const double middle = (a + b) / 2;
    const double half = std::hypot((a - b) / 2, c / 2);
    const double flat = middle - half;
    const double steep = middle + half;
    if (!(flat > 0)) return;
    result.focalLengthMajor = scale / (4 * flat);
    result.focalLengthMinor = scale / (4 * steep);
    // The steepest direction is at half the angle of (a - b, c); the flattest is square to
    // it. Its angle is read seen along z, so that turning the points about z turns it alike.
    const double steepest = 0.5 * std::atan2(c, a - b);
    const double cx = -std::sin(steepest);
    const double cy = std::cos(steepest);
    const Mat3& r = s.toLocal;
    double axis = Degrees(std::atan2(cx * r[0][1] + cy * r[1][1], cx * r[0][0] + cy * r[1][0]));
    if (axis > 90) axis -= 180;
    if (axis <= -90) axis += 180;
    result.ellipseAxisDeg = axis;
}

void addDesign(CheckResult& result, const std::vector<MeasuredPoint>& pts, const DesignDish& design,
               bool across)
{
    const double designF = design.diameter * design.diameter / (16 * design.depth);
    result.designFocalLength = designF;
    const FittedParaboloid& s = result.surface;
    const double scale = s.focalLength;
    const double inv = 1 / scale;
    const double k = scale / (4 * designF);
    auto localOf = [&](const MeasuredPoint& p) {
        return local(s.toLocal,
                     {(p.x - s.vertex[0]) * inv, (p.y - s.vertex[1]) * inv, (p.z - s.vertex[2]) * inv});
    };
    auto away = [&](const Vec3& q) { return q[2] - k * (q[0] * q[0] + q[1] * q[1]); };
    // The design moved sideways and along the axis: w = b x' + c y' + e.
    std::array<double, 3> move {};
    bool ok = false;
    if (result.layout == PointsLayout::Cloud) {
        const LinearFit<3> f = fitLinear<3>(pts, [&](const MeasuredPoint& p, double(&row)[3]) {
            const Vec3 q = localOf(p);
            row[0] = q[0];
            row[1] = q[1];
            row[2] = 1;
            return away(q);
        });
        ok = f.ok;
        move = f.beta;
    } else if (across) {
        const LinearFit<2> f = fitLinear<2>(pts, [&](const MeasuredPoint& p, double(&row)[2]) {
            const Vec3 q = localOf(p);
            row[0] = q[0];
            row[1] = 1;
            return away(q);
        });
        ok = f.ok;
        move = {f.beta[0], 0, f.beta[1]};
    } else {
        double sum = 0;
        for (const MeasuredPoint& p : pts) sum += away(localOf(p));
        move = {0, 0, sum / static_cast<double>(pts.size())};
        ok = true;
    }
    if (!ok) return;
    double ss = 0;
    double peak = 0;
    for (const MeasuredPoint& p : pts) {
        const Vec3 q = localOf(p);
        const double dev = scale * (away(q) - move[0] * q[0] - move[1] * q[1] - move[2]);
        ss += dev * dev;
        if (std::fabs(dev) > std::fabs(peak)) peak = dev;
    }
    result.designRmsDeviation = std::sqrt(ss / static_cast<double>(pts.size()));
    result.designPeakDeviation = peak;
}

}  // namespace

PointResidual ResidualOf(const FittedParaboloid& surface, const MeasuredPoint& p)
{
    PointResidual r = seenFrom(surface, p).r;
    r.halfPath -= surface.halfPathPiston;
    return r;
}

CheckResult CheckMeasuredDish(const MeasuredPoints& mp, const CheckOptions& options)
{
    const bool profile = mp.layout == PointsLayout::Profile;
    const std::size_t needed = profile ? kMinProfilePoints : kMinCloudPoints;
    const std::size_t n = mp.points.size();
    const std::string where = linesOf(mp);
    if (n < needed)
        throw std::invalid_argument(
            (n == 1 ? std::string("only 1 point") : "only " + std::to_string(n) + " points") + where + ": a "
            + (profile ? "profile" : "cloud") + " needs at least " + std::to_string(needed));
    if (options.tilt && profile)
        throw std::invalid_argument("a profile has no axis to tilt: the tilted fit needs a cloud (x y z)");
    if (options.design) {
        const DesignDish& d = *options.design;
        if (!(d.diameter > 0 && d.depth > 0 && std::isfinite(d.diameter) && std::isfinite(d.depth)))
            throw std::invalid_argument("the design's diameter and depth must be positive");
    }

    CheckResult result;
    result.layout = mp.layout;
    result.points = n;
    result.ribs = mp.ribCount;

    const SurfaceFit first = fitSurface(mp.points, mp.layout, options.tilt, nullptr, where);

    // Outliers are judged against a fit made without them, since they pull the fit toward
    // themselves and good points away: flag by the first fit, fit without the flagged, flag
    // again, until the set holds still.
    std::vector<double> work;
    double sigma = 0;
    std::vector<std::uint8_t> flags;
    std::size_t count = flagOutliers(first.surface, mp.points, flags, sigma, work);
    SurfaceFit clean = first;
    std::vector<std::uint8_t> cleanFlags(n, 0);  // what clean was fitted without
    std::vector<MeasuredPoint> kept;
    for (int round = 0; round < kOutlierRounds && count > 0 && flags != cleanFlags; ++round) {
        std::vector<MeasuredPoint> without;
        without.reserve(n - count);
        for (std::size_t i = 0; i < n; ++i)
            if (!flags[i]) without.push_back(mp.points[i]);
        if (without.size() < needed) {
            if (!options.dropOutliers) break;
            throw std::invalid_argument("only " + std::to_string(without.size())
                                        + " points are left without the " + std::to_string(count)
                                        + " outliers" + where + ": a " + (profile ? "profile" : "cloud")
                                        + " needs at least " + std::to_string(needed));
        }
        clean = fitSurface(without, mp.layout, options.tilt, &clean, where);
        kept = std::move(without);
        cleanFlags = flags;
        count = flagOutliers(clean.surface, mp.points, flags, sigma, work);
    }
    work = {};
    result.robustSigma = sigma;

    SurfaceFit final = first;
    const std::vector<MeasuredPoint>* used = &mp.points;
    if (options.dropOutliers && !kept.empty()) {
        final = clean;
        used = &kept;
        flags = cleanFlags;
        result.outliersDropped = true;
    }
    result.outlier = std::move(flags);
    result.outliers = 0;
    for (std::uint8_t f : result.outlier) result.outliers += f;

    result.surface = final.surface;
    result.focalLength = final.surface.focalLength;
    result.focalLengthError = final.focalLengthError;
    result.vertexX = final.surface.vertex[0];
    if (!profile) result.vertexY = final.surface.vertex[1];
    result.vertexZ = final.surface.vertex[2];
    result.tiltXDeg = final.tiltXDeg;
    result.tiltYDeg = final.tiltYDeg;
    result.tiltShiftCorrelationX = final.correlationX;
    result.tiltShiftCorrelationY = final.correlationY;

    const Statistics st = statisticsOf(result.surface, *used);
    result.surface.halfPathPiston = st.piston;
    result.rmsVertical = st.rmsVertical;
    result.rmsNormal = st.rmsNormal;
    result.rmsHalfPath = st.rmsHalfPath;
    result.peakHigh = st.peakHigh;
    result.peakLow = st.peakLow;

    if (!profile) addEllipse(result, *used, st);
    if (options.design)
        addDesign(result, *used, *options.design, profile && profileShape(*used) == Shape::ProfileAcross);
    return result;
}

}  // namespace orvanta::fit
