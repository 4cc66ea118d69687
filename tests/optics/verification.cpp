#include <QtTest>

#include <cmath>

#include "optics/Optics.h"

using namespace orvanta::optics;

namespace {

constexpr double kPi = 3.14159265358979323846;

#define VERIFY_WITHIN(actual, expected, tolerance)                                             \
    QVERIFY2(std::fabs((actual) - (expected)) <= (tolerance),                                  \
             qPrintable(QString("%1 = %2, expected %3 +- %4")                                  \
                            .arg(#actual)                                                      \
                            .arg(double(actual), 0, 'g', 10)                                   \
                            .arg(double(expected), 0, 'g', 10)                                 \
                            .arg(double(tolerance), 0, 'g', 3)))

}  // namespace

class VerificationTest : public QObject {
    Q_OBJECT

private slots:
    void publishedCase_data();
    void publishedCase();
    void idealSpots_data();
    void idealSpots();
};

// A 10 x 10 m square paraboloid of f = 500 m with 2 mrad slope error on an 8 x 8 m target
// in the focal plane; five independent ray tracers agreed on these shares.
void VerificationTest::publishedCase_data()
{
    QTest::addColumn<double>("sunAngle");
    QTest::addColumn<double>("percent");
    QTest::addColumn<double>("published");  // the tracers' spread
    QTest::newRow("parallel rays") << 0.0 << 91.103 << 0.005;
    QTest::newRow("sun disc 4.65 mrad") << 4.65e-3 << 83.936 << 0.013;
}

void VerificationTest::publishedCase()
{
    QFETCH(double, sunAngle);
    QFETCH(double, percent);
    QFETCH(double, published);
    TraceSettings s;
    s.diameter = 10;
    s.focalLength = 500;
    s.surface = Surface::smooth;
    s.aperture = Aperture::square;
    s.receiver = Receiver::square;
    s.receiverSize = 8;
    s.slopeErrorMrad = 2;
    s.sunAngle = sunAngle;
    s.rays = 10000000;
    s.seed = 20240611;
    s.fluxGrid = 0;
    const TraceResult r = Trace(s);
    // Only the odd tilted ray that enters at the edge leaves past the rim.
    QVERIFY(r.reflected >= r.rays - r.rays / 100000);
    QCOMPARE(r.lost, std::uint64_t{0});
    VERIFY_WITHIN(100 * r.intercept, percent, published + 3 * 100 * r.interceptError);
}

// Perfect mirror, sun disc of half angle theta. A rim point sees the focus at the rim angle
// psi, tan(psi / 2) = R / (2f), from L = f + d (the focus-directrix distance). Its sun
// image is the cone of half angle theta about the ray to the focus:
// - in the focal plane the cone's far edge, at psi + theta from the axis, lands at
//   L sin(theta) / cos(psi + theta) from the axis, largest at the rim: with L = R / sin(psi)
//   the disc that holds every ray has diameter D sin(theta) / (sin(psi) cos(psi + theta));
// - every ray of the cone passes the focus at most L sin(theta) away: a ball of diameter
//   2 (f + d) sin(theta).
// Both are reached only by the rim's extreme rays, so the traced d100 lies just below.
void VerificationTest::idealSpots_data()
{
    QTest::addColumn<double>("fOverD");
    QTest::addColumn<bool>("ball");
    QTest::newRow("f/D 0.3 flat") << 0.3 << false;  // the flat spot needs psi + theta < 90 degrees
    QTest::newRow("f/D 0.6 flat") << 0.6 << false;
    QTest::newRow("f/D 2 flat") << 2.0 << false;
    QTest::newRow("f/D 0.25 ball") << 0.25 << true;
    QTest::newRow("f/D 0.6 ball") << 0.6 << true;
    QTest::newRow("f/D 0.15 ball") << 0.15 << true;
}

void VerificationTest::idealSpots()
{
    QFETCH(double, fOverD);
    QFETCH(bool, ball);
    const double D = 2, f = fOverD * D, R = D / 2, d = R * R / (4 * f);
    const double theta = kSunAngularRadius;
    const double psi = 2 * std::atan(R / (2 * f));
    const double expected = ball ? 2 * (f + d) * std::sin(theta)
                                 : D * std::sin(theta) / (std::sin(psi) * std::cos(psi + theta));
    TraceSettings s;
    s.diameter = D;
    s.focalLength = f;
    s.surface = Surface::smooth;
    s.receiver = ball ? Receiver::ball : Receiver::disc;
    s.receiverSize = 1.01 * expected;  // catches everything
    s.rays = 4000000;
    s.seed = 7;
    s.fluxGrid = 0;
    const TraceResult r = Trace(s);
    QCOMPARE(r.lost, std::uint64_t{0});
    QCOMPARE(r.onReceiver, r.reflected);
    QVERIFY2(r.d100 <= expected * (1 + 1e-9), qPrintable(QString::number(r.d100 / expected, 'g', 12)));
    VERIFY_WITHIN(r.d100 / expected, 1.0, 0.01);
    QVERIFY(r.d90 < r.d100);
}

QTEST_APPLESS_MAIN(VerificationTest)
#include "verification.moc"
