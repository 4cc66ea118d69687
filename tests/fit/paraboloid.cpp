/*
 * Tests the paraboloid fit on dishes whose shape is known beforehand. Helper functions place a
 * dish in space, sample points from it with or without noise, and pack them as MeasuredPoints;
 * these go through CheckMeasuredDish, and the CheckResult is compared with the figures the dish
 * was made from. ResidualOf is tested directly, on a surface set by hand, against distances and
 * ray paths worked out separately. Functions ending in _data supply the rows that the test of the
 * same name then fetches one at a time. The tests share no state, and the noise comes from fixed
 * seeds, so a failing row can be run again on the same points.
 */
#include <QtTest>

#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "fit/MeasuredPoints.h"
#include "fit/Paraboloid.h"

using orvanta::fit::CheckMeasuredDish;
using orvanta::fit::CheckOptions;
using orvanta::fit::CheckResult;
using orvanta::fit::DesignDish;
using orvanta::fit::FittedParaboloid;
using orvanta::fit::MeasuredPoint;
using orvanta::fit::MeasuredPoints;
using orvanta::fit::PointsLayout;
using orvanta::fit::ResidualOf;

namespace {

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<Vec3, 3>;  // rows

constexpr double kDeg = 3.14159265358979323846 / 180;

// Takes the rows of m against v. With a matrix from turn, whose columns are the local axes seen
// from the world, this carries local coordinates to world ones.
Vec3 times(const Mat3& m, const Vec3& v)
{
    return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2],
            m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
            m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

// For a pure turn the transpose is also the inverse, so this gives the way back from world to
// local without solving anything.
Mat3 transposed(const Mat3& m)
{
    return {{{m[0][0], m[1][0], m[2][0]}, {m[0][1], m[1][1], m[2][1]}, {m[0][2], m[1][2], m[2][2]}}};
}

// The turn about the unit vector u by an angle (Rodrigues).
Mat3 turn(Vec3 u, double angle)
{
    // u must have length 1, otherwise the matrix stretches as well as turns. The sense is
    // right-handed: about z by 90 degrees, c = 0 and s = 1, and (1, 0, 0) goes to (0, 1, 0).
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double t = 1 - c;
    return {{{c + u[0] * u[0] * t, u[0] * u[1] * t - u[2] * s, u[0] * u[2] * t + u[1] * s},
             {u[1] * u[0] * t + u[2] * s, c + u[1] * u[1] * t, u[1] * u[2] * t - u[0] * s},
             {u[2] * u[0] * t - u[1] * s, u[2] * u[1] * t + u[0] * s, c + u[2] * u[2] * t}}};
}

// The turn that takes z to the axis leaning tiltX toward +x and tiltY toward +y (degrees).
Mat3 leaning(double tiltXDeg, double tiltYDeg)
{
    // The two tilts are measured separately in the xz and yz planes, so their tangents are the
    // axis's slopes dx/dz and dy/dz; with z set to 1 they give its direction before scaling.
    Vec3 n = {std::tan(tiltXDeg * kDeg), std::tan(tiltYDeg * kDeg), 1};
    const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + 1);
    for (double& c : n) c /= len;
    // Once n has length 1, its horizontal part is the sine of the angle between the axis and z.
    const double sine = std::sqrt(n[0] * n[0] + n[1] * n[1]);
    // With no lean the turning axis below would be 0 / 0, so the identity is returned instead.
    if (sine == 0) return turn({0, 0, 1}, 0);
    // The turning axis is z cross n, scaled to length 1, so the shortest turn takes z onto n. For
    // tilts of 45 and 0 degrees n is (0.707, 0, 0.707), the axis is (0, 1, 0) and the angle 45
    // degrees.
    return turn({-n[1] / sine, n[0] / sine, 0}, std::acos(n[2]));
}

// A paraboloid z' = rho'^2 / (4 f) placed at a vertex, its own frame turned by `frame`
// (local to world), points spread over a disc of the local x'y' plane.
struct Dish {
    // When fLong is set, this focal length holds along the local y' alone.
    double f = 500;
    Vec3 vertex {};
    Mat3 frame = turn({0, 0, 1}, 0);
    double radius = 500;  // of the disc of points
    Vec3 discCentre {};  // local x', y'
    double fLong = 0;  // > 0: elliptical, this focal length along the local x'
};

// The offset is added along the dish's own axis before the turn, so it is neither square to the
// surface nor, on a leaning dish, along the world's z. The vertex is added last, in world
// coordinates.
Vec3 surfacePoint(const Dish& d, double lx, double ly, double offset = 0)
{
    const double fx = d.fLong > 0 ? d.fLong : d.f;
    const double lz = lx * lx / (4 * fx) + ly * ly / (4 * d.f) + offset;
    const Vec3 w = times(d.frame, {lx, ly, lz});
    return {d.vertex[0] + w[0], d.vertex[1] + w[1], d.vertex[2] + w[2]};
}

// n points on the disc, each moved along the local axis by noise of sd sigma, cut at
// clip sigmas when clip > 0.
MeasuredPoints cloud(const Dish& d, int n, double sigma, std::uint32_t seed, double clip = 0)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-1, 1);
    std::normal_distribution<double> noise(0, 1);
    MeasuredPoints mp;
    mp.layout = PointsLayout::Cloud;
    // Pairs are drawn in a square and those outside the unit circle thrown away, which spreads the
    // points evenly over the disc. About pi / 4 of the draws are kept, so the loop runs until n
    // points are in rather than n times.
    while (mp.points.size() < static_cast<std::size_t>(n)) {
        const double a = u(gen);
        const double b = u(gen);
        if (a * a + b * b > 1) continue;
        // e is in units of sigma until surfacePoint is called. With sigma 0 no normal deviate is
        // drawn and the points lie on the surface to rounding.
        double e = sigma > 0 ? noise(gen) : 0;
        // Deviates past the limit are set to the limit, not drawn again, so the number of points
        // and their places on the disc do not depend on how many were cut.
        if (clip > 0) e = std::max(-clip, std::min(clip, e));
        const Vec3 p =
            surfacePoint(d, d.discCentre[0] + d.radius * a, d.discCentre[1] + d.radius * b, sigma * e);
        mp.points.push_back({p[0], p[1], p[2]});
        // The size is read after the push, so lines count from 1; the refusal messages quote these
        // numbers.
        mp.lines.push_back(static_cast<std::uint32_t>(mp.points.size()));
    }
    return mp;
}

