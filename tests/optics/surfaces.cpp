#include <QtTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>

#include "optics/Optics.h"
#include "optics/Surfaces.h"
#include "Checks.h"

using orvanta::kSunAngularRadius;
using namespace orvanta::optics;

namespace {

constexpr double kPi = 3.14159265358979323846;

TraceSettings dish(double D, double f, Surface surface)
{
    TraceSettings s;
    s.diameter = D;
    s.focalLength = f;
    s.surface = surface;
    s.fluxGrid = 0;
    s.seed = 11;
    return s;
}

// Height of the built surface, written from its description: the rings' half-rib polyline
// turned about the axis; petals straight across between meridians (the highest of the
// panels' parabolic cylinders on their own side); facets the highest of every facet's plane
// (the faceted surface is convex, so it is the upper envelope of its planes).
double builtHeight(const TraceSettings& s, double x, double y)
{
    const double R = s.diameter / 2, f = s.focalLength;
    const int n = s.segments / 2;
    const double dr = R / n, r = std::hypot(x, y);
    const double c = std::cos(kPi / s.petals);
    switch (s.surface) {
    case Surface::smooth:
        return r * r / (4 * f);
    case Surface::rings: {
        const int j = std::min(n - 1, static_cast<int>(r / dr));
        const double r0 = j * dr, r1 = r0 + dr;
        const double z0 = r0 * r0 / (4 * f), z1 = r1 * r1 / (4 * f);
        return z0 + (z1 - z0) * (r - r0) / dr;
    }
    case Surface::petals: {
        double z = 0;
        for (int i = 0; i < s.petals; ++i) {
            const double u =
                std::max(0.0, x * std::cos(2 * kPi * i / s.petals) + y * std::sin(2 * kPi * i / s.petals));
            z = std::max(z, u * u / (4 * f * c * c));
        }
        return z;
    }
    case Surface::facets: {
        double z = 0;
        for (int i = 0; i < s.petals; ++i) {
            const double u = x * std::cos(2 * kPi * i / s.petals) + y * std::sin(2 * kPi * i / s.petals);
            for (int j = 0; j < n; ++j) {
                // Through the corners at u = c r_j and c r_j+1 on the panel's centre line.
                const double u0 = c * j * dr, u1 = c * (j + 1) * dr;
                const double z0 = (j * dr) * (j * dr) / (4 * f),
                             z1 = ((j + 1) * dr) * ((j + 1) * dr) / (4 * f);
                z = std::max(z, z0 + (z1 - z0) * (u - u0) / (u1 - u0));
            }
        }
        return z;
    }
    case Surface::measured:  // tested with its shape, beside the shape's own tests
        break;
    }
    return 0;
}

bool inPlan(const TraceSettings& s, double x, double y)
{
    const double R = s.diameter / 2;
    if (s.surface == Surface::smooth || s.surface == Surface::rings) return x * x + y * y <= R * R;
    for (int i = 0; i < s.petals; ++i) {
        const double u = x * std::cos(2 * kPi * i / s.petals) + y * std::sin(2 * kPi * i / s.petals);
        if (u > R * std::cos(kPi / s.petals)) return false;
    }
    return true;
}

struct Brute {
    double rmsMrad, maxSag;
};

// Midpoint rule over a grid on the plan; the built normal from central differences.
Brute bruteQuality(const TraceSettings& s, int cells)
{
    const double R = s.diameter / 2, f = s.focalLength, h = 1e-7 * R;
    const double step = 2 * R / cells;
    double sum = 0, area = 0, sag = 0;
    for (int iy = 0; iy < cells; ++iy) {
        for (int ix = 0; ix < cells; ++ix) {
            const double x = -R + (ix + 0.5) * step, y = -R + (iy + 0.5) * step;
            if (!inPlan(s, x, y)) continue;
            const double gx = (builtHeight(s, x + h, y) - builtHeight(s, x - h, y)) / (2 * h);
            const double gy = (builtHeight(s, x, y + h) - builtHeight(s, x, y - h)) / (2 * h);
            const double px = x / (2 * f), py = y / (2 * f);
            const double dotp = (gx * px + gy * py + 1)
                                / (std::sqrt(1 + gx * gx + gy * gy) * std::sqrt(1 + px * px + py * py));
            const double a = std::acos(std::min(1.0, dotp));
            sum += a * a;
            area += 1;
            sag = std::max(sag, builtHeight(s, x, y) - (x * x + y * y) / (4 * f));
        }
    }
    return {1e3 * std::sqrt(sum / area), sag};
}

// Where a ray first passes below the built surface, by stepping along it and bisecting the
// step where the height above the surface turns negative; the height is concave along any
// line (the surface is convex), so no crossing hides inside a step.
double bruteExit(const TraceSettings& s, const detail::V3& p, const detail::V3& d, double tmax)
{
    const auto above = [&](double t) { return p.z + t * d.z - builtHeight(s, p.x + t * d.x, p.y + t * d.y); };
    const double step = s.diameter / 400;
    double t0 = 1e-9 * s.diameter;
    for (double t1 = t0 + step; t0 < tmax; t0 = t1, t1 += step) {
        if (above(t1) >= 0) continue;
        for (int i = 0; i < 80; ++i) {
            const double mid = (t0 + t1) / 2;
            (above(mid) >= 0 ? t0 : t1) = mid;
        }
        return t0;
    }
    return detail::kInf;
}

struct ExitCheck {
    double worstT = 0;  // largest |t - brute t| over D
    double worstNormal = 0;  // largest angle between the normals, radians
    int met = 0, missed = 0, normalsCompared = 0, disagreed = 0;
};

// Rays down from above the rim and rays up from points of the surface (as reflected rays
// start), against the brute-force crossing and the slope of builtHeight.
template <class S>
ExitCheck checkExits(const TraceSettings& s, const S& surf, int rays)
{
    using detail::V3;
    std::mt19937_64 gen(99);
    std::uniform_real_distribution<double> uni(-1, 1);
    const double R = s.diameter / 2, zTop = R * R / (4 * s.focalLength);
    ExitCheck out;
    for (int ray = 0; ray < rays; ++ray) {
        double x, y;
        do {
            x = R * uni(gen);
            y = R * uni(gen);
        } while (!inPlan(s, x, y));
        const bool down = ray % 2 == 0;
        const double tilt = (down ? 0.7 : 1.4) * std::fabs(uni(gen)), az = kPi * uni(gen);
        V3 d {std::sin(tilt) * std::cos(az), std::sin(tilt) * std::sin(az), std::cos(tilt)};
        V3 p {x, y, zTop + 0.2 * R * std::fabs(uni(gen))};
        if (down) {
            d.z = -d.z;
        } else {
            p.z = builtHeight(s, x, y) + 1e-7 * R;
            if (p.z - builtHeight(s, x + 1e-3 * R * d.x, y + 1e-3 * R * d.y) + 1e-3 * R * d.z <= 0)
                continue;  // the ray would start into the surface
        }
        const double tmax = 3 * s.diameter;
        const double brute = bruteExit(s, p, d, tmax);
        detail::Contact c;
        // No guess, and a wrong one: the search must find the piece either way.
        const int guess = ray % 4 < 2 ? -1 : 0;
        const bool hit = surf.exit(p, d, guess, 1e-9 * s.diameter, c) && c.t <= tmax;
        if (brute == detail::kInf) {
            out.missed += hit;  // a contact the brute force does not see
            continue;
        }
        if (!hit) {
            ++out.missed;
            continue;
        }
        ++out.met;
        out.worstT = std::max(out.worstT, std::fabs(c.t - brute) / s.diameter);
        // The slope of the piece met, where both one-sided differences agree (not on an edge).
        const double h = 1e-6 * R;
        const auto slope = [&](double dx, double dy) {
            const double z = builtHeight(s, c.q.x, c.q.y);
            return std::pair((builtHeight(s, c.q.x + h * dx, c.q.y + h * dy) - z) / h,
                             (z - builtHeight(s, c.q.x - h * dx, c.q.y - h * dy)) / h);
        };
        const auto [gxF, gxB] = slope(1, 0);
        const auto [gyF, gyB] = slope(0, 1);
        if (std::fabs(gxF - gxB) > 1e-4 || std::fabs(gyF - gyB) > 1e-4) continue;
        const V3 n = surf.normal(c);
        const double gx = (gxF + gxB) / 2, gy = (gyF + gyB) / 2;
        const double ln = std::sqrt(detail::dot(n, n)), lb = std::sqrt(1 + gx * gx + gy * gy);
        const double cosA = (n.x * -gx + n.y * -gy + n.z) / (ln * lb);
        const double angle = std::acos(std::min(1.0, cosA));
        ++out.normalsCompared;
        out.worstNormal = std::max(out.worstNormal, angle);
        out.disagreed += angle > 1e-5;
    }
    return out;
}
}  // namespace

