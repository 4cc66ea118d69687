/*
 * Checks dishes described by measured points against exact paraboloids, known deformations and
 * brute-force references. Helpers make synthetic ribs or scattered points, the factories turn them
 * into a MeasuredShape, and the tests then look at it at rising levels: the one-dimensional
 * interpolant, the fitted height, single ray contacts, and whole traces with a search for the
 * receiver height. Random inputs come from fixed seeds, so a failure repeats from run to run. Each
 * test builds its own shape and shares no state with the others.
 */
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <random>

#include "optics/MeasuredSurface.h"
#include "optics/MeasuredTrace.h"
#include "optics/Optics.h"
#include "optics/Search.h"

using namespace orvanta::optics;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Radii 0..R in n steps and the heights of z = r^2 / (4 f).
ProfileRib parabolaRib(double R, double f, int n)
{
    ProfileRib rib;
    // The loop includes both ends, so n steps give n + 1 points. R * i is already a double, so no
    // integer division creeps in: R = 0.5, f = 0.25, n = 12 ends at r = 0.5, z = 0.25.
    for (int i = 0; i <= n; ++i) {
        const double r = R * i / n;
        rib.r.push_back(r);
        rib.z.push_back(r * r / (4 * f));
    }
    return rib;
}

// Points uniform over the disc of radius R on z = r^2 / (4 f) + extra(x, y) + noise.
template <class Extra>
std::vector<std::array<double, 3>> cloud(double R, double f, int n, double noise, Extra extra,
                                         unsigned seed = 5)
{
    std::mt19937_64 gen(seed);
    std::uniform_real_distribution<double> uni(-R, R);
    std::normal_distribution<double> gauss(0, 1);
    std::vector<std::array<double, 3>> pts;
    while (static_cast<int>(pts.size()) < n) {
        const double x = uni(gen), y = uni(gen);
        // Rejecting the corners of the square is what makes the density uniform over the disc.
        // Rejected draws do not count towards n, and the rim point below comes on top, so the
        // result holds n + 1 points.
        if (x * x + y * y > R * R) continue;
        pts.push_back({x, y, (x * x + y * y) / (4 * f) + extra(x, y) + noise * gauss(gen)});
    }
    // One point on the rim fixes the aperture at R exactly.
    pts.push_back({R, 0, R * R / (4 * f) + extra(R, 0)});
    return pts;
}

TraceSettings traced(double f, std::shared_ptr<const MeasuredShape> shape)
{
    TraceSettings s;
    // A null shape asks for the smooth design, whose diameter of 1 matches the R = 0.5 used by the
    // tests. The shape has to be read here and for the surface kind before it is moved from below.
    s.diameter = shape ? 2 * shape->radius() : 1;
    s.focalLength = f;
    s.surface = shape ? Surface::measured : Surface::smooth;
    s.measured = std::move(shape);
    s.receiverSize = 0.008;
    s.rays = 200000;
    s.fluxGrid = 0;
    s.seed = 3;
    return s;
}

}  // namespace

// QtTest runs the private slots in the order declared; a slot ending in _data only fills the table
// of rows for the test it is named after.
class MeasuredTest : public QObject {
    Q_OBJECT

private slots:
    void interpolant_data();
    void interpolant();
    void refusedProfiles();
    void zernikeTerms_data();
    void zernikeTerms();
    void exits_data();
    void exits();
    void sameAsSmooth_data();
    void sameAsSmooth();
    void bestHeightMovesToMeasuredFocus();
};

// Through every point, and between two points no higher than the higher nor lower than the
// lower, in order: data that rises gives a curve that rises.
void MeasuredTest::interpolant_data()
{
    QTest::addColumn<std::vector<double>>("x");
    QTest::addColumn<std::vector<double>>("y");
    QTest::newRow("parabola, even steps")
        << std::vector<double> {0, 1, 2, 3, 4} << std::vector<double> {0, 1, 4, 9, 16};
    QTest::newRow("flat stretch") << std::vector<double> {0, 1, 2, 3, 4, 5}
                                  << std::vector<double> {0, 0, 0, 1, 1, 3};
    QTest::newRow("steep step, uneven")
        << std::vector<double> {0, 0.1, 0.2, 3, 3.05, 7} << std::vector<double> {0, 0.01, 0.02, 5, 9, 9.5};
    QTest::newRow("falling then rising")
        << std::vector<double> {0, 1, 2, 4, 5} << std::vector<double> {3, 1, 0.5, 2, 8};
    QTest::newRow("two points") << std::vector<double> {1, 2} << std::vector<double> {1, 4};
}