// Points on the parabola with its vertex at (r0, z0), equally spaced with both ends included. n
// must be at least 2, since the step divides by n - 1: from 0 to 900 with n = 19 the readings are
// 50 apart.
MeasuredPoints profile(double f, double r0, double z0, double from, double to, int n, double sigma,
                       std::uint32_t seed)
{
    std::mt19937 gen(seed);
    std::normal_distribution<double> noise(0, 1);
    MeasuredPoints mp;
    mp.layout = PointsLayout::Profile;
    mp.ribCount = 1;
    for (int i = 0; i < n; ++i) {
        const double r = from + (to - from) * i / (n - 1);
        const double e = sigma > 0 ? sigma * noise(gen) : 0;
        mp.points.push_back({r, 0, z0 + (r - r0) * (r - r0) / (4 * f) + e});
        mp.lines.push_back(static_cast<std::uint32_t>(i + 1));
        // The points form a single rib, number 0, in step with the ribCount of 1 above; ribs holds
        // one entry for each point.
        mp.ribs.push_back(0);
    }
    return mp;
}

// Takes points as given, for shapes that cloud and profile cannot make. For a profile the y of
// each point is replaced by 0, and p[0] serves as the distance along the rib.
MeasuredPoints listed(PointsLayout layout, const std::vector<Vec3>& points)
{
    MeasuredPoints mp;
    mp.layout = layout;
    if (layout == PointsLayout::Profile) mp.ribCount = 1;
    for (const Vec3& p : points) {
        mp.points.push_back({p[0], layout == PointsLayout::Profile ? 0 : p[1], p[2]});
        mp.lines.push_back(static_cast<std::uint32_t>(mp.points.size()));
        if (layout == PointsLayout::Profile) mp.ribs.push_back(0);
    }
    return mp;
}

// Sets just the two switches and leaves the other options at their defaults; the design tests fill
// in CheckOptions themselves.
CheckResult check(const MeasuredPoints& mp, bool tilt, bool drop = false)
{
    CheckOptions o;
    o.tilt = tilt;
    o.dropOutliers = drop;
    return CheckMeasuredDish(mp, o);
}

// The axis of a fitted cloud from its reported lean.
Vec3 axisOf(const CheckResult& r)
{
    // The same direction as leaning builds from its two angles. A fit without tilt reports no
    // lean, and the zeros put in its place give the z axis.
    Vec3 n = {std::tan(r.tiltXDeg.value_or(0) * kDeg), std::tan(r.tiltYDeg.value_or(0) * kDeg), 1};
    const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + 1);
    for (double& c : n) c /= len;
    return n;
}

// b is the reference value and must not be 0.
double relative(double a, double b)
{
    return std::fabs(a - b) / std::fabs(b);
}

// Running sums for the mean and the sample standard deviation. mean needs at least one value and
// sd at least two, because of the n - 1. For 1, 2 and 3 the sums are 6 and 14, and sd is sqrt((14
// - 36 / 3) / 2) = 1.
struct Mean {
    double sum = 0;
    double sq = 0;
    int n = 0;
    void add(double v)
    {
        sum += v;
        sq += v * v;
        ++n;
    }
    double mean() const { return sum / n; }
    double sd() const { return std::sqrt((sq - sum * sum / n) / (n - 1)); }
};

}  // namespace

// Test columns travel as QVariant, so types Qt does not know must be declared before addColumn and
// QFETCH use them. The macro belongs at global scope, outside the unnamed namespace, and the alias
// keeps the comma of std::array<double, 3> out of its argument.
Q_DECLARE_METATYPE(Vec3)
Q_DECLARE_METATYPE(PointsLayout)
Q_DECLARE_METATYPE(MeasuredPoints)

class ParaboloidTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test finds its tests among the private slots and pairs each with its rows by name, so a
    // test and its _data function must be renamed together.
    void exactData_data();
    void exactData();
    void publishedDepths();
    void noisyData_data();
    void noisyData();
    void errorsMatchScatter_data();
    void errorsMatchScatter();
    void residualsAgainstRays_data();
    void residualsAgainstRays();
    void outliers_data();
    void outliers();
    void movedCloudFitsAlike_data();
    void movedCloudFitsAlike();
    void elliptical_data();
    void elliptical();
    void design_data();
    void design();
    void refusals_data();
    void refusals();
    void theLimitIsFitted();
};