class SurfacesTest : public QObject {
    Q_OBJECT

private slots:
    void exactExits_data();
    void exactExits();
    void singleCone();
    void convergence_data();
    void convergence();
    void sameBitsOnAnyThreads_data();
    void sameBitsOnAnyThreads();
    void shading_data();
    void shading();
    void surfaceQuality_data();
    void surfaceQuality();
    void ringsSlopeErrorOfShallowDish();
    void smoothPeakFlux();
    void sanityFigures_data();
    void sanityFigures();
    void lightAccounted_data();
    void lightAccounted();
    void potFaces();
    void potFaceMapsHoldTheFacesPower_data();
    void potFaceMapsHoldTheFacesPower();
    void potFaceMapsAtTheFocus();
    void squareApertureWholeProjection_data();
    void squareApertureWholeProjection();
};

// Each surface's own intersection and normal against the surface written from its
// description, for rays entering the dish and rays leaving it, some far off the axis.
void SurfacesTest::exactExits_data()
{
    QTest::addColumn<int>("surface");
    QTest::addColumn<int>("segments");
    QTest::addColumn<int>("petals");
    QTest::addColumn<double>("focalLength");
    QTest::newRow("smooth") << int(Surface::smooth) << 16 << 12 << 0.4;
    QTest::newRow("rings S16") << int(Surface::rings) << 16 << 12 << 0.4;
    QTest::newRow("rings S4, deep") << int(Surface::rings) << 4 << 12 << 0.15;
    QTest::newRow("petals k12") << int(Surface::petals) << 16 << 12 << 0.4;
    QTest::newRow("petals k3, deep") << int(Surface::petals) << 16 << 3 << 0.15;
    QTest::newRow("facets k7 S8") << int(Surface::facets) << 8 << 7 << 0.4;
    QTest::newRow("facets k4 S2, deep") << int(Surface::facets) << 2 << 4 << 0.15;
}