void MeasuredTest::interpolant()
{
    QFETCH(std::vector<double>, x);
    QFETCH(std::vector<double>, y);
    const MonotoneCubic c(x, y);
    // QCOMPARE on doubles is relative, so at a knot whose height is 0 the curve has to return
    // exactly 0.
    for (std::size_t i = 0; i < x.size(); ++i) QCOMPARE(c.value(x[i]), y[i]);
    for (std::size_t i = 0; i + 1 < x.size(); ++i) {
        const double lo = std::min(y[i], y[i + 1]), hi = std::max(y[i], y[i + 1]);
        // A flat interval counts as rising. There lo equals hi, so the bounds check alone already
        // pins the curve to that height within 1e-12.
        const double sign = y[i + 1] >= y[i] ? 1 : -1;
        double previous = y[i];
        for (int k = 1; k <= 200; ++k) {
            const double v = c.value(x[i] + (x[i + 1] - x[i]) * k / 200);
            QVERIFY2(v >= lo - 1e-12 && v <= hi + 1e-12, qPrintable(QString("interval %1").arg(i)));
            QVERIFY2(sign * (v - previous) >= -1e-12, qPrintable(QString("turns in interval %1").arg(i)));
            previous = v;
        }
    }
    // The slope is the value's derivative.
    for (double t : {0.3, 0.77}) {
        // In each row both fractions land strictly between knots, for example 1.2 and 3.08 on the
        // even parabola, so the central difference stays within one piece of the curve.
        const double at = x.front() + t * (x.back() - x.front()), h = 1e-6;
        QVERIFY(std::fabs(c.slope(at) - (c.value(at + h) - c.value(at - h)) / (2 * h))
                < 1e-5 * (1 + std::fabs(c.slope(at))));
    }
}

void MeasuredTest::refusedProfiles()
{
    // No ribs at all is refused, and so is a rib whose two points share one radius and therefore
    // span nothing.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, MeasuredShape::FromProfile({}));
    ProfileRib one;
    one.r = {0.2, 0.2};
    one.z = {0.1, 0.1};
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, MeasuredShape::FromProfile({one}));
    // Asking for 3 points yields 4 with the rim point, still too few for a fit.
    QVERIFY_THROWS_EXCEPTION(
        std::invalid_argument,
        MeasuredShape::FromCloud(cloud(0.5, 0.25, 3, 0, [](double, double) { return 0.0; }), 0.25));
}

// Cross-validation asks for almost nothing when the residual is noise, and for the orders a
// real deformation has; the surface then follows the deformation, not the noise.
void MeasuredTest::zernikeTerms_data()
{
    QTest::addColumn<int>("kind");  // 0 noise, 1 astigmatism and coma, 2 a rim dip of order 6
    QTest::addColumn<int>("fewest");
    QTest::addColumn<int>("most");
    QTest::newRow("noise only") << 0 << 1 << 3;
    // A full set of Zernike terms up to order N has (N + 1)(N + 2) / 2 members: 10 for order 3,
    // which coma needs, 28 for order 6 and 45 for order 8.
    QTest::newRow("astigmatism and coma") << 1 << 10 << 45;
    QTest::newRow("order 6 rim dip") << 2 << 28 << 45;
}

void MeasuredTest::zernikeTerms()
{
    QFETCH(int, kind);
    QFETCH(int, fewest);
    QFETCH(int, most);
    const double R = 0.5, f = 0.3, noise = 0.5e-3;
    const auto extra = [&](double x, double y) {
        // Coordinates are scaled to the rim, so the coefficients are heights there: kind 1 reaches
        // 2e-3 + 1.5e-3 = 3.5e-3 at u = 1, v = 0, and kind 2 reaches -3e-3, both well above the
        // noise of 0.5e-3.
        const double u = x / R, v = y / R, r2 = u * u + v * v;
        if (kind == 1) return 2e-3 * (u * u - v * v) + 1.5e-3 * (3 * r2 - 2) * u;
        if (kind == 2) return -3e-3 * r2 * r2 * r2;
        return 0.0;
    };
    const auto shape = MeasuredShape::FromCloud(cloud(R, f, 20000, noise, extra), f);
    QVERIFY2(shape->terms() >= fewest && shape->terms() <= most, qPrintable(QString::number(shape->terms())));
    double worst = 0;
    for (int i = 0; i < 200; ++i) {
        // The remainder picks one of 20 radii and the integer quotient one of 10 directions, 36
        // degrees apart. The square root spaces the radii by equal area, from about 0.16 R to 0.99
        // R, so the probes come close to the rim without leaving the aperture.
        const double r = R * std::sqrt((i % 20 + 0.5) / 20), a = 2 * kPi * (i / 20) / 10;
        const double x = r * std::cos(a), y = r * std::sin(a);
        worst = std::max(worst, std::fabs(shape->height(x, y) - (x * x + y * y) / (4 * f) - extra(x, y)));
    }
    // The bound is half the scatter of a single point, which the surface can only meet by
    // averaging over many points.
    QVERIFY2(worst < noise / 2, qPrintable(QString::number(worst)));
}

