#include <QtTest>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <stdexcept>

#include "fit/MeasuredPoints.h"
#include "fit/OffsetDish.h"
#include "fit/Paraboloid.h"

using orvanta::fit::OffsetFocus;
using orvanta::fit::OffsetFocusFromTapes;

namespace {

constexpr double kDeg = 3.14159265358979323846 / 180;

// The largest value of a function with one peak on [lo, hi], by golden sections.
template <class F>
double peakOf(F f, double lo, double hi)
{
    const double g = (std::sqrt(5.0) - 1) / 2;
    for (int i = 0; i < 300; ++i) {
        const double a = hi - g * (hi - lo);
        const double b = lo + g * (hi - lo);
        if (f(a) > f(b))
            hi = b;
        else
            lo = a;
    }
    return f((lo + hi) / 2);
}

// An offset dish cut from z = (x^2 + y^2) / (4 f) by the plane through the points of the
// parabola at x1 and x2 (y = 0) that holds the y direction; measured as a builder would.
struct Cut {
    double f;
    double x1;
    double x2;

    double z(double x) const { return x * x / (4 * f); }
    double slope() const { return (z(x2) - z(x1)) / (x2 - x1); }
    double length() const { return std::hypot(x2 - x1, z(x2) - z(x1)); }  // H
    // Half the rim's width across at x: where the plane meets the paraboloid.
    double halfWidthAt(double x) const
    {
        const double q = 4 * f * (z(x1) + slope() * (x - x1)) - x * x;
        return q > 0 ? std::sqrt(q) : 0;
    }
    double width() const
    {
        return 2 * peakOf([&](double x) { return halfWidthAt(x); }, x1, x2);
    }  // W
    double depth() const  // d: square to the straightedge
    {
        const double h = length();
        return peakOf([&](double x) { return ((z(x1) + slope() * (x - x1)) - z(x)) * (x2 - x1) / h; }, x1,
                      x2);
    }
};

}  // namespace

class OffsetDishTest : public QObject {
    Q_OBJECT

private slots:
    void published_data();
    void published();
    void geometry_data();
    void geometry();
    void tiltedCloudFitAgrees_data();
    void tiltedCloudFitAgrees();
    void refusals_data();
    void refusals();
};

void OffsetDishTest::published_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("length");
    QTest::addColumn<double>("depth");
    QTest::addColumn<double>("f");
    QTest::addColumn<double>("tolerance");
    QTest::newRow("W 460, H 500, d 43 mm") << 460.0 << 500.0 << 43.0 << 282.95 << 0.005;
    QTest::newRow("W 90, H 100, d 8.5 cm") << 90.0 << 100.0 << 8.5 << 53.6 << 0.005;
    QTest::newRow("a centred 1.8 m dish 29 cm deep") << 180.0 << 180.0 << 29.0 << 69.8 << 0.05;
}

void OffsetDishTest::published()
{
    QFETCH(double, width);
    QFETCH(double, length);
    QFETCH(double, depth);
    QFETCH(double, f);
    QFETCH(double, tolerance);
    const OffsetFocus o = OffsetFocusFromTapes(width, length, depth);
    QVERIFY2(std::fabs(o.focalLength - f) < tolerance, qPrintable(QString::number(o.focalLength, 'g', 10)));
    if (width == length) {
        // A centred dish: the feed looks straight down the axis, both rims as far.
        QCOMPARE(o.rimTiltDeg, 0.0);
        QVERIFY(std::fabs(o.feedAimDeg) < 1e-12);
        QVERIFY(std::fabs(o.focusToLowerRim - o.focusToUpperRim) < 1e-9);
        QVERIFY(std::fabs(o.fOverDEquivalent - o.focalLength / width) < 1e-12);
        QVERIFY(std::fabs(o.lowerRimFromAxis + width / 2) < 1e-9);
    }
}