void ParaboloidTest::exactData_data()
{
    QTest::addColumn<MeasuredPoints>("points");
    QTest::addColumn<bool>("tilt");
    QTest::addColumn<double>("f");
    QTest::addColumn<double>("vertexX");
    QTest::addColumn<double>("vertexY");
    QTest::addColumn<double>("vertexZ");
    QTest::addColumn<double>("tiltX");
    QTest::addColumn<double>("tiltY");

    // One Dish is changed from row to row, so a row inherits whatever the rows before it set,
    // until d = Dish() starts afresh. Moving or inserting a row can therefore change the ones
    // after it.
    Dish d;
    d.vertex = {120, -80, 33};
    QTest::newRow("cloud, axis z, vertex off the origin")
        << cloud(d, 400, 0, 1) << false << 500.0 << 120.0 << -80.0 << 33.0 << 0.0 << 0.0;
    d.f = 612.5;
    // Here the squares of the coordinates reach 4e12 while the dish is only about a thousand
    // across, so a fit that worked on raw coordinates would lose the digits the test asks for.
    d.vertex = {2e6, -1e6, 5e5};
    QTest::newRow("cloud far from the origin")
        << cloud(d, 400, 0, 2) << false << 612.5 << 2e6 << -1e6 << 5e5 << 0.0 << 0.0;
    d.vertex = {-3, 4, 0.5};
    d.f = 0.75;
    d.radius = 0.9;
    QTest::newRow("cloud in metres, the tilted fit finds no lean")
        << cloud(d, 300, 0, 3) << true << 0.75 << -3.0 << 4.0 << 0.5 << 0.0 << 0.0;
    d = Dish();
    d.f = 450;
    d.vertex = {10, 20, 30};
    d.frame = leaning(4, -7);
    QTest::newRow("cloud, leaning axis")
        << cloud(d, 500, 0, 4) << true << 450.0 << 10.0 << 20.0 << 30.0 << 4.0 << -7.0;
    d.frame = leaning(-12, 3);
    // The disc's centre is about 412 from the axis and its radius is 300, so the vertex lies
    // outside the measured piece and has to be found by extrapolation.
    d.discCentre = {400, 100, 0};
    d.radius = 300;
    QTest::newRow("cloud, off-axis piece, leaning")
        << cloud(d, 500, 0, 5) << true << 450.0 << 10.0 << 20.0 << 30.0 << -12.0 << 3.0;
    QTest::newRow("profile from the centre out")
        << profile(698.3, 0, -290, 0, 900, 19, 0, 6) << false << 698.3 << 0.0 << 0.0 << -290.0 << 0.0 << 0.0;
    // Readings come every 50 from -500, so none falls on the vertex at 40. The 0 for vertexY only
    // fills the column: the test expects a profile to report no vertexY at all.
    QTest::newRow("profile across the centre, vertex off it")
        << profile(350, 40, 12, -500, 700, 25, 0, 7) << false << 350.0 << 40.0 << 0.0 << 12.0 << 0.0 << 0.0;
}

// Noise-free points give the paraboloid back to rounding.
void ParaboloidTest::exactData()
{
    QFETCH(MeasuredPoints, points);
    QFETCH(bool, tilt);
    QFETCH(double, f);
    QFETCH(double, vertexX);
    QFETCH(double, vertexY);
    QFETCH(double, vertexZ);
    QFETCH(double, tiltX);
    QFETCH(double, tiltY);

    const CheckResult r = check(points, tilt);
    // Tolerances grow with the focal length, so the dish in metres (f 0.75) is held as tightly,
    // for its size, as those with f in the hundreds.
    const double size = f;
    QVERIFY2(relative(r.focalLength, f) < 1e-9, qPrintable(QString::number(r.focalLength, 'g', 17)));
    QVERIFY(r.focalLengthError < 1e-9 * f);
    // The second term allows for the rounding of large coordinates: at 2e6 it adds 2e-9 to the
    // 6e-7 that comes from f.
    QVERIFY(std::fabs(r.vertexX - vertexX) < 1e-9 * size + 1e-15 * std::fabs(vertexX));
    QVERIFY(std::fabs(r.vertexZ - vertexZ) < 1e-9 * size + 1e-15 * std::fabs(vertexZ));
    // A cloud must give a vertexY and an elliptical fit; a profile, seen in one plane, must give
    // neither.
    if (points.layout == PointsLayout::Cloud) {
        QVERIFY(std::fabs(*r.vertexY - vertexY) < 1e-9 * size + 1e-15 * std::fabs(vertexY));
        QVERIFY(r.rmsVerticalElliptical.has_value());
    } else {
        QVERIFY(!r.vertexY);
        QVERIFY(!r.focalLengthMajor);
    }
    QCOMPARE(r.tiltXDeg.has_value(), tilt);
    if (tilt) {
        QVERIFY2(std::fabs(*r.tiltXDeg - tiltX) < 1e-8, qPrintable(QString::number(*r.tiltXDeg, 'g', 17)));
        QVERIFY2(std::fabs(*r.tiltYDeg - tiltY) < 1e-8, qPrintable(QString::number(*r.tiltYDeg, 'g', 17)));
        // The correlation has to be present and within 1 even though the residuals are nothing but
        // rounding.
        QVERIFY(r.tiltShiftCorrelationX && std::fabs(*r.tiltShiftCorrelationX) <= 1);
    }
    // peakLow is negated because it is the lowest residual, so that a single upper bound serves
    // for all five figures.
    for (double rms : {r.rmsVertical, r.rmsNormal, r.rmsHalfPath, r.peakHigh, -r.peakLow})
        QVERIFY(rms < 1e-9 * size);
    // The scatter here is rounding alone, so a limit set purely as a multiple of it could flag
    // good points; none may be flagged.
    QCOMPARE(r.outliers, std::size_t(0));
    QCOMPARE(r.points, points.points.size());
}