// The contact of a ray, entering or leaving, against stepping finely along it on the
// shape's own height, and the normal against the height's slope by differences.
void MeasuredTest::exits_data()
{
    QTest::addColumn<int>("kind");  // 0 a wavy cloud, 1 three ribs of different depth
    QTest::newRow("wavy cloud") << 0;
    QTest::newRow("three ribs") << 1;
}

void MeasuredTest::exits()
{
    QFETCH(int, kind);
    const double R = 0.5, f = 0.25;
    std::shared_ptr<const MeasuredShape> shape;
    if (kind == 0) {
        shape = MeasuredShape::FromCloud(cloud(R, f, 5000, 0,
                                               [&](double x, double y) {
                                                   const double u = x / R, v = y / R;
                                                   return 4e-3 * (u * u - v * v) + 3e-3 * u * u * u * v;
                                               }),
                                         f, 15);
    } else {
        // The ribs disagree at the rim, with heights of 0.25, about 0.260 and about 0.240, so the
        // surface really varies with the angle; their different point counts also keep the radii
        // from lining up.
        shape = MeasuredShape::FromProfile(
            {parabolaRib(R, 0.25, 12), parabolaRib(R, 0.24, 9), parabolaRib(R, 0.26, 15)});
    }
    detail::MeasuredTraceSurface surf;
    surf.init(*shape);
    std::mt19937_64 gen(7);
    std::uniform_real_distribution<double> uni(-1, 1);
    int met = 0;
    for (int ray = 0; ray < 400; ++ray) {
        double x, y;
        do {
            x = R * uni(gen);
            y = R * uni(gen);
        } while (x * x + y * y > 0.98 * R * R);
        // Even rays come down from the top of the surface, tilted by up to 0.6 rad. Odd rays start
        // on the dish and go up, tilted by up to 1.3 rad, so some leave freely and others meet the
        // opposite wall.
        const bool down = ray % 2 == 0;
        const double tilt = (down ? 0.6 : 1.3) * std::fabs(uni(gen)), az = kPi * uni(gen);
        detail::V3 d {std::sin(tilt) * std::cos(az), std::sin(tilt) * std::sin(az), std::cos(tilt)};
        detail::V3 p {x, y, surf.zTop};
        if (down)
            d.z = -d.z;
        else
            p.z = shape->height(x, y) + 1e-7 * R;
        const auto above = [&](double t) {
            return p.z + t * d.z - shape->height(p.x + t * d.x, p.y + t * d.y);
        };
        const auto inside = [&](double t) { return std::hypot(p.x + t * d.x, p.y + t * d.y) <= R; };
        double brute = detail::kInf;
        const double step = R / 2000;
        // Steps of R / 2000 look for the first place where the ray is below the surface. The march
        // ends without a contact once t0 has left the aperture.
        for (double t0 = 1e-9, t1 = step; inside(t0); t0 = t1, t1 += step) {
            if (above(t1) >= 0) continue;
            // Bisection keeps t0 above the surface and t1 below it; 80 halvings of a step of
            // 2.5e-4 go past what a double can resolve. As t1 may lie outside the rim, the
            // crossing found is tested against the aperture once more.
            for (int i = 0; i < 80; ++i) {
                const double mid = (t0 + t1) / 2;
                (above(mid) >= 0 ? t0 : t1) = mid;
            }
            brute = inside(t0) ? t0 : detail::kInf;
            break;
        }
        detail::Contact c {0, {0, 0, 0}, 0, 0};
        const bool hit = surf.exit(p, d, -1, 1e-9, c) && surf.onDish(c);
        // Misses have to agree as well as hits, so a contact invented beyond the rim fails here.
        QCOMPARE(hit, brute < detail::kInf);
        if (!hit) continue;
        ++met;
        QVERIFY2(std::fabs(c.t - brute) < 1e-9, qPrintable(QString("ray %1: %2 against %3, above %4 %5")
                                                               .arg(ray)
                                                               .arg(c.t, 0, 'g', 15)
                                                               .arg(brute, 0, 'g', 15)
                                                               .arg(above(c.t))
                                                               .arg(above(brute))));
        const double h = 1e-6;
        const double gx = (shape->height(c.q.x + h, c.q.y) - shape->height(c.q.x - h, c.q.y)) / (2 * h);
        const double gy = (shape->height(c.q.x, c.q.y + h) - shape->height(c.q.x, c.q.y - h)) / (2 * h);
        const detail::V3 n = surf.normal(c);
        if (kind == 1
            && std::fabs(std::atan2(c.q.y, c.q.x) / (2 * kPi / 3)
                         - std::lround(std::atan2(c.q.y, c.q.x) / (2 * kPi / 3)) - 0.5)
                   < 1e-4)
            continue;  // on a sector border
        // The x and y components are compared directly with the negated slopes, so the normal is
        // expected in the unnormalised form (-dz/dx, -dz/dy, ...); scaling it to unit length would
        // break this check.
        QVERIFY(std::fabs(n.x + gx) < 1e-6 && std::fabs(n.y + gy) < 1e-6);
    }
    // Only 200 of the 400 rays go down, so more than 210 contacts means at least 11 rays going up
    // have met the dish too.
    QVERIFY2(met > 210, qPrintable(QString::number(met)));
}

