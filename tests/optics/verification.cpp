#include <QtTest>

#include <cmath>

#include "optics/Optics.h"
#include "tables/BuildTables.h"
#include "Checks.h"

using namespace orvanta::optics;
namespace tables = orvanta::tables;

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
    // The light on the dish is that of the whole square, however the rays start.
    const double share = static_cast<double>(r.reflected) / r.rays;
    VERIFY_WITHIN(share * r.sampledArea, 100.0,
                  4 * std::sqrt(share * (1 - share) / r.rays) * r.sampledArea + 1e-8 * r.sampledArea);
    QCOMPARE(r.lost, std::uint64_t {0});
    VERIFY_WITHIN(100 * r.intercept, percent, published + 3 * 100 * r.interceptError);
}

// Perfect mirror, sun disc of half angle theta: the properties table's ideal spots. A rim
// point sees the focus at the rim angle psi from L = f + d; its sun image is the cone of
// half angle theta about the ray to the focus. In the focal plane the cone's far edge lands
// farthest out, at the rim: the flat spot D sin(theta) / (sin(psi) cos(psi + theta)); every
// ray of the cone passes the focus within L sin(theta): the ball 2 (f + d) sin(theta). Both
// are reached only by the rim's extreme rays, so the traced d100 lies just below.
void VerificationTest::idealSpots_data()
{
    QTest::addColumn<double>("depth");  // of a dish of diameter 48
    QTest::addColumn<bool>("ball");
    QTest::newRow("f/D 0.3 flat") << 10.0 << false;  // the flat spot needs psi + theta < 90 degrees
    QTest::newRow("f/D 0.6 flat") << 5.0 << false;
    QTest::newRow("f/D 2 flat") << 1.5 << false;
    QTest::newRow("f/D 0.25 ball") << 12.0 << true;
    QTest::newRow("f/D 0.6 ball") << 5.0 << true;
    QTest::newRow("f/D 0.15 ball") << 20.0 << true;
}

void VerificationTest::idealSpots()
{
    QFETCH(double, depth);
    QFETCH(bool, ball);
    tables::BuildSettings b;
    b.diameter = 48;
    b.depth = depth;
    const tables::DishProperties p = tables::ComputeProperties(b);
    QVERIFY(ball || p.spotFlat);
    const double expected = ball ? p.spotBall : *p.spotFlat;
    TraceSettings s;
    s.diameter = b.diameter;
    s.focalLength = p.focalLength;
    s.surface = Surface::smooth;
    s.sunAngle = b.sunAngularRadius();  // the table's sun
    s.receiver = ball ? Receiver::ball : Receiver::disc;
    s.receiverSize = 1.01 * expected;  // catches everything
    s.rays = 4000000;
    s.seed = 7;
    s.fluxGrid = 0;
    const TraceResult r = Trace(s);
    QCOMPARE(r.lost, std::uint64_t {0});
    QCOMPARE(r.onReceiver, r.reflected);
    QVERIFY2(r.d100 <= expected * (1 + 1e-9), qPrintable(QString::number(r.d100 / expected, 'g', 12)));
    VERIFY_WITHIN(r.d100 / expected, 1.0, 0.01);
    QVERIFY(r.d90 < r.d100);
}

QTEST_APPLESS_MAIN(VerificationTest)
#include "verification.moc"