void OffsetDishTest::geometry_data()
{
    QTest::addColumn<double>("f");
    QTest::addColumn<double>("x1");
    QTest::addColumn<double>("x2");
    QTest::newRow("a satellite dish, mm") << 300.0 << 20.0 << 520.0;
    QTest::newRow("well off the axis, cm") << 60.0 << 25.0 << 110.0;
    QTest::newRow("the vertex inside the rim") << 400.0 << -100.0 << 500.0;
    QTest::newRow("centred") << 500.0 << -300.0 << 300.0;
}

// The tape measures of a cut paraboloid give back its focus: the distances to the rim
// points, the foot of the focus on the rim plane, and the feed's aim from the vectors.
void OffsetDishTest::geometry()
{
    QFETCH(double, f);
    QFETCH(double, x1);
    QFETCH(double, x2);
    const Cut cut {f, x1, x2};
    const OffsetFocus o = OffsetFocusFromTapes(cut.width(), cut.length(), cut.depth());
    const double tol = 1e-7 * f;

    QVERIFY2(std::fabs(o.focalLength - f) < tol, qPrintable(QString::number(o.focalLength, 'g', 15)));
    // acos(W / H) magnifies the rounding of W near W = H: 1e-13 of W turns the rim by 1e-6 deg.
    const double angleTol = 1e-5;
    QVERIFY(std::fabs(o.rimTiltDeg - std::atan(cut.slope()) / kDeg) < angleTol);
    QVERIFY(std::fabs(o.lowerRimFromAxis - x1) < tol);
    // Vectors in the plane of symmetry, (x, z), the focus at (0, f).
    const double p1x = x1 - 0, p1z = cut.z(x1) - f;
    const double p2x = x2 - 0, p2z = cut.z(x2) - f;
    const double d1 = std::hypot(p1x, p1z);
    const double d2 = std::hypot(p2x, p2z);
    QVERIFY(std::fabs(o.focusToLowerRim - d1) < tol);
    QVERIFY(std::fabs(o.focusToUpperRim - d2) < tol);

    const double h = cut.length();
    const double ux = (x2 - x1) / h, uz = (cut.z(x2) - cut.z(x1)) / h;  // along the rim plane
    QVERIFY(std::fabs(o.focusAlongRim - (-p1x * ux - p1z * uz)) < tol);
    QVERIFY(std::fabs(o.focusAboveRimPlane - std::fabs(-p1x * uz + p1z * ux)) < tol);

    // The feed's aim halves the angle between the two rim points; angles from straight down.
    const double bx = p1x / d1 + p2x / d2, bz = p1z / d1 + p2z / d2;
    const double aim = std::atan2(bx, -bz) / kDeg;
    const double half = std::acos((p1x * p2x + p1z * p2z) / (d1 * d2)) / 2 / kDeg;
    QVERIFY(std::fabs(o.feedAimDeg - aim) < angleTol);
    QVERIFY(std::fabs(o.feedHalfAngleDeg - half) < angleTol);
    // The rim plane's normal away from the focus, in the same angles.
    const double away = std::atan2(uz, ux) / kDeg;
    QVERIFY(std::fabs(o.feedAimFromRimNormalDeg - (aim - away)) < angleTol);
    // A centred dish of that f/D has the same rim angle at its focus.
    const double q = o.fOverDEquivalent;
    const double rimAngle = std::atan2(0.5, q - 1 / (16 * q)) / kDeg;
    QVERIFY2(std::fabs(rimAngle - half) < angleTol, qPrintable(QString("%1 %2").arg(rimAngle).arg(half)));
}

void OffsetDishTest::tiltedCloudFitAgrees_data()
{
    QTest::addColumn<double>("sigma");
    QTest::newRow("exact") << 0.0;
    QTest::newRow("noise 0.3 mm") << 0.3;
}

