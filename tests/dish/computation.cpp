/*
 * Checks ComputeDish, which turns a diameter, a depth and a segment count N into a sampled
 * parabola, its focal length and the length of the line through the samples. Expected values come
 * from tables filled by the _data slots or from sums worked out in the tests. Much of the checking
 * concerns the samples: x advances in single precision from the left rim, so rounding decides
 * where the last sample falls and whether there are 2N+1 or 2N+2 of them. The calculation is also
 * run step by step, to show that the separate functions, called in order on one DishCalculation,
 * give what ComputeDish gives.
 */
#include <QtTest>

#include <cmath>
#include <vector>

#include "dish/DishComputation.h"
#include "base/RuntimeError.h"
#include "Checks.h"

using namespace orvanta;

// Lets a std::vector<float> be the type of a test table column. The macro has to stand at global
// scope.
Q_DECLARE_METATYPE(std::vector<float>)

class ComputationTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs the private slots as tests and pairs a slot with its table by name: totals_data
    // fills the rows for totals. Rename both together, or the test runs without its data.
    void workedExample();
    void sampleXValues_data();
    void sampleXValues();
    void sampleCounts_data();
    void sampleCounts();
    void everyDiameterBelow497();
    void totals_data();
    void totals();
    void maxDimensionAndFocus_data();
    void maxDimensionAndFocus();
    void sinkSeesEachSampleInOrder();
    void stepsOneByOneMatchComputeDish();
    void failures_data();
    void failures();
};

// For D=36 and depth 9 the curve is y = 9(x/18)², so x = 9 gives 2.25. The focal length is 36² /
// (16 * 9) = 9 and the step is 36 / (2 * 2) = 9.
void ComputationTest::workedExample()
{
    const DishCalculation c = ComputeDish(36, 9, 2);
    COMPARE_EXACT(c.FocalLength, 9.0);
    QCOMPARE(c.MaxDimension, 36.0f);
    QCOMPARE(c.XStep, 9.0f);
    COMPARE_EXACT(c.FitPoints[0].X, -18.0);
    COMPARE_EXACT(c.FitPoints[0].Y, 9.0);
    COMPARE_EXACT(c.FitPoints[1].X, 0.0);
    COMPARE_EXACT(c.FitPoints[2].X, 18.0);
    COMPARE_EXACT(c.FitPoints[2].Y, 9.0);
    // QVERIFY leaves the function on failure, so the pointer is not followed when there is no fit.
    QVERIFY(c.Regression);
    QCOMPARE(c.Regression->Degree(), 3);
    QCOMPARE(c.Regression->XYCount(), 3);
    QCOMPARE(c.SampleCount, 5);
    QCOMPARE(c.SamplePoints.size(), std::size_t {5});
    const double xs[] = {-18, -9, 0, 9, 18};
    const double ys[] = {9, 2.25, 0, 2.25, 9};
    for (int k = 0; k < 5; ++k) {
        COMPARE_EXACT(c.SamplePoints[k].X, xs[k]);
        COMPARE_EXACT(c.SamplePoints[k].Y, ys[k]);
    }
    // Two pieces on each side of the vertex: sqrt(9² + 2.25²) = 9.277 and sqrt(9² + 6.75²) =
    // 11.25, together 20.527, doubled 41.054.
    COMPARE_EXACT(c.TotalLength, 41.05397531527947);
}

void ComputationTest::sampleXValues_data()
{
    QTest::addColumn<double>("diameter");
    QTest::addColumn<int>("segments");
    QTest::addColumn<float>("step");
    QTest::addColumn<std::vector<float>>("xs");
    // The step is 10 / 6 rounded to a float, and its error builds up as it is added again and
    // again: the middle sample misses 0 slightly and the last one stops just short of 5.
    QTest::newRow("10, N=3") << 10.0 << 3 << 1.6666666f
                             << std::vector<float> {-5.0f,      -3.3333335f, -1.6666669f, -0.00000023841858f,
                                                    1.6666664f, 3.333333f,   4.9999995f};
}

void ComputationTest::sampleXValues()
{
    QFETCH(double, diameter);
    QFETCH(int, segments);
    QFETCH(float, step);
    QFETCH(std::vector<float>, xs);
    const DishCalculation c = ComputeDish(diameter, 3, static_cast<std::int16_t>(segments));
    // QCOMPARE on floating-point values is fuzzy and would hide a change in the last digits, which
    // are the point of this table.
    COMPARE_EXACT(c.XStep, step);
    QCOMPARE(c.SamplePoints.size(), xs.size());
    for (std::size_t k = 0; k < xs.size(); ++k) COMPARE_EXACT(c.SamplePoints[k].X, xs[k]);
    COMPARE_EXACT(c.FocalLength, 2.0833333333333335);
}