// An exact paraboloid measured as a profile (one rib or several) or as a cloud traces as the
// smooth design does, within the Monte Carlo error.
void MeasuredTest::sameAsSmooth_data()
{
    QTest::addColumn<int>("kind");  // 0 profile, 1 three ribs, 2 cloud
    QTest::addColumn<double>("sunAngle");
    QTest::newRow("profile, sun") << 0 << 4.65e-3;
    QTest::newRow("three ribs, sun") << 1 << 4.65e-3;
    QTest::newRow("cloud, sun") << 2 << 4.65e-3;
    QTest::newRow("cloud, wide sun") << 2 << 12e-3;
}

void MeasuredTest::sameAsSmooth()
{
    QFETCH(int, kind);
    QFETCH(double, sunAngle);
    const double R = 0.5, f = 0.3;
    std::shared_ptr<const MeasuredShape> shape;
    if (kind == 0) shape = MeasuredShape::FromProfile({parabolaRib(R, f, 25)});
    if (kind == 1)
        shape =
            MeasuredShape::FromProfile({parabolaRib(R, f, 10), parabolaRib(R, f, 17), parabolaRib(R, f, 31)});
    if (kind == 2)
        shape = MeasuredShape::FromCloud(cloud(R, f, 3000, 0, [](double, double) { return 0.0; }), f);
    TraceSettings smooth = traced(f, nullptr), measured = traced(f, shape);
    smooth.sunAngle = measured.sunAngle = sunAngle;
    const TraceResult a = Trace(smooth), b = Trace(measured);
    // The errors of the two traces are combined as if independent, and the intercepts may differ
    // by three times that.
    const double sigma = std::hypot(a.interceptError, b.interceptError);
    QVERIFY2(a.intercept > 0.2 && a.intercept < 0.99,
             qPrintable(QString::number(a.intercept)));  // small enough to tell
    QVERIFY2(std::fabs(a.intercept - b.intercept) <= 3 * sigma,
             qPrintable(QString("%1 against %2").arg(a.intercept).arg(b.intercept)));
    QVERIFY(std::fabs(a.d90 - b.d90) <= 0.02 * a.d90);
    QVERIFY(b.quality.rmsSlopeErrorMrad < 0.01);
}

// A dish built to f = 0.25 that came out as f = 0.3: the best receiver height is the
// measured shape's focus, not the design's.
void MeasuredTest::bestHeightMovesToMeasuredFocus()
{
    const double R = 0.5;
    // One focus lies above the design's 0.25 and one below, so the search has to move both ways.
    // The tolerance for 0.3 is 0.003, far less than the 0.05 between the two foci, so an answer
    // left at the design focus fails.
    for (const double measuredF : {0.3, 0.22}) {
        TraceSettings s = traced(0.25, MeasuredShape::FromProfile({parabolaRib(R, measuredF, 30)}));
        s.receiverSize = 0.01;
        s.rays = 100000;
        const BestHeight best = BestReceiverHeight(s);
        QVERIFY2(std::fabs(best.height - measuredF) < 0.01 * measuredF,
                 qPrintable(QString::number(best.height)));
        QVERIFY(best.intercept > best.givenIntercept + 0.2);
    }
}

// The tests need no application object or event loop. The moc output is included below because the
// Q_OBJECT class is defined in this source file.
QTEST_APPLESS_MAIN(MeasuredTest)
#include "measured.moc"