// A 1.8 m dish 29 cm deep has its focus 69.8 cm above the vertex: measured with a tape from a
// straightedge on two ribs, in centimetres, through the file reader.
void ParaboloidTest::publishedDepths()
{
    // From f = D^2 / (16 d), 180^2 / (16 * 29) = 69.83, which is within the 0.05 allowed around
    // the rounded 69.8.
    std::ostringstream text;
    text << "# r  depth below the straightedge\n";
    for (int rib = 0; rib < 2; ++rib) {
        // The depth is 29 at the centre and 0 at r = -90 and 90. The stream writes six significant
        // digits, 28.1944 for r = 15, and that rounding is why the vertex is checked to 1e-4 and
        // not to 1e-9.
        for (int r = -90; r <= 90; r += 15) text << r << ' ' << 29.0 * (1 - (r / 90.0) * (r / 90.0)) << '\n';
        // The empty line ends the rib; the count of 2 below depends on it.
        text << '\n';
    }
    std::istringstream in(text.str());
    orvanta::fit::PointsReadOptions o;
    // Depths are positive downward from the straightedge, so the vertex is expected at z = -29
    // further down.
    o.depths = true;
    const MeasuredPoints mp = orvanta::fit::ReadMeasuredPoints(in, o);
    QCOMPARE(mp.ribCount, std::size_t(2));
    const CheckResult r = check(mp, false);
    QCOMPARE(r.ribs, std::size_t(2));
    QVERIFY2(std::fabs(r.focalLength - 69.8) < 0.05, qPrintable(QString::number(r.focalLength)));
    QVERIFY(std::fabs(r.vertexZ + 29) < 1e-4);
    QVERIFY(std::fabs(r.vertexX) < 1e-4);
}

// The sigma column must repeat the noise given to cloud or profile, since the test measures the
// residuals against it.
void ParaboloidTest::noisyData_data()
{
    QTest::addColumn<MeasuredPoints>("points");
    QTest::addColumn<bool>("tilt");
    QTest::addColumn<double>("f");
    QTest::addColumn<double>("sigma");

    Dish d;
    d.f = 600;
    d.radius = 600;
    QTest::newRow("cloud") << cloud(d, 2000, 0.5, 11) << false << 600.0 << 0.5;
    d.frame = leaning(2, 1);
    d.vertex = {-20, 15, 4};
    QTest::newRow("cloud, leaning, tilted fit") << cloud(d, 2000, 0.5, 12) << true << 600.0 << 0.5;
    QTest::newRow("profile across") << profile(400, 3, 0, -450, 450, 400, 0.3, 13) << false << 400.0 << 0.3;
    QTest::newRow("profile from the centre")
        << profile(400, 0, 0, 0, 450, 400, 0.3, 14) << false << 400.0 << 0.3;
}

// Noisy points give f within a few of the stated standard errors, and the rms of the
// residuals is the noise's (within four standard errors of an rms, 1 / sqrt(2n)).
void ParaboloidTest::noisyData()
{
    QFETCH(MeasuredPoints, points);
    QFETCH(bool, tilt);
    QFETCH(double, f);
    QFETCH(double, sigma);

    const CheckResult r = check(points, tilt);
    QVERIFY(r.focalLengthError > 0);
    QVERIFY2(std::fabs(r.focalLength - f) < 4 * r.focalLengthError,
             qPrintable(QString("%1 +- %2").arg(r.focalLength).arg(r.focalLengthError)));
    const double n = static_cast<double>(points.points.size());
    // For 2000 points the band is 4 / sqrt(4000), about 6 per cent; for 400 points it is about 14
    // per cent.
    QVERIFY2(std::fabs(r.rmsVertical / sigma - 1) < 4 / std::sqrt(2 * n),
             qPrintable(QString::number(r.rmsVertical)));
    // For a small error e along the axis, where the surface slopes by an angle a, the normal
    // distance is about e cos a and the half path about e cos^2 a. Away from the vertex each is
    // smaller than the one before, which fixes the order of the three rms values.
    QVERIFY(r.rmsNormal < r.rmsVertical);
    QVERIFY(r.rmsHalfPath < r.rmsNormal);
    QVERIFY(r.peakHigh > 2 * sigma && r.peakLow < -2 * sigma);
}

void ParaboloidTest::errorsMatchScatter_data()
{
    QTest::addColumn<bool>("tilt");
    QTest::addColumn<double>("leanDeg");
    QTest::newRow("axis z") << false << 0.0;
    QTest::newRow("tilted fit") << true << 1.0;
}

// The stated standard error and the tilt-shift correlation against the scatter of many fits
// of fresh noise.
void ParaboloidTest::errorsMatchScatter()
{
    QFETCH(bool, tilt);
    QFETCH(double, leanDeg);
    Dish d;
    d.f = 500;
    d.radius = 500;
    d.frame = leaning(leanDeg, 0);
    Mean f;
    Mean error;
    Mean tiltX;
    Mean vertexX;
    double cross = 0;
    Mean stated;
    // The covariance needs the final means, so the pairs are kept and summed in a second pass
    // after the runs.
    std::vector<std::pair<double, double>> pairs;
    // Each run has its own seed, 100 to 299, and both rows use the same seeds, so the two kinds of
    // fit meet the same sampling and noise.
    for (std::uint32_t run = 0; run < 200; ++run) {
        const CheckResult r = check(cloud(d, 300, 1.0, 100 + run), tilt);
        f.add(r.focalLength);
        error.add(r.focalLengthError);
        if (tilt) {
            tiltX.add(*r.tiltXDeg);
            vertexX.add(r.vertexX);
            pairs.emplace_back(*r.tiltXDeg, r.vertexX);
            stated.add(*r.tiltShiftCorrelationX);
        }
    }
    // The scatter of f over the runs against the average error the fit states; 1 means the stated
    // error is honest. With 200 runs the sd is itself uncertain by about 1 / sqrt(400), or 5 per
    // cent, so the band of 0.8 to 1.25 is several times wider than chance.
    const double ratio = f.sd() / error.mean();
    QVERIFY2(ratio > 0.8 && ratio < 1.25, qPrintable(QString::number(ratio)));
    if (tilt) {
        for (const auto& [t, v] : pairs) cross += (t - tiltX.mean()) * (v - vertexX.mean());
        // The sample covariance, with the same n - 1 as Mean::sd, over the two standard
        // deviations: the ordinary correlation coefficient.
        const double seen = cross / (pairs.size() - 1) / (tiltX.sd() * vertexX.sd());
        QVERIFY2(std::fabs(seen - stated.mean()) < 0.1,
                 qPrintable(QString("seen %1, stated %2").arg(seen).arg(stated.mean())));
        QVERIFY(std::fabs(seen) > 0.5);  // a centred dish: lean and shift trade off strongly
    }
}