void SurfacesTest::exactExits()
{
    QFETCH(int, surface);
    QFETCH(int, segments);
    QFETCH(int, petals);
    QFETCH(double, focalLength);
    TraceSettings s = dish(1, focalLength, Surface(surface));
    s.segments = segments;
    s.petals = petals;
    const double R = 0.5, f = focalLength;
    const int rays = 600;
    ExitCheck c;
    switch (s.surface) {
    case Surface::smooth: {
        detail::SmoothSurface surf;
        surf.f4 = 4 * f;
        surf.inv2f = 1 / (2 * f);
        surf.R = R;
        surf.zTop = R * R / (4 * f);
        c = checkExits(s, surf, rays);
        break;
    }
    case Surface::rings: {
        detail::RingsSurface surf;
        surf.init(f, R, segments / 2);
        c = checkExits(s, surf, rays);
        break;
    }
    case Surface::petals: {
        detail::PetalsSurface surf;
        surf.init(f, R, petals);
        c = checkExits(s, surf, rays);
        break;
    }
    case Surface::facets: {
        detail::FacetsSurface surf;
        surf.init(f, R, petals, segments / 2);
        c = checkExits(s, surf, rays);
        break;
    }
    case Surface::measured:
        break;
    }
    QCOMPARE(c.missed, 0);
    QVERIFY2(c.met > rays / 3, qPrintable(QString::number(c.met)));
    QVERIFY2(c.worstT < 1e-9, qPrintable(QString::number(c.worstT)));
    QVERIFY2(c.normalsCompared > c.met / 2, qPrintable(QString::number(c.normalsCompared)));
    QVERIFY2(c.disagreed == 0, qPrintable(QString("worst %1 rad").arg(c.worstNormal)));
}

// One cone z = s r through the vertex and the rim, s = R / (4f), under parallel rays. The
// normal leans alpha = atan(s) towards the axis, so a ray down at radius r leaves at 2 alpha
// from the vertical towards the axis and meets the plane z = h at the signed radius
// rho(r) = r - (h - s r) tan(2 alpha). A disc of radius w catches the r with |rho| <= w, a
// share (r_hi^2 - r_lo^2) / R^2 of the aperture; the spot's edge is the larger of |rho| at
// the vertex and at the rim.
void SurfacesTest::singleCone()
{
    const double D = 1, R = 0.5, f = 0.5, w = 0.15;
    TraceSettings s = dish(D, f, Surface::rings);
    s.segments = 2;
    s.sunAngle = 0;
    s.receiverSize = 2 * w;
    s.rays = 2000000;
    const TraceResult r = Trace(s);

    const double slope = R / (4 * f), T = std::tan(2 * std::atan(slope)), h = f;
    const auto rho = [&](double rr) { return rr * (1 + slope * T) - h * T; };
    const double lo = std::clamp((h * T - w) / (1 + slope * T), 0.0, R);
    const double hi = std::clamp((h * T + w) / (1 + slope * T), 0.0, R);
    const double share = (hi * hi - lo * lo) / (R * R);
    VERIFY_WITHIN(r.intercept, share, 4 * r.interceptError);
    const double edge = std::max(std::fabs(rho(0)), std::fabs(rho(R)));
    QVERIFY(r.d100 <= 2 * edge * (1 + 1e-12));
    VERIFY_WITHIN(r.d100, 2 * edge, 1e-3 * edge);
    QCOMPARE(r.lost, std::uint64_t {0});
    QCOMPARE(r.reflected, r.rays);
    // The vertex has no slope error of its own; a cone's slope differs from the parabola's.
    QVERIFY(r.quality.rmsSlopeErrorMrad > 0);
}

// Finer pieces approach the paraboloid: the gap to the smooth dish's intercept shrinks
// with the count, traced on the same rays.
void SurfacesTest::convergence_data()
{
    QTest::addColumn<int>("surface");
    QTest::addColumn<int>("coarseSegments");
    QTest::addColumn<int>("coarsePetals");
    QTest::addColumn<int>("fineSegments");
    QTest::addColumn<int>("finePetals");
    QTest::newRow("rings") << int(Surface::rings) << 40 << 12 << 1000 << 12;
    QTest::newRow("petals") << int(Surface::petals) << 16 << 24 << 16 << 360;
    QTest::newRow("facets") << int(Surface::facets) << 40 << 24 << 1000 << 360;
}