// The points of an offset dish in the frame of its rim (x from the lower rim to the upper,
// z square to the rim plane), fitted with the tilt: the paraboloid of the tape measures,
// leaning toward the upper rim by the rim plane's tilt.
void OffsetDishTest::tiltedCloudFitAgrees()
{
    QFETCH(double, sigma);
    const Cut cut {282.95, 11.0, 471.0};
    const OffsetFocus o = OffsetFocusFromTapes(cut.width(), cut.length(), cut.depth());
    const double centre = (cut.x1 + cut.x2) / 2;
    const double radius = cut.width() / 2;
    const double h = cut.length();
    const double ux = (cut.x2 - cut.x1) / h, uz = (cut.z(cut.x2) - cut.z(cut.x1)) / h;
    const double mx = centre, mz = (cut.z(cut.x1) + cut.z(cut.x2)) / 2;

    std::mt19937 gen(7);
    std::uniform_real_distribution<double> u(-1, 1);
    std::normal_distribution<double> noise(0, sigma > 0 ? sigma : 1);
    orvanta::fit::MeasuredPoints mp;
    while (mp.points.size() < 3000) {
        const double a = u(gen);
        const double b = u(gen);
        if (a * a + b * b > 1) continue;
        const double x = centre + radius * a;
        const double y = radius * b;
        const double z = (x * x + y * y) / (4 * cut.f) + (sigma > 0 ? sigma * noise(gen) : 0);
        mp.points.push_back({(x - mx) * ux + (z - mz) * uz, y, -(x - mx) * uz + (z - mz) * ux});
        mp.lines.push_back(static_cast<std::uint32_t>(mp.points.size()));
    }
    orvanta::fit::CheckOptions options;
    options.tilt = true;
    const orvanta::fit::CheckResult r = orvanta::fit::CheckMeasuredDish(mp, options);
    if (sigma == 0) {
        QVERIFY2(std::fabs(r.focalLength - o.focalLength) < 1e-7,
                 qPrintable(QString("%1 %2").arg(r.focalLength, 0, 'g', 12).arg(o.focalLength, 0, 'g', 12)));
        QVERIFY(std::fabs(*r.tiltXDeg - o.rimTiltDeg) < 1e-7);
        QVERIFY(std::fabs(*r.tiltYDeg) < 1e-7);
    } else {
        QVERIFY2(std::fabs(r.focalLength - o.focalLength) < 4 * r.focalLengthError,
                 qPrintable(QString("%1 +- %2").arg(r.focalLength).arg(r.focalLengthError)));
        QVERIFY(std::fabs(*r.tiltXDeg - o.rimTiltDeg) < 0.5);
    }
    // The axis-z fit takes the same points for another, wrong, paraboloid.
    const orvanta::fit::CheckResult plain = orvanta::fit::CheckMeasuredDish(mp);
    QVERIFY(std::fabs(plain.focalLength - o.focalLength) > 20);
}

void OffsetDishTest::refusals_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("length");
    QTest::addColumn<double>("depth");
    QTest::addColumn<QString>("message");
    const QString positive = "the width, the length and the depth must be positive lengths";
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("wider than long")
        << 510.0 << 500.0 << 43.0
        << "the width (across the short axis) is more than the length (along the "
           "long axis): measure W across, H along";
    QTest::newRow("no depth") << 460.0 << 500.0 << 0.0 << positive;
    QTest::newRow("a negative width") << -460.0 << 500.0 << 43.0 << positive;
    QTest::newRow("NaN") << 460.0 << std::nan("") << 43.0 << positive;
    QTest::newRow("infinite") << 460.0 << inf << 43.0 << positive;
}

void OffsetDishTest::refusals()
{
    QFETCH(double, width);
    QFETCH(double, length);
    QFETCH(double, depth);
    QFETCH(QString, message);
    try {
        OffsetFocusFromTapes(width, length, depth);
        QFAIL("the tapes were taken");
    } catch (const std::invalid_argument& e) {
        QCOMPARE(QString::fromStdString(e.what()), message);
    }
}

QTEST_APPLESS_MAIN(OffsetDishTest)
#include "offset_dish.moc"