// The slope of the surface is rho / (2 f), and f is 400 in the test, so the rows go from a slope
// of 0 through 0.375 and 1 to 1.875, with offsets of both signs.
void ParaboloidTest::residualsAgainstRays_data()
{
    QTest::addColumn<double>("rho");
    QTest::addColumn<double>("azimuth");
    QTest::addColumn<double>("offset");  // along the axis
    QTest::newRow("at the vertex, above") << 0.0 << 0.0 << 0.05;
    QTest::newRow("half way out, below") << 300.0 << 40.0 << -0.05;
    QTest::newRow("at a rim of f/D 0.25, above") << 800.0 << 200.0 << 0.05;
    QTest::newRow("far out, below") << 1500.0 << -100.0 << -0.05;
}

// Against a surface placed by hand: the normal distance by a search along the meridian, the
// half path from the ray's two legs (every ray that meets the surface itself has the same path).
void ParaboloidTest::residualsAgainstRays()
{
    QFETCH(double, rho);
    QFETCH(double, azimuth);
    QFETCH(double, offset);
    const double f = 400;
    Dish d;
    d.f = f;
    d.vertex = {5, -6, 7};
    d.frame = leaning(10, -20);
    FittedParaboloid s;
    s.focalLength = f;
    s.vertex = d.vertex;
    // toLocal goes from world to local, the opposite of the frame that surfacePoint uses. No fit
    // is run here, so a failure points at ResidualOf and not at the fitting.
    s.toLocal = transposed(d.frame);

    const double lx = rho * std::cos(azimuth * kDeg);
    const double ly = rho * std::sin(azimuth * kDeg);
    const Vec3 onSurface = surfacePoint(d, lx, ly);
    const Vec3 p = surfacePoint(d, lx, ly, offset);
    const orvanta::fit::PointResidual r = ResidualOf(s, {p[0], p[1], p[2]});

    // vertical is measured along the leaning axis, while fittedZ is the world z of the surface
    // point met by going along that axis.
    QVERIFY(std::fabs(r.vertical - offset) < 1e-9);
    QVERIFY(std::fabs(r.fittedZ - onSurface[2]) < 1e-9);

    // The nearest point of the meridian's parabola z = t^2 / 4f, by golden sections.
    const double z = rho * rho / (4 * f) + offset;
    // By symmetry the nearest point lies in the plane through the axis and the point, so one
    // variable t, the distance from the axis, is enough.
    auto distance = [&](double t) { return std::hypot(t - rho, t * t / (4 * f) - z); };
    // The point is at most 0.05 from the surface, so the foot of the normal is within 0.05 of rho
    // and this bracket holds it with room to spare.
    double lo = rho - 1;
    double hi = rho + 1;
    const double g = (std::sqrt(5.0) - 1) / 2;
    // Each step keeps 0.618 of the bracket, so 200 steps take it down to the limit of rounding.
    for (int i = 0; i < 200; ++i) {
        const double a = hi - g * (hi - lo);
        const double b = lo + g * (hi - lo);
        if (distance(a) < distance(b))
            hi = b;
        else
            lo = a;
    }
    // distance has no sign; it takes that of the offset, so that above the surface is positive as
    // in ResidualOf.
    const double normal = std::copysign(distance((lo + hi) / 2), offset);
    QVERIFY2(std::fabs(r.normal - normal) < 1e-4 * std::fabs(offset),
             qPrintable(QString("%1 against %2").arg(r.normal, 0, 'g', 12).arg(normal, 0, 'g', 12)));

    // Down from the plane z' = 10 f along the axis, then to the focus (local frame).
    const double top = 10 * f;
    // On the paraboloid the second leg equals z + f, so the heights cancel and the sum is top + f,
    // here 4400, whatever rho is. The plane must lie above the point: at rho 1500 the surface is
    // at 1406, below 4000.
    const double onPath = top - rho * rho / (4 * f) + std::hypot(rho, rho * rho / (4 * f) - f);
    const double path = top - z + std::hypot(rho, z - f);
    QVERIFY(std::fabs(onPath - (top + f)) < 1e-9);
    // A point above the surface shortens the path, so this order of subtraction gives it a
    // positive half path. At the vertex with offset 0.05 the path is 3999.95 + 399.95 = 4399.9,
    // and the half path is 0.05.
    const double halfPath = (onPath - path) / 2;
    QVERIFY2(std::fabs(r.halfPath - halfPath) < 1e-4 * std::fabs(offset),
             qPrintable(QString("%1 against %2").arg(r.halfPath, 0, 'g', 12).arg(halfPath, 0, 'g', 12)));
}

void ParaboloidTest::outliers_data()
{
    QTest::addColumn<bool>("tilt");
    QTest::addColumn<bool>("drop");
    QTest::newRow("flagged, kept") << false << false;
    QTest::newRow("dropped") << false << true;
    QTest::newRow("tilted fit, dropped") << true << true;
}