void SurfacesTest::convergence()
{
    QFETCH(int, surface);
    QFETCH(int, coarseSegments);
    QFETCH(int, coarsePetals);
    QFETCH(int, fineSegments);
    QFETCH(int, finePetals);
    TraceSettings s = dish(1, 0.6, Surface::smooth);
    s.receiverSize = 0.016;  // a little under twice the smooth dish's whole spot
    s.rays = 1000000;
    const TraceResult smooth = Trace(s);
    s.surface = Surface(surface);
    s.segments = coarseSegments;
    s.petals = coarsePetals;
    const TraceResult coarse = Trace(s);
    s.segments = fineSegments;
    s.petals = finePetals;
    const TraceResult fine = Trace(s);
    const double coarseGap = std::fabs(coarse.intercept - smooth.intercept);
    const double fineGap = std::fabs(fine.intercept - smooth.intercept);
    QVERIFY2(coarseGap > 0.05, qPrintable(QString::number(coarseGap)));
    QVERIFY2(fineGap < 0.2 * coarseGap && fineGap < 0.02,
             qPrintable(QString("%1 %2").arg(coarseGap).arg(fineGap)));
    // Petals stay flat across, so their slope error falls only as 1/k: ten times finer
    // pieces, ten times smaller error at least.
    QVERIFY(std::fabs(fine.d90 - smooth.d90) < 0.5 * std::fabs(coarse.d90 - smooth.d90));
    QVERIFY(fine.d90 > smooth.d90);
    QVERIFY(fine.quality.rmsSlopeErrorMrad < 0.1 * coarse.quality.rmsSlopeErrorMrad);
}

void SurfacesTest::sameBitsOnAnyThreads_data()
{
    QTest::addColumn<int>("surface");
    QTest::addColumn<int>("receiver");
    QTest::newRow("smooth ball") << int(Surface::smooth) << int(Receiver::ball);
    QTest::newRow("rings disc") << int(Surface::rings) << int(Receiver::disc);
    QTest::newRow("petals pot") << int(Surface::petals) << int(Receiver::pot);
    QTest::newRow("facets square") << int(Surface::facets) << int(Receiver::square);
}

void SurfacesTest::sameBitsOnAnyThreads()
{
    QFETCH(int, surface);
    QFETCH(int, receiver);
    TraceSettings s = dish(1.5, 0.5, Surface(surface));
    s.receiver = Receiver(receiver);
    s.receiverSize = 0.03;
    s.slopeErrorMrad = 3;
    s.trackingErrorDeg = 0.3;
    s.rays = 5 * kRaysPerBlock + 321;  // a part block at the end
    s.fluxGrid = 41;
    s.threads = 1;
    const TraceResult one = Trace(s);
    s.threads = 8;
    const TraceResult eight = Trace(s);
    QCOMPARE(one.rays, s.rays);
    QCOMPARE(eight.rays, s.rays);
    QCOMPARE(eight.reflected, one.reflected);
    QCOMPARE(eight.onReceiver, one.onReceiver);
    QCOMPARE(eight.lost, one.lost);
    QCOMPARE(eight.shaded, one.shaded);
    QCOMPARE(eight.delivered, one.delivered);
    QCOMPARE(eight.d90, one.d90);
    QCOMPARE(eight.d100, one.d100);
    QVERIFY(eight.spots.counts == one.spots.counts);
    QVERIFY(eight.flux.wPerM2 == one.flux.wPerM2);
    QVERIFY(eight.potFlux.wPerM2 == one.potFlux.wPerM2);
    QCOMPARE(one.potFlux.wPerM2.empty(), s.receiver != Receiver::pot);
    QVERIFY(one.onReceiver > 0 && one.onReceiver < one.reflected);
    // Another seed draws other rays.
    s.seed = 12;
    QVERIFY(Trace(s).spots.counts != one.spots.counts);
}

// The receiver's shadow on the aperture plane, for any sun direction, has the area of its
// projection along that direction: a level disc or square keeps its own area, a ball casts
// an ellipse of pi rho^2 / cos(tilt). The penumbra stays inside the aperture here.
void SurfacesTest::shading_data()
{
    QTest::addColumn<int>("receiver");
    QTest::addColumn<double>("size");
    QTest::addColumn<double>("tiltDeg");
    QTest::addColumn<double>("shadowArea");
    QTest::newRow("disc") << int(Receiver::disc) << 0.3 << 0.0 << kPi * 0.15 * 0.15;
    QTest::newRow("disc, tracking off by 5 degrees")
        << int(Receiver::disc) << 0.3 << 5.0 << kPi * 0.15 * 0.15;
    QTest::newRow("square") << int(Receiver::square) << 0.2 << 0.0 << 0.04;
    QTest::newRow("ball, 10 degrees")
        << int(Receiver::ball) << 0.2 << 10.0 << kPi * 0.01 / std::cos(10 * kPi / 180);
}

void SurfacesTest::shading()
{
    QFETCH(int, receiver);
    QFETCH(double, size);
    QFETCH(double, tiltDeg);
    QFETCH(double, shadowArea);
    TraceSettings s = dish(2, 0.8, Surface::rings);
    s.receiver = Receiver(receiver);
    s.receiverSize = size;
    s.trackingErrorDeg = tiltDeg;
    s.rays = 1000000;
    const TraceResult r = Trace(s);
    const double share = shadowArea / r.apertureArea;
    VERIFY_WITHIN(r.shading, share, 4 * std::sqrt(share * (1 - share) / r.rays));
    QVERIFY(r.delivered < r.onReceiver);
}