void ComputationTest::sampleCounts_data()
{
    QTest::addColumn<double>("diameter");
    QTest::addColumn<int>("segments");
    QTest::addColumn<int>("count");
    // Here 2N+1 = 1001 samples reach from rim to rim, and one more lies beyond. The next row has
    // the same N but no extra sample, so the diameter matters too.
    QTest::newRow("36, N=500") << 36.0 << 500 << 1002;
    QTest::newRow("3, N=500") << 3.0 << 500 << 1001;
    QTest::newRow("1, N=500") << 1.0 << 500 << 1002;
    QTest::newRow("2, N=500") << 2.0 << 500 << 1002;
    QTest::newRow("32766, N=500") << 32766.0 << 500 << 1002;
    QTest::newRow("32766, N=499") << 32766.0 << 499 << 999;
    QTest::newRow("159, N=497") << 159.0 << 497 << 996;
    // The extra sample hangs on the limit being rounded to single precision once and compared
    // as a float: a float product, or a double comparison, loses it for these diameters.
    QTest::newRow("5819, N=497") << 5819.0 << 497 << 996;
    QTest::newRow("507, N=498") << 507.0 << 498 << 998;
    QTest::newRow("1249, N=500") << 1249.0 << 500 << 1002;
    QTest::newRow("1815, N=497") << 1815.0 << 497 << 996;
    QTest::newRow("36, N=2") << 36.0 << 2 << 5;
    QTest::newRow("1, N=1") << 1.0 << 1 << 3;
    QTest::newRow("32766, N=1") << 32766.0 << 1 << 3;
    QTest::newRow("32766, N=496") << 32766.0 << 496 << 993;
}

void ComputationTest::sampleCounts()
{
    QFETCH(double, diameter);
    QFETCH(int, segments);
    QFETCH(int, count);
    // The column is an int because a 16-bit integer is awkward in a table; the rows stay within
    // the 16-bit range.
    const DishCalculation c = ComputeDish(diameter, 9, static_cast<std::int16_t>(segments));
    QCOMPARE(c.SampleCount, count);
    QCOMPARE(c.SamplePoints.size(), static_cast<std::size_t>(count));
    // The table is shrunk to the samples it holds.
    QCOMPARE(c.SamplePoints.capacity(), c.SamplePoints.size());
    // Half of a whole diameter up to 32766 is exact in a float, so an exact comparison holds.
    COMPARE_EXACT(c.SamplePoints.front().X, -diameter / 2);
    for (std::size_t k = 1; k < c.SamplePoints.size(); ++k)
        QVERIFY(c.SamplePoints[k].X > c.SamplePoints[k - 1].X);
    // Only the extra sample must lie past the rim. With 2N+1 samples the last may fall slightly
    // short, as 4.9999995 does for D=10, N=3.
    if (count == 2 * segments + 2) QVERIFY(c.SamplePoints.back().X > diameter / 2);
}

void ComputationTest::everyDiameterBelow497()
{
    // The slack beyond the rim only lets an extra sample in for N >= 497.
    for (int d = 1; d <= 32766; d += 97) {
        // The outer loop takes 338 diameters, 1 to 32690; its odd stride mixes odd and even ones.
        for (int n : {1, 2, 250, 496}) {
            const DishCalculation c = ComputeDish(d, 1, static_cast<std::int16_t>(n));
            if (c.SampleCount != 2 * n + 1)
                QFAIL(qPrintable(QString("D=%1 N=%2 gives %3").arg(d).arg(n).arg(c.SampleCount)));
        }
    }
    // For N = 500 both outcomes occur.
    int extra = 0;
    for (int d = 1; d <= 200; ++d) {
        const int count = ComputeDish(d, 1, 500).SampleCount;
        QVERIFY(count == 1001 || count == 1002);
        extra += count == 1002;
    }
    // Bounds on both sides ensure that each count turns up at least 21 times in the 200 diameters.
    QVERIFY(extra > 20 && extra < 180);
}

void ComputationTest::totals_data()
{
    QTest::addColumn<double>("diameter");
    QTest::addColumn<double>("depth");
    QTest::addColumn<int>("segments");
    QTest::addColumn<double>("lastX");
    QTest::addColumn<double>("total");
    QTest::addColumn<double>("tolerance");  // absolute
    // The N = 500 total is known to the hundredth only.
    QTest::newRow("36x9, N=500") << 36.0 << 9.0 << 500 << double(18.035986f) << 41.37 << 0.005;
    // With N=1 the samples are rim, vertex, rim, so the length is two straight lines, each 18
    // across and 9 down: 2 * sqrt(405) = 40.25.
    const double short36 = 2 * std::sqrt(18.0 * 18 + 81);
    QTest::newRow("36x9, N=1") << 36.0 << 9.0 << 1 << 18.0 << short36 << 1e-9 * short36;
    const double short32766 = 2 * std::sqrt(16383.0 * 16383 + 10000);
    QTest::newRow("32766x100, N=1") << 32766.0 << 100.0 << 1 << 16383.0 << short32766 << 1e-9 * short32766;
}