// Twenty points 25 to 45 sigma off (a tape slipped, a dent) among a thousand whose noise
// stops at 3 sigma, so that none of them is an outlier by chance.
void ParaboloidTest::outliers()
{
    QFETCH(bool, tilt);
    QFETCH(bool, drop);
    const double sigma = 0.3;
    Dish d;
    d.f = 550;
    d.radius = 550;
    MeasuredPoints mp = cloud(d, 1000, sigma, 21, 3);
    std::vector<std::uint8_t> planted(mp.points.size(), 0);
    // Starts at 7 and steps by 50, ending at 957, which makes the 20 points expected below. The
    // sign alternates, ten up and ten down, so that their pulls on the fit largely cancel.
    for (std::size_t i = 7; i < mp.points.size(); i += 50) {
        // The shift is 7.5 + 0.9 (i % 7), from 7.5 to 12.9: point 7 goes up by 7.5 and point 57
        // down by 8.4. The dish stands upright, so changing z moves a point along the axis.
        mp.points[i].z += (i % 100 < 50 ? 1 : -1) * (7.5 + 0.3 * static_cast<double>(i % 7) * 3);
        planted[i] = 1;
    }
    const CheckResult r = check(mp, tilt, drop);
    // points counts what was handed in, even when outliers are dropped from the fit.
    QCOMPARE(r.points, std::size_t(1000));
    QCOMPARE(r.outliers, std::size_t(20));
    // Compares the flags point by point, so the right number of outliers in the wrong places
    // fails.
    QVERIFY(r.outlier == planted);
    QCOMPARE(r.outliersDropped, drop);
    QVERIFY(std::fabs(r.robustSigma / sigma - 1) < 0.15);
    if (drop) {
        QVERIFY2(std::fabs(r.focalLength - d.f) < 4 * r.focalLengthError,
                 qPrintable(QString("%1 +- %2").arg(r.focalLength).arg(r.focalLengthError)));
        QVERIFY(std::fabs(r.rmsVertical / sigma - 1) < 0.1);
        QVERIFY(r.peakHigh < 5 * sigma && r.peakLow > -5 * sigma);
    } else {
        // Twenty shifts of about 10 among 1000 points give an rms near sqrt(20 * 100 / 1000) =
        // 1.4, well above 3 sigma = 0.9. The robust sigma must stay near 0.3 all the same.
        QVERIFY(r.rmsVertical > 3 * sigma);
        QVERIFY(r.peakHigh > 7 && r.peakLow < -7);
    }
}

// The row without tilt may only be turned about z: that fit takes the axis to be along z, so any
// other turn would give it a different problem. The turning axes must have length 1, as 0.6 and
// 0.8 do.
void ParaboloidTest::movedCloudFitsAlike_data()
{
    QTest::addColumn<bool>("tilt");
    QTest::addColumn<Vec3>("turnAxis");
    QTest::addColumn<double>("angleDeg");
    QTest::newRow("turned about z, axis z") << false << Vec3 {0, 0, 1} << 30.0;
    QTest::newRow("turned about z, tilted fit") << true << Vec3 {0, 0, 1} << -50.0;
    QTest::newRow("turned about x, tilted fit") << true << Vec3 {1, 0, 0} << 5.0;
    QTest::newRow("turned about a slanting line, tilted fit") << true << Vec3 {0.6, 0.8, 0} << -8.0;
}

// Turning and moving a noisy, slightly elliptical cloud changes only where the vertex is and
// which way the axis leans.
void ParaboloidTest::movedCloudFitsAlike()
{
    QFETCH(bool, tilt);
    QFETCH(Vec3, turnAxis);
    QFETCH(double, angleDeg);
    Dish d;
    d.f = 500;
    d.fLong = 520;
    d.vertex = {3, 2, 1};
    d.frame = leaning(1.5, -2);
    const MeasuredPoints mp = cloud(d, 800, 0.4, 31);
    const Mat3 t = turn(turnAxis, angleDeg * kDeg);
    const Vec3 shift = {1000, -500, 250};
    MeasuredPoints moved = mp;
    // Turned about the origin first and shifted afterwards; the expected vertex below is built in
    // the same order.
    for (MeasuredPoint& p : moved.points) {
        const Vec3 q = times(t, {p.x, p.y, p.z});
        p = {q[0] + shift[0], q[1] + shift[1], q[2] + shift[2]};
    }
    const CheckResult a = check(mp, tilt);
    const CheckResult b = check(moved, tilt);
    const double tol = 1e-7;
    QVERIFY2(relative(b.focalLength, a.focalLength) < tol,
             qPrintable(QString("%1 %2").arg(a.focalLength, 0, 'g', 15).arg(b.focalLength, 0, 'g', 15)));
    QVERIFY(relative(b.focalLengthError, a.focalLengthError) < 1e-5);
    QVERIFY(relative(b.rmsVertical, a.rmsVertical) < tol);
    QVERIFY(relative(b.rmsNormal, a.rmsNormal) < tol);
    QVERIFY(relative(b.rmsHalfPath, a.rmsHalfPath) < tol);
    QVERIFY(std::fabs(b.peakHigh - a.peakHigh) < 1e-6);
    QVERIFY(std::fabs(b.peakLow - a.peakLow) < 1e-6);
    QCOMPARE(b.outliers, a.outliers);
    QVERIFY(relative(*b.focalLengthMajor, *a.focalLengthMajor) < 1e-6);
    QVERIFY(relative(*b.focalLengthMinor, *a.focalLengthMinor) < 1e-6);
    QVERIFY(relative(*b.rmsVerticalElliptical, *a.rmsVerticalElliptical) < 1e-6);

    const Vec3 va = times(t, {a.vertexX, *a.vertexY, a.vertexZ});
    QVERIFY(std::fabs(b.vertexX - va[0] - shift[0]) < 1e-5);
    QVERIFY(std::fabs(*b.vertexY - va[1] - shift[1]) < 1e-5);
    QVERIFY(std::fabs(b.vertexZ - va[2] - shift[2]) < 1e-5);
    if (tilt) {
        // The axes are compared as vectors because the two lean angles do not simply add up under
        // a turn.
        const Vec3 na = times(t, axisOf(a));
        const Vec3 nb = axisOf(b);
        for (std::size_t i = 0; i < 3; ++i) QVERIFY(std::fabs(nb[i] - na[i]) < 1e-9);
    }
    if (turnAxis == Vec3 {0, 0, 1}) {
        // Only a turn about z adds its angle to the ellipse's direction. A line repeats every 180
        // degrees, so the sum is brought into (-90, 90]: an axis at 70 turned by 30 gives 100,
        // which is stated as -80.
        double turned = *a.ellipseAxisDeg + angleDeg;
        while (turned > 90) turned -= 180;
        while (turned <= -90) turned += 180;
        QVERIFY2(std::fabs(*b.ellipseAxisDeg - turned) < 1e-4,
                 qPrintable(QString("%1 %2").arg(*b.ellipseAxisDeg).arg(turned)));
    }
}