void SurfacesTest::surfaceQuality_data()
{
    QTest::addColumn<int>("surface");
    QTest::addColumn<double>("depth");
    QTest::addColumn<int>("segments");
    QTest::addColumn<int>("petals");
    QTest::newRow("rings 36x9 S16") << int(Surface::rings) << 9.0 << 16 << 12;
    QTest::newRow("rings shallow S6") << int(Surface::rings) << 2.0 << 6 << 12;
    QTest::newRow("petals 36x9 k12") << int(Surface::petals) << 9.0 << 16 << 12;
    QTest::newRow("petals shallow k5") << int(Surface::petals) << 2.0 << 16 << 5;
    QTest::newRow("facets 36x9 k12 S16") << int(Surface::facets) << 9.0 << 16 << 12;
    QTest::newRow("facets k7 S4") << int(Surface::facets) << 5.0 << 4 << 7;
}

void SurfacesTest::surfaceQuality()
{
    QFETCH(int, surface);
    QFETCH(double, depth);
    QFETCH(int, segments);
    QFETCH(int, petals);
    TraceSettings s = dish(36, 36.0 * 36 / (16 * depth), Surface(surface));
    s.segments = segments;
    s.petals = petals;
    const SurfaceQuality q = ComputeSurfaceQuality(s);
    const Brute b = bruteQuality(s, 500);
    VERIFY_WITHIN(q.rmsSlopeErrorMrad, b.rmsMrad, 0.01 * b.rmsMrad);
    QVERIFY2(q.maxSag >= b.maxSag, qPrintable(QString("%1 %2").arg(q.maxSag).arg(b.maxSag)));
    VERIFY_WITHIN(q.maxSag, b.maxSag, 0.01 * b.maxSag);
}

// In the small-slope limit a cone's slope error is linear across its band, so the rms is
// the band width over (4 f sqrt(3)).
void SurfacesTest::ringsSlopeErrorOfShallowDish()
{
    TraceSettings s = dish(1, 5, Surface::rings);
    s.segments = 20;
    const double expected = 1e3 * (0.5 / 10) / (4 * 5 * std::sqrt(3.0));
    VERIFY_WITHIN(ComputeSurfaceQuality(s).rmsSlopeErrorMrad, expected, 2e-3 * expected);
}

// The focus of a perfect paraboloid sees the dish over the rim angle psi, each point as
// bright as the sun: the irradiance there is rho G sin^2(psi) / sin^2(theta), flat over
// about f theta, wider than the map's middle cell here.
void SurfacesTest::smoothPeakFlux()
{
    TraceSettings s = dish(1, 0.6, Surface::smooth);
    s.receiverSize = 0.05;
    s.fluxGrid = 101;
    s.rays = 2000000;
    const TraceResult r = Trace(s);
    const double psi = 2 * std::atan(0.5 / (2 * 0.6));
    const double expected =
        s.reflectance * s.irradiance * std::pow(std::sin(psi) / std::sin(kSunAngularRadius), 2);
    const double centre = r.flux.wPerM2[50 * 101 + 50];
    const double cellShare =
        centre * std::pow(0.05 / 101, 2) / (s.reflectance * s.irradiance * r.apertureArea);
    VERIFY_WITHIN(centre, expected, 4 * expected / std::sqrt(cellShare * r.rays));
    QVERIFY(r.fluxPeak >= centre);
    VERIFY_WITHIN(r.fluxPeakCell, 0.05 / 101, 1e-15);  // the map's cell
    VERIFY_WITHIN(r.peakSuns, r.fluxPeak / s.irradiance, 1e-9);
    // The whole map holds what reaches the disc and the corners beyond it.
    double sum = 0;
    for (double v : r.flux.wPerM2) sum += v * std::pow(0.05 / 101, 2);
    QVERIFY(sum >= r.powerW * (1 - 1e-12));
    VERIFY_WITHIN(r.fluxMean, r.powerW / (kPi * 0.025 * 0.025), 1e-9 * r.fluxMean);
}

// The 36 x 9 in dish (f = 9 in, rim angle 90 degrees) on receivers at the focus.
void SurfacesTest::sanityFigures_data()
{
    QTest::addColumn<int>("surface");
    QTest::addColumn<int>("receiver");
    QTest::addColumn<double>("size");
    QTest::addColumn<double>("interceptLow");
    QTest::addColumn<double>("interceptHigh");
    QTest::addColumn<double>("d100Low");
    QTest::addColumn<double>("d100High");
    // Rim rays tilted a little down never rise through the focal plane: no disc catches all.
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("smooth, 6 in flat")
        << int(Surface::smooth) << int(Receiver::disc) << 6.0 << 0.97 << 0.985 << inf << inf;
    QTest::newRow("rings S16, 6 in flat")
        << int(Surface::rings) << int(Receiver::disc) << 6.0 << 0.69 << 0.72 << inf << inf;
    QTest::newRow("rings S16, ball") << int(Surface::rings) << int(Receiver::ball) << 2.6 << 1.0 << 1.0
                                     << 2.47 << 2.50;
    QTest::newRow("smooth, ideal ball")
        << int(Surface::smooth) << int(Receiver::ball) << 0.2 << 1.0 << 1.0 << 0.165 << 0.1675;
}

void SurfacesTest::sanityFigures()
{
    QFETCH(int, surface);
    QFETCH(int, receiver);
    QFETCH(double, size);
    QFETCH(double, interceptLow);
    QFETCH(double, interceptHigh);
    QFETCH(double, d100Low);
    QFETCH(double, d100High);
    TraceSettings s = dish(36, 9, Surface(surface));
    s.segments = 16;
    s.receiver = Receiver(receiver);
    s.receiverSize = size;
    s.rays = 1000000;
    const TraceResult r = Trace(s);
    QVERIFY2(r.intercept >= interceptLow && r.intercept <= interceptHigh,
             qPrintable(QString::number(r.intercept, 'g', 8)));
    QVERIFY2(r.d100 >= d100Low && r.d100 <= d100High, qPrintable(QString::number(r.d100, 'g', 8)));
}