void ComputationTest::totals()
{
    QFETCH(double, diameter);
    QFETCH(double, depth);
    QFETCH(int, segments);
    QFETCH(double, lastX);
    QFETCH(double, total);
    QFETCH(double, tolerance);
    const DishCalculation c = ComputeDish(diameter, depth, static_cast<std::int16_t>(segments));
    COMPARE_EXACT(c.SamplePoints.back().X, lastX);
    QVERIFY2(std::fabs(c.TotalLength - total) <= tolerance,
             qPrintable(QString::number(c.TotalLength, 'g', 17)));
    // The total is the sum of the straight pieces between the stored samples.
    double sum = 0;
    for (std::size_t k = 1; k < c.SamplePoints.size(); ++k)
        sum += std::hypot(c.SamplePoints[k].X - c.SamplePoints[k - 1].X,
                          c.SamplePoints[k].Y - c.SamplePoints[k - 1].Y);
    // Adding the pieces separately may round differently, hence a relative tolerance.
    QVERIFY(std::fabs(sum - c.TotalLength) <= 1e-9 * sum);
}

void ComputationTest::maxDimensionAndFocus_data()
{
    QTest::addColumn<double>("diameter");
    QTest::addColumn<double>("depth");
    QTest::addColumn<float>("maxDimension");
    QTest::addColumn<double>("focal");
    // The larger dimension is expected whichever input holds it. Focal lengths follow D² / (16 *
    // depth), for example 400 / 320 = 1.25.
    QTest::newRow("D > d") << 36.0 << 9.0 << 36.0f << 9.0;
    QTest::newRow("D = d") << 20.0 << 20.0 << 20.0f << 1.25;
    QTest::newRow("d > D") << 10.0 << 30.0 << 30.0f << 0.20833333333333334;
    QTest::newRow("largest") << 32766.0 << 1.0 << 32766.0f << 67100672.25;
}

void ComputationTest::maxDimensionAndFocus()
{
    QFETCH(double, diameter);
    QFETCH(double, depth);
    QFETCH(float, maxDimension);
    QFETCH(double, focal);
    const DishCalculation c = ComputeDish(diameter, depth, 4);
    QCOMPARE(c.MaxDimension, maxDimension);
    COMPARE_EXACT(c.FocalLength, focal);
    COMPARE_EXACT(c.Diameter, diameter);
    COMPARE_EXACT(c.Depth, depth);
}

void ComputationTest::sinkSeesEachSampleInOrder()
{
    std::vector<std::pair<float, double>> seen;
    const DishCalculation c = ComputeDish(10, 3, 3, [&](float x, double y) { seen.emplace_back(x, y); });
    QCOMPARE(seen.size(), c.SamplePoints.size());
    for (std::size_t k = 0; k < seen.size(); ++k) {
        COMPARE_EXACT(seen[k].first, c.SamplePoints[k].X);
        COMPARE_EXACT(seen[k].second, c.SamplePoints[k].Y);
    }
}

void ComputationTest::stepsOneByOneMatchComputeDish()
{
    // Diameter and Depth must be set before the first step, and the later steps build on the
    // earlier results. D=32766 with N=500 also covers the extra sample.
    DishCalculation c;
    c.Diameter = 32766;
    c.Depth = 100;
    CreateFit(c);
    ComputeMaxDimension(c);
    ComputeFocalLength(c);
    ComputeXStep(c, 500);
    int calls = 0;
    // A failed check returns from the lambda only, so sampling goes on. It also skips the
    // increment, and the count below then differs as well.
    SampleCurve(c, [&](float x, double) {
        // Called right after the sample is stored.
        QCOMPARE(c.SampleCount, calls + 1);
        COMPARE_EXACT(c.SamplePoints.back().X, x);
        ++calls;
    });
    SumSegmentLengths(c);
    const DishCalculation whole = ComputeDish(32766, 100, 500);
    QCOMPARE(calls, whole.SampleCount);
    QCOMPARE(c.SampleCount, whole.SampleCount);
    COMPARE_EXACT(c.TotalLength, whole.TotalLength);
    COMPARE_EXACT(c.SamplePoints.back().Y, whole.SamplePoints.back().Y);
}

void ComputationTest::failures_data()
{
    QTest::addColumn<double>("diameter");
    QTest::addColumn<double>("depth");
    QTest::addColumn<int>("segments");
    QTest::addColumn<int>("error");
    QTest::newRow("depth 0: focal length divides by zero") << 36.0 << 0.0 << 2 << 11;
    QTest::newRow("no segments") << 36.0 << 9.0 << 0 << 11;
    // 16384 itself still fits a 16-bit integer; doubling it gives 32768, one above the maximum of
    // 32767.
    QTest::newRow("2N outside 16 bits") << 36.0 << 9.0 << 16384 << 6;
    // The step is 0, so x stays where it is. Sampling must end in an error instead of looping
    // forever.
    QTest::newRow("diameter 0 never advances") << 0.0 << 9.0 << 2 << 9;
}

void ComputationTest::failures()
{
    QFETCH(double, diameter);
    QFETCH(double, depth);
    QFETCH(int, segments);
    QFETCH(int, error);
    try {
        ComputeDish(diameter, depth, static_cast<std::int16_t>(segments));
        QFAIL("no error");
    } catch (const RuntimeError& e) {
        QCOMPARE(e.number(), error);
        QVERIFY(!e.description().empty());
    }
}

QTEST_APPLESS_MAIN(ComputationTest)
#include "computation.moc"