// major is the longer focal length, that is the flatter direction, and axisDeg is where it points.
// In the second row the flatter direction is across, so the axis is at -35 + 90 = 55; in the
// third, 100 is stated as -80.
void ParaboloidTest::elliptical_data()
{
    QTest::addColumn<double>("fAlong");  // along the turned x
    QTest::addColumn<double>("fAcross");
    QTest::addColumn<double>("turnDeg");
    QTest::addColumn<double>("major");
    QTest::addColumn<double>("minor");
    QTest::addColumn<double>("axisDeg");
    QTest::newRow("flatter along x turned 20 deg") << 500.0 << 450.0 << 20.0 << 500.0 << 450.0 << 20.0;
    QTest::newRow("flatter across, turned -35 deg") << 400.0 << 480.0 << -35.0 << 480.0 << 400.0 << 55.0;
    QTest::newRow("flatter along x turned 100 deg") << 610.0 << 600.0 << 100.0 << 610.0 << 600.0 << -80.0;
    QTest::newRow("round") << 500.0 << 500.0 << 0.0 << 500.0 << 500.0 << 0.0;
}

// z = x''^2 / (4 fAlong) + y''^2 / (4 fAcross) with x'' y'' turned about z.
void ParaboloidTest::elliptical()
{
    QFETCH(double, fAlong);
    QFETCH(double, fAcross);
    QFETCH(double, turnDeg);
    QFETCH(double, major);
    QFETCH(double, minor);
    QFETCH(double, axisDeg);
    Dish d;
    d.f = fAcross;
    d.fLong = fAlong;
    d.frame = turn({0, 0, 1}, turnDeg * kDeg);
    d.vertex = {7, -9, 2};
    const CheckResult r = check(cloud(d, 600, 0, 41), false);
    QVERIFY(relative(*r.focalLengthMajor, major) < 1e-9);
    QVERIFY(relative(*r.focalLengthMinor, minor) < 1e-9);
    QVERIFY(*r.rmsVerticalElliptical < 1e-9 * major);
    // A round dish has no preferred direction, so its axis is not checked.
    if (major != minor) {
        QVERIFY2(std::fabs(*r.ellipseAxisDeg - axisDeg) < 1e-6,
                 qPrintable(QString::number(*r.ellipseAxisDeg)));
        QVERIFY(r.rmsVertical > 1e-3);  // a paraboloid of revolution does not fit it
    } else {
        QVERIFY(r.rmsVertical < 1e-9 * major);
    }
}

void ParaboloidTest::design_data()
{
    QTest::addColumn<PointsLayout>("layout");
    QTest::addColumn<double>("f");  // the dish as built
    QTest::addColumn<Vec3>("vertex");
    QTest::newRow("cloud of the design itself, moved") << PointsLayout::Cloud << 625.0 << Vec3 {30, -20, 5};
    QTest::newRow("cloud, flatter than designed") << PointsLayout::Cloud << 650.0 << Vec3 {0, 0, 0};
    QTest::newRow("profile, deeper than designed") << PointsLayout::Profile << 600.0 << Vec3 {0, 0, -3};
}

// A design 1000 across and 100 deep (f 625) against points on a grid symmetric about the
// axis, where moving the design sideways gains nothing: what is left is the difference of
// the two surfaces less its mean.
void ParaboloidTest::design()
{
    QFETCH(PointsLayout, layout);
    QFETCH(double, f);
    QFETCH(Vec3, vertex);
    const bool cloudLayout = layout == PointsLayout::Cloud;
    std::vector<Vec3> pts;
    std::vector<double> gap;
    for (int i = 0; i <= 10; ++i) {
        const double rho = 50.0 * i;
        for (int k = 0; k < (cloudLayout ? 12 : 1); ++k) {
            // At the centre all azimuths are the same point; taking it more than once would give
            // it extra weight in the mean and the rms.
            if (i == 0 && k > 0) break;
            const double a = k * 30 * kDeg;
            const double x = rho * std::cos(a);
            const double y = rho * std::sin(a);
            pts.push_back({x + vertex[0], y + vertex[1], rho * rho / (4 * f) + vertex[2]});
            // 2500 is 4 * 625, so this is the dish as built less the design at the same radius.
            // The vertex is left out because the design is free to move to the points. At the rim
            // with f 650 the gap is 96.15 - 100 = -3.85.
            gap.push_back(rho * rho / (4 * f) - rho * rho / 2500);
        }
    }
    double mean = 0;
    for (double g : gap) mean += g;
    mean /= static_cast<double>(gap.size());
    double ss = 0;
    double peak = 0;
    for (double g : gap) {
        ss += (g - mean) * (g - mean);
        // The peak keeps its sign: the deviation of largest size, whether above or below.
        if (std::fabs(g - mean) > std::fabs(peak)) peak = g - mean;
    }
    const double rms = std::sqrt(ss / static_cast<double>(gap.size()));

    CheckOptions o;
    o.design = DesignDish {1000, 100};
    const CheckResult r = CheckMeasuredDish(listed(layout, pts), o);
    QVERIFY(relative(r.focalLength, f) < 1e-9);
    QCOMPARE(*r.designFocalLength, 625.0);
    QVERIFY2(std::fabs(*r.designRmsDeviation - rms) < 1e-9,
             qPrintable(QString("%1 against %2").arg(*r.designRmsDeviation).arg(rms)));
    QVERIFY(std::fabs(*r.designPeakDeviation - peak) < 1e-9);
    // Makes sure the rows with another f have a real deviation to find, so that the comparisons
    // above are not between two zeros.
    if (f != 625) QVERIFY(rms > 0.5);
}