// Every reflected ray ends on the receiver, on the dish again or out of the bowl. Where
// the figures are known: a disc over the whole opening lets nothing escape (the rim is
// level, so light leaves the bowl only through the opening); at the focus of a deep
// perfect dish under parallel rays, light from beyond r = 2f (above the focal plane) goes
// down through the focus onto the dish again, a share 1 - (2f / R)^2 of the plan, and the
// rest rises through the focus onto the disc.
void SurfacesTest::lightAccounted_data()
{
    QTest::addColumn<int>("surface");
    QTest::addColumn<int>("receiver");
    QTest::addColumn<double>("height");  // of the receiver over f; 0 = the rim's
    QTest::addColumn<double>("size");
    QTest::addColumn<double>("sunAngle");
    QTest::addColumn<double>("lostShare");  // expected; -1 = no figure
    QTest::addColumn<bool>("noneEscapes");
    const char* const surfaces[] = {"smooth", "rings", "petals", "facets"};
    const char* const receivers[] = {"disc", "square", "ball", "pot"};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            QTest::addRow("%s, %s", surfaces[i], receivers[j])
                << i << j << 1.0 << 0.05 << kSunAngularRadius << -1.0 << false;
    for (int i = 0; i < 4; ++i)
        QTest::addRow("%s, disc over the opening", surfaces[i])
            << i << int(Receiver::disc) << 0.0 << 1.0 << kSunAngularRadius << -1.0 << true;
    const double R = 0.5, f = 0.2;
    QTest::newRow("smooth, focus, parallel rays") << int(Surface::smooth) << int(Receiver::disc) << 1.0
                                                  << 1e-3 << 0.0 << 1 - std::pow(2 * f / R, 2) << true;
}

void SurfacesTest::lightAccounted()
{
    QFETCH(int, surface);
    QFETCH(int, receiver);
    QFETCH(double, height);
    QFETCH(double, size);
    QFETCH(double, sunAngle);
    QFETCH(double, lostShare);
    QFETCH(bool, noneEscapes);
    TraceSettings s = dish(1, 0.2, Surface(surface));  // rim angle 103 degrees
    s.receiver = Receiver(receiver);
    s.receiverHeight = height > 0 ? height * s.focalLength : 0.5 * 0.5 / (4 * s.focalLength);
    s.receiverSize = size;
    s.sunAngle = sunAngle;
    s.slopeErrorMrad = sunAngle > 0 ? 5 : 0;
    s.rays = 300000;
    const TraceResult r = Trace(s);
    QCOMPARE(r.onReceiver + r.lost + r.escaped, r.reflected);
    VERIFY_WITHIN(r.intercept + r.lostShare + r.escapedShare, 1.0, 1e-12);
    // Rim light goes down through a flat receiver's plane and on to the dish.
    if (s.receiver == Receiver::disc || s.receiver == Receiver::square) QVERIFY(r.lost > 0);
    if (noneEscapes) QCOMPARE(r.escaped, std::uint64_t {0});
    if (lostShare >= 0)
        VERIFY_WITHIN(r.lostShare, lostShare, 4 * std::sqrt(lostShare * (1 - lostShare) / r.rays));
}

// A pot of radius a and half height b centred on the focus of a perfect dish, under
// parallel rays: every ray heads for the centre, at the rim angle psi from straight up
// (tan(psi / 2) = r / 2f), so it meets the bottom for psi < atan(a / b), the lid for
// psi > 180 degrees - atan(a / b) and the side between. The pot's own shadow (r < a)
// takes the middle of the bottom's share.
void SurfacesTest::potFaces()
{
    const double R = 0.5, f = 0.08, a = 0.05, b = 0.05;  // rim angle 144.5 degrees
    TraceSettings s = dish(1, f, Surface::smooth);
    s.receiver = Receiver::pot;
    s.receiverSize = 2 * a;
    s.potHeight = 2 * b;
    s.sunAngle = 0;
    s.rays = 1000000;
    const TraceResult r = Trace(s);
    const double edge = std::atan(a / b);
    const double rBottom = 2 * f * std::tan(edge / 2), rLid = 2 * f * std::tan((kPi - edge) / 2);
    const double bottom = (rBottom * rBottom - a * a) / (R * R), lid = 1 - rLid * rLid / (R * R);
    const double side = 1 - bottom - lid - a * a / (R * R);
    const double whole = s.irradiance * s.reflectance * r.apertureArea;
    const auto within = [&](double share) { return 4 * std::sqrt(share * (1 - share) / r.rays) + 1e-12; };
    VERIFY_WITHIN(r.powerBottomW / whole, bottom, within(bottom));
    VERIFY_WITHIN(r.powerSideW / whole, side, within(side));
    VERIFY_WITHIN(r.powerLidW / whole, lid, within(lid));
    VERIFY_WITHIN(r.powerBottomW + r.powerSideW + r.powerLidW, r.powerW, 1e-9 * r.powerW);
    QCOMPARE(r.onReceiver, r.reflected);
    // The mean is over every face that takes light: side, bottom and lid.
    VERIFY_WITHIN(r.fluxMean * (2 * kPi * a * 2 * b + 2 * kPi * a * a), r.powerW, 1e-9 * r.powerW);
}

