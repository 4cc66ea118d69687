/*
 * Runs clipSegment and ringTouches against one 100 x 50 area, with a table of rows for each.
 * clipSegment works in place: it moves both ends onto the area's edges and returns whether any
 * part is left, so the ends are compared only after a true result. ringTouches gives just a yes or
 * no on whether the outline, not the disc, reaches the area.
 */
#include "plot/Clipping.h"

#include <QTest>

#include <cmath>
#include <limits>

using orvanta::ClipRect;

namespace {

constexpr ClipRect kArea {0.0, 0.0, 100.0, 50.0};
const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

class ClippingTest : public QObject {
    Q_OBJECT
private slots:
    void segment_data();
    void segment();
    void farEndKeepsPrecision();
    void ring_data();
    void ring();
};

void ClippingTest::segment_data()
{
    QTest::addColumn<QLineF>("in");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<QLineF>("out");

    QTest::newRow("inside, kept as it is") << QLineF(10, 10, 90, 40) << true << QLineF(10, 10, 90, 40);
    QTest::newRow("across the left edge") << QLineF(-10, 20, 10, 20) << true << QLineF(0, 20, 10, 20);
    QTest::newRow("through both sides") << QLineF(-50, 25, 150, 25) << true << QLineF(0, 25, 100, 25);
    QTest::newRow("through top and bottom") << QLineF(30, -10, 30, 60) << true << QLineF(30, 0, 30, 50);
    // The ends are 300 apart in x and 150 in y, so a third of the way along gives (0, 0) and two
    // thirds gives (100, 50).
    QTest::newRow("corner to corner beyond") << QLineF(-100, -50, 200, 100) << true << QLineF(0, 0, 100, 50);
    // The border counts as inside: x = 0 is kept and only y is cut.
    QTest::newRow("along the edge") << QLineF(0, -5, 0, 55) << true << QLineF(0, 0, 0, 50);
    QTest::newRow("wholly left") << QLineF(-20, 10, -1, 40) << false << QLineF();
    QTest::newRow("wholly below") << QLineF(10, 51, 90, 80) << false << QLineF();
    // The line's bounding box overlaps the area, yet at y = 0 it is already at x = 110, so
    // comparing boxes would not reject it.
    QTest::newRow("passes a corner outside") << QLineF(90, -20, 120, 10) << false << QLineF();
    QTest::newRow("a point inside") << QLineF(5, 5, 5, 5) << true << QLineF(5, 5, 5, 5);
    QTest::newRow("a point outside") << QLineF(-5, 5, -5, 5) << false << QLineF();
    QTest::newRow("an infinite end") << QLineF(10, 10, kInf, 10) << false << QLineF();
    QTest::newRow("a NaN end") << QLineF(10, 10, 20, kNaN) << false << QLineF();
}

void ClippingTest::segment()
{
    QFETCH(QLineF, in);
    QFETCH(bool, visible);
    QFETCH(QLineF, out);
    double x0 = in.x1(), y0 = in.y1(), x1 = in.x2(), y1 = in.y2();
    QCOMPARE(orvanta::clipSegment(x0, y0, x1, y1, kArea), visible);
    if (!visible) return;
    QCOMPARE(QLineF(x0, y0, x1, y1), out);
}

// A point 1e300 away: the visible part still ends exactly on the edge and keeps its slope.
void ClippingTest::farEndKeepsPrecision()
{
    // The slope is 1e-3, so 50 to the right of the start the line has risen by 0.05, to y = 25.05.
    double x0 = 50.0, y0 = 25.0, x1 = 1e300, y1 = 25.0 + 1e300 * 1e-3;
    QVERIFY(orvanta::clipSegment(x0, y0, x1, y1, kArea));
    QCOMPARE(x0, 50.0);
    QCOMPARE(y0, 25.0);
    QCOMPARE(x1, 100.0);
    QVERIFY(std::fabs(y1 - 25.05) < 1e-9);
}

void ClippingTest::ring_data()
{
    QTest::addColumn<QPointF>("centre");
    QTest::addColumn<double>("radius");
    QTest::addColumn<bool>("touches");
    QTest::newRow("inside") << QPointF(50, 25) << 10.0 << true;
    QTest::newRow("centre outside, ring reaches in") << QPointF(-5, 25) << 10.0 << true;
    QTest::newRow("misses the area") << QPointF(-50, 25) << 10.0 << false;
    // The farthest corner is about 56 from the centre, so the outline passes far outside.
    QTest::newRow("encloses the whole area") << QPointF(50, 25) << 1000.0 << false;
    // The arc's top is at (50, 25) and drops only about 0.001 by the sides.
    QTest::newRow("huge ring whose arc crosses") << QPointF(50, 1e6 + 25) << 1e6 << true;
    QTest::newRow("NaN centre") << QPointF(kNaN, 25) << 10.0 << false;
    QTest::newRow("infinite radius") << QPointF(50, 25) << kInf << false;
}

void ClippingTest::ring()
{
    QFETCH(QPointF, centre);
    QFETCH(double, radius);
    QFETCH(bool, touches);
    QCOMPARE(orvanta::ringTouches(centre.x(), centre.y(), radius, 1.0, kArea), touches);
}

QTEST_APPLESS_MAIN(ClippingTest)
#include "clipping.moc"