void ParaboloidTest::refusals_data()
{
    QTest::addColumn<MeasuredPoints>("points");
    QTest::addColumn<bool>("tilt");
    // Since 0 means no design, -1 stands for a design of depth 0; the test turns it back.
    QTest::addColumn<double>("designDepth");  // 0: none
    QTest::addColumn<QString>("message");

    const auto C = PointsLayout::Cloud;
    const auto P = PointsLayout::Profile;
    QTest::newRow("one point") << listed(C, {{1, 2, 3}}) << false << 0.0
                               << "only 1 point (line 1): a cloud needs at least 7";
    QTest::newRow("three profile points") << listed(P, {{0, 0, 0}, {1, 0, 1}, {2, 0, 4}}) << false << 0.0
                                          << "only 3 points (lines 1 to 3): a profile needs at least 4";
    std::vector<Vec3> line;
    std::vector<Vec3> ring;
    std::vector<Vec3> plane;
    std::vector<Vec3> straight;
    std::vector<Vec3> down;
    std::vector<Vec3> same;
    for (int i = 0; i < 10; ++i) {
        line.push_back({1.0 * i, 2.0 * i, 0.1 * i * i});
        ring.push_back({5 * std::cos(i * 0.6), 5 * std::sin(i * 0.6), 3});
        plane.push_back({1.0 * (i % 4), 1.0 * (i / 4), 0.3 * (i % 4) - 0.2 * (i / 4) + 4});
        straight.push_back({10.0 * i, 0, 2.0 * i + 1});
        down.push_back({10.0 * i - 45, 0, -(10.0 * i - 45) * (10.0 * i - 45) / 400});
        same.push_back({1, 1, 1});
    }
    QTest::newRow("on a line seen from above")
        << listed(C, line) << false << 0.0
        << "the points do not span a dish (lines 1 to 10): seen along z they lie on a line or a circle";
    QTest::newRow("on a circle seen from above")
        << listed(C, ring) << false << 0.0
        << "the points do not span a dish (lines 1 to 10): seen along z they lie on a line or a circle";
    QTest::newRow("on a plane") << listed(C, plane) << false << 0.0
                                << "the points lie on a plane (lines 1 to 10): there is no curvature to fit";
    QTest::newRow("on a plane, tilted fit")
        << listed(C, plane) << true << 0.0
        << "the points lie on a plane (lines 1 to 10): there is no curvature to fit";
    QTest::newRow("a profile on a straight line")
        << listed(P, straight) << false << 0.0
        << "the points lie on a straight line (lines 1 to 10): there is no curvature to fit";
    QTest::newRow("curving down")
        << listed(P, down) << false << 0.0
        << "the points curve downward (lines 1 to 10): a dish's points rise from its "
           "centre (z up; depths below a straightedge are positive down)";
    QTest::newRow("one point ten times")
        << listed(C, same) << false << 0.0 << "all points are the same point (lines 1 to 10)";
    // These points also curve downward and would be refused for that, so this row and the next
    // require the options to be checked before the shape of the points.
    QTest::newRow("a profile tilted")
        << listed(P, down) << true << 0.0
        << "a profile has no axis to tilt: the tilted fit needs a cloud (x y z)";
    QTest::newRow("a design of no depth")
        << listed(P, down) << false << -1.0 << "the design's diameter and depth must be positive";
}

void ParaboloidTest::refusals()
{
    QFETCH(MeasuredPoints, points);
    QFETCH(bool, tilt);
    QFETCH(double, designDepth);
    QFETCH(QString, message);
    CheckOptions o;
    o.tilt = tilt;
    if (designDepth != 0) o.design = DesignDish {100, designDepth < 0 ? 0 : designDepth};
    // Only std::invalid_argument counts as a refusal, and its text is compared in full, so
    // rewording a message in the fit means changing the row here.
    try {
        CheckMeasuredDish(points, o);
        QFAIL("the points were fitted");
    } catch (const std::invalid_argument& e) {
        QCOMPARE(QString::fromStdString(e.what()), message);
    }
}

// The most points a file may hold are fitted, in the time of a test.
void ParaboloidTest::theLimitIsFitted()
{
    Dish d;
    d.f = 800;
    d.radius = 1000;
    // cloud counts in int, so the limit has to fit in one.
    const MeasuredPoints mp = cloud(d, static_cast<int>(orvanta::fit::kMaxMeasuredPoints), 0.5, 51);
    const CheckResult r = check(mp, false);
    QCOMPARE(r.points, orvanta::fit::kMaxMeasuredPoints);
    QVERIFY(std::fabs(r.focalLength - d.f) < 4 * r.focalLengthError);
    // The standard error shrinks as one over the root of the number of points; this bound checks
    // that the large count really narrows the result.
    QVERIFY(r.focalLengthError < 0.01);
}

// The tests need no application object or event loop. The class with Q_OBJECT is defined in this
// source file, so the generated moc code has to be included after it.
QTEST_APPLESS_MAIN(ParaboloidTest)
#include "paraboloid.moc"