namespace {

// The power a pot's face map holds: its cells' flux times their area.
struct FacePowers {
    double bottom = 0, side = 0, lid = 0;
};

FacePowers powersOf(const PotFlux& p)
{
    FacePowers out;
    const double flat = (p.extent / p.n) * (p.extent / p.n);
    const double wall = p.circumference / p.around * (p.height / p.up);
    const std::size_t cells = static_cast<std::size_t>(p.n) * p.n;
    for (std::size_t k = 0; k < cells; ++k) {
        out.bottom += p.bottom()[k] * flat;
        out.lid += p.lid()[k] * flat;
    }
    for (std::size_t k = 0; k < static_cast<std::size_t>(p.around) * p.up; ++k)
        out.side += p.side()[k] * wall;
    return out;
}

}  // namespace

// Each face's map holds that face's power, where the light first meets the pot, whatever
// the surface and errors; a map narrower than the pot leaves the bottom's rim out. Nothing
// lands on the bottom's or the lid's map outside the pot's outline.
void SurfacesTest::potFaceMapsHoldTheFacesPower_data()
{
    QTest::addColumn<int>("surface");
    QTest::addColumn<double>("extent");  // of the bottom's and lid's maps, over W
    QTest::newRow("smooth") << int(Surface::smooth) << 1.0;
    QTest::newRow("rings") << int(Surface::rings) << 1.0;
    QTest::newRow("petals") << int(Surface::petals) << 1.0;
    QTest::newRow("facets") << int(Surface::facets) << 1.0;
    QTest::newRow("rings, map twice the pot") << int(Surface::rings) << 2.0;
    QTest::newRow("rings, map half the pot") << int(Surface::rings) << 0.5;
}

void SurfacesTest::potFaceMapsHoldTheFacesPower()
{
    QFETCH(int, surface);
    QFETCH(double, extent);
    const double a = 0.05;
    TraceSettings s = dish(1, 0.08, Surface(surface));  // rim angle 144.5 degrees: the lid is lit
    s.receiver = Receiver::pot;
    s.receiverSize = 2 * a;
    s.potHeight = 0.07;
    s.slopeErrorMrad = 3;
    s.trackingErrorDeg = 0.5;
    s.rays = 200000;
    s.fluxGrid = 24;
    s.fluxExtent = extent * 2 * a;
    const TraceResult r = Trace(s);
    const PotFlux& p = r.potFlux;
    QCOMPARE(p.n, 24);
    QCOMPARE(p.extent, extent * 2 * a);
    QVERIFY(r.flux.wPerM2.empty());  // a pot has its faces' maps, not the plane's
    QVERIFY(r.powerBottomW > 0 && r.powerSideW > 0 && r.powerLidW > 0);
    const FacePowers m = powersOf(p);
    VERIFY_WITHIN(m.side, r.powerSideW, 1e-9 * r.powerSideW);
    if (extent >= 1) {
        VERIFY_WITHIN(m.bottom, r.powerBottomW, 1e-9 * r.powerBottomW);
        VERIFY_WITHIN(m.lid, r.powerLidW, 1e-9 * r.powerLidW);
    } else {
        QVERIFY(m.bottom > 0.05 * r.powerBottomW && m.bottom < 0.95 * r.powerBottomW);
        QVERIFY(m.lid <= r.powerLidW * (1 + 1e-9));
    }
    // The face's W/m^2: the peak is the largest cell of the three maps.
    QCOMPARE(r.fluxPeak, *std::max_element(p.wPerM2.begin(), p.wPerM2.end()));
    QCOMPARE(r.fluxPeakCell, p.extent / p.n);
    const double cell = p.extent / p.n;
    for (int iy = 0; iy < p.n; ++iy)
        for (int ix = 0; ix < p.n; ++ix) {
            // The cell's nearest point to the axis.
            const double x0 = -p.extent / 2 + ix * cell, y0 = -p.extent / 2 + iy * cell;
            const double nx = std::clamp(0.0, x0, x0 + cell), ny = std::clamp(0.0, y0, y0 + cell);
            if (nx * nx + ny * ny <= a * a * (1 + 1e-9)) continue;
            const std::size_t k = static_cast<std::size_t>(iy) * p.n + ix;
            QCOMPARE(p.bottom()[k], 0.0);
            QCOMPARE(p.lid()[k], 0.0);
        }
}

// A pot of radius a and half height b centred on the focus of a perfect dish, under
// parallel rays: the ray from the dish at radius r heads for the centre at psi from straight
// down, tan(psi / 2) = r / 2f, in the plane of its own azimuth. It meets the wall at
// u = b - a / tan(psi) above the bottom, on its own azimuth, so the wall between heights u1
// and u2 takes the light of the dish between r(u1) and r(u2), the same all round; it meets
// the bottom at b tan(psi) from the axis, and the pot's shadow (r < a) leaves the bottom dark
// within b tan(2 atan(a / 2f)).
void SurfacesTest::potFaceMapsAtTheFocus()
{
    const double f = 0.08, a = 0.05, b = 0.05;
    TraceSettings s = dish(1, f, Surface::smooth);
    s.receiver = Receiver::pot;
    s.receiverSize = 2 * a;
    s.potHeight = 2 * b;
    s.sunAngle = 0;
    s.rays = 1000000;
    s.fluxGrid = 20;
    const TraceResult r = Trace(s);
    const PotFlux& p = r.potFlux;
    QCOMPARE(p.up, 20);  // as high as wide: rows as tall as the bottom's cells
    QCOMPARE(p.around, 63);
    const double G = s.irradiance * s.reflectance, A = r.sampledArea;
    const auto radiusFor = [&](double u) {
        const double psi = u < b ? std::atan(a / (b - u)) : u > b ? kPi - std::atan(a / (u - b)) : kPi / 2;
        return 2 * f * std::tan(psi / 2);
    };
    const auto within = [&](double power) {
        const double share = power / (G * A);
        return 4 * std::sqrt(share * (1 - share) / r.rays) * G * A + 1e-12;
    };
    const double wallCell = p.circumference / p.around * (p.height / p.up);
    for (int iv = 0; iv < p.up; ++iv) {
        double row = 0;
        for (int iu = 0; iu < p.around; ++iu) row += p.side()[iv * p.around + iu] * wallCell;
        const double r1 = radiusFor(iv * p.height / p.up), r2 = radiusFor((iv + 1) * p.height / p.up);
        const double expected = G * kPi * (r2 * r2 - r1 * r1);
        VERIFY_WITHIN(row, expected, within(expected));
    }
    // All round alike: eight sectors of the wall, by their columns' centres.
    double sector[8] = {};
    int columns[8] = {};
    for (int iu = 0; iu < p.around; ++iu) {
        const int k = static_cast<int>((iu + 0.5) * 8 / p.around);
        ++columns[k];
        for (int iv = 0; iv < p.up; ++iv) sector[k] += p.side()[iv * p.around + iu] * wallCell;
    }
    for (int k = 0; k < 8; ++k) {
        const double expected = r.powerSideW * columns[k] / p.around;
        VERIFY_WITHIN(sector[k], expected, within(expected));
    }
    // The bottom: dark within the shadow's ring, lit out to the rim.
    const double dark = b * std::tan(2 * std::atan(a / (2 * f)));
    const double cell = p.extent / p.n;
    double inside = 0, ring = 0;
    for (int iy = 0; iy < p.n; ++iy)
        for (int ix = 0; ix < p.n; ++ix) {
            const double x0 = -p.extent / 2 + ix * cell, y0 = -p.extent / 2 + iy * cell;
            const double fx = std::max(std::fabs(x0), std::fabs(x0 + cell));
            const double fy = std::max(std::fabs(y0), std::fabs(y0 + cell));
            const double v = p.bottom()[iy * p.n + ix] * cell * cell;
            if (fx * fx + fy * fy < dark * dark) inside += v;
            const double cx = x0 + cell / 2, cy = y0 + cell / 2;
            if (std::hypot(cx, cy) > dark + cell && std::hypot(cx, cy) < a - cell) ring += v;
        }
    QCOMPARE(inside, 0.0);
    QVERIFY(ring > 0.2 * r.powerBottomW);
}

// Seen along any sun direction near the axis, every point of a square-cut paraboloid is
// lit, and the horizontal plane's points map onto the dish with a Jacobian 1 - x tan(t) / 2f
// whose x term cancels over the square: the light reaching the dish is that of D^2 of the
// plane. Rays started only over the square lose what comes in over the low middle of the
// sides; the 36 x 9 in dish's intercept on a 5 in square with the sun 3 degrees off
// is 0.5559.
void SurfacesTest::squareApertureWholeProjection_data()
{
    QTest::addColumn<double>("tilt");
    QTest::addColumn<double>("sunAngle");
    QTest::addColumn<double>("intercept");  // 0 = no figure
    QTest::newRow("3 degrees, parallel rays") << 3.0 << 0.0 << 0.0;
    QTest::newRow("10 degrees, sun disc") << 10.0 << kSunAngularRadius << 0.0;
    QTest::newRow("3 degrees, 5 in square") << 3.0 << kSunAngularRadius << 0.5559;
}

void SurfacesTest::squareApertureWholeProjection()
{
    QFETCH(double, tilt);
    QFETCH(double, sunAngle);
    QFETCH(double, intercept);
    TraceSettings s = dish(36, 9, Surface::smooth);
    s.aperture = Aperture::square;
    s.receiver = Receiver::square;
    s.receiverSize = 5;
    s.trackingErrorDeg = tilt;
    s.sunAngle = sunAngle;
    s.rays = 1000000;
    const TraceResult r = Trace(s);
    const double share = static_cast<double>(r.reflected) / r.rays;
    VERIFY_WITHIN(share * r.sampledArea, 36.0 * 36,
                  4 * std::sqrt(share * (1 - share) / r.rays) * r.sampledArea);
    QVERIFY(r.escaped > 0);  // the rim dips: light leaves over the sides' middles
    if (intercept > 0) VERIFY_WITHIN(r.intercept, intercept, 4 * r.interceptError + 5e-5);
}

QTEST_APPLESS_MAIN(SurfacesTest)
#include "surfaces.moc"
