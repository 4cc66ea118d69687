/*
 * Tests a least-squares polynomial fit through the public calls of RegressionObject. A test sets
 * the degree, which also discards earlier points, adds points with XYAdd, then reads coefficients
 * or fitted values through Coeff and RegVal. Points may follow a query, and the next query must
 * take them into account. Invalid degrees and overflow in XYAdd surface as RuntimeError, while a
 * system that can't be solved reads as zeros. Each test builds its own objects, so nothing is
 * shared between tests or data rows.
 */
#include <QtTest>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "fit/RegressionObject.h"
#include "base/RuntimeError.h"
#include "Checks.h"

using orvanta::RegressionObject;
using orvanta::RuntimeError;

namespace {

struct Point {
    double x;
    double y;
};

}  // namespace

// QtTest stores table cells as QVariant, so the vector types must be registered before addColumn
// and QFETCH can use them. The macro has to stand at global scope, after Point is complete.
Q_DECLARE_METATYPE(std::vector<Point>)
Q_DECLARE_METATYPE(std::vector<double>)

class RegressionTest : public QObject {
    Q_OBJECT

private slots:
    void newObjectIsEmpty();
    // QtTest pairs slots by name: it runs fit_data first, then calls fit once for each row that it
    // added.
    void fit_data();
    void fit();
    void workedExample();
    void invalidDegree_data();
    void invalidDegree();
    void degreeWriteClears();
    void pointsAfterQuery();
    void singularSystem();
    void pivotTieKeepsUpperRow();
    void overflow_data();
    void overflow();
    void mostNegativeExponent();
    void squareMatchesPowerFunction_data();
    void squareMatchesPowerFunction();
};

void RegressionTest::newObjectIsEmpty()
{
    RegressionObject r;
    QCOMPARE(r.Degree(), 2);
    QCOMPARE(r.XYCount(), 0);
    // Exponents that no polynomial here can have, such as 1000, read as 0 rather than raising an
    // error.
    for (int e : {0, 1, 2, -1, 25, 1000}) QCOMPARE(r.Coeff(e), 0.0);
    QCOMPARE(r.RegVal(0.0), 0.0);
    QCOMPARE(r.RegVal(-7.5), 0.0);
}

void RegressionTest::fit_data()
{
    QTest::addColumn<int>("degree");
    QTest::addColumn<std::vector<Point>>("points");
    QTest::addColumn<std::vector<double>>("coefficients");  // c0, c1, ...; 0 beyond

    QTest::newRow("degree 0 is the mean")
        << 0 << std::vector<Point> {{1, 2}, {5, 4}, {-3, 9}} << std::vector<double> {5.0};
    // The sums are n=3, Σx=3, Σy=2, Σx²=5, Σxy=3. The slope is (3·3 − 3·2)/(3·5 − 3²) = 0.5 and
    // the constant is (2 − 0.5·3)/3 = 1/6.
    QTest::newRow("degree 1, least-squares line")
        << 1 << std::vector<Point> {{0, 0}, {1, 1}, {2, 1}} << std::vector<double> {1.0 / 6, 0.5};
    QTest::newRow("degree 3, three points give the parabola")
        << 3 << std::vector<Point> {{-1, 1}, {0, 0}, {1, 1}} << std::vector<double> {0, 0, 1};
    // With fewer points than degree + 1, the fit drops to degree points − 1. Two points give slope
    // (7 − 3)/(3 − 1) = 2 and constant 1, and the coefficients from x^2 up must read 0.
    QTest::newRow("degree 4, two points give the line")
        << 4 << std::vector<Point> {{1, 3}, {3, 7}} << std::vector<double> {1, 2};
    QTest::newRow("degree 2, exact cubic data, more points")
        << 2 << std::vector<Point> {{0, 1}, {1, 6}, {2, 17}, {3, 34}, {-1, 2}}
        << std::vector<double> {1, 2, 3};
    QTest::newRow("degree 25 accepted, three points")
        << 25 << std::vector<Point> {{0, 1}, {1, 3}, {2, 9}} << std::vector<double> {1, 0, 2};
    QTest::newRow("degree 3, four points, cubic")
        << 3 << std::vector<Point> {{-2, -8}, {-1, -1}, {1, 1}, {2, 8}} << std::vector<double> {0, 0, 0, 1};
}

void RegressionTest::fit()
{
    QFETCH(int, degree);
    QFETCH(std::vector<Point>, points);
    QFETCH(std::vector<double>, coefficients);

    RegressionObject r;
    r.setDegree(degree);
    QCOMPARE(r.Degree(), degree);
    for (const Point& p : points) r.XYAdd(p.x, p.y);
    QCOMPARE(r.XYCount(), static_cast<int>(points.size()));

    // The tolerance is absolute near zero and relative for large values: 1e-9 for an expected 0,
    // 6.5e-8 for an expected 64.
    const auto near = [](double a, double b) { return std::fabs(a - b) <= 1e-9 * (1 + std::fabs(b)); };
    // Runs to 26, one past the highest accepted degree, so that reading beyond the last possible
    // coefficient is covered too.
    for (int k = 0; k <= 26; ++k) {
        const double expected = k < static_cast<int>(coefficients.size()) ? coefficients[k] : 0.0;
        QVERIFY2(near(r.Coeff(k), expected),
                 qPrintable(QString("Coeff(%1) = %2").arg(k).arg(r.Coeff(k), 0, 'g', 17)));
        // The sign of the exponent is ignored: Coeff(-2) is the coefficient of x^2.
        QCOMPARE(r.Coeff(-k), r.Coeff(k));
    }
    for (double x : {-3.0, 0.0, 0.5, 4.0}) {
        double expected = 0;
        for (std::size_t k = 0; k < coefficients.size(); ++k)
            expected += coefficients[k] * std::pow(x, static_cast<double>(k));
        QVERIFY2(near(r.RegVal(x), expected), qPrintable(QString("RegVal(%1)").arg(x)));
    }
    // Above the working degree nothing is returned, whatever the requested degree.
    const int working = std::min(degree, static_cast<int>(points.size()) - 1);
    QCOMPARE(r.Coeff(working + 1), 0.0);
}

void RegressionTest::workedExample()
{
    RegressionObject r;
    r.setDegree(3);
    r.XYAdd(-18, 9);
    r.XYAdd(0, 0);
    r.XYAdd(18, 9);
    QCOMPARE(r.XYCount(), 3);
    // Three points limit degree 3 to a parabola through the origin, so the coefficient is 9/18² =
    // 1/36, and RegVal(9) is 81/36 = 2.25.
    COMPARE_EXACT(r.Coeff(2), 0.027777777777777776);
    COMPARE_EXACT(r.Coeff(-2), 0.027777777777777776);
    COMPARE_EXACT(r.Coeff(1), 0.0);
    COMPARE_EXACT(r.Coeff(0), 0.0);
    COMPARE_EXACT(r.Coeff(3), 0.0);
    COMPARE_EXACT(r.RegVal(9), 2.25);
    COMPARE_EXACT(r.RegVal(-18), 9.0);
}

void RegressionTest::invalidDegree_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("description");
    QTest::newRow("26") << 26 << "26 is an invalid property value! Use 0<= Degree <= 25";
    QTest::newRow("-1") << -1 << "-1 is an invalid property value! Use 0<= Degree <= 25";
    QTest::newRow("most negative") << std::numeric_limits<int>::min()
                                   << "-2147483648 is an invalid property value! Use 0<= Degree <= 25";
    QTest::newRow("most positive") << std::numeric_limits<int>::max()
                                   << "2147483647 is an invalid property value! Use 0<= Degree <= 25";
}

void RegressionTest::invalidDegree()
{
    QFETCH(int, value);
    QFETCH(QString, description);
    RegressionObject r;
    r.setDegree(1);
    r.XYAdd(0, 1);
    r.XYAdd(2, 5);
    QCOMPARE(r.Coeff(1), 2.0);
    try {
        r.setDegree(value);
        // QFAIL records the failure and leaves the test function, so this line is reached only if
        // setDegree accepted the value.
        QFAIL("no error");
    } catch (const RuntimeError& e) {
        QCOMPARE(e.number(), 6000);
        QCOMPARE(QString::fromStdString(e.description()), description);
        QCOMPARE(QString::fromStdString(e.source()), QString("RegressionObject"));
    }
    QCOMPARE(r.Degree(), 1);
    QCOMPARE(r.XYCount(), 2);
    QCOMPARE(r.Coeff(1), 2.0);
    QCOMPARE(r.Coeff(0), 1.0);
}

void RegressionTest::degreeWriteClears()
{
    RegressionObject r;
    r.XYAdd(1, 1);
    r.XYAdd(2, 4);
    r.XYAdd(3, 9);
    QCOMPARE(r.Coeff(2), 1.0);
    r.setDegree(2);  // the same degree again
    QCOMPARE(r.XYCount(), 0);
    QCOMPARE(r.Coeff(2), 0.0);
    QCOMPARE(r.RegVal(3), 0.0);
    r.XYAdd(1, 5);
    QCOMPARE(r.XYCount(), 1);
    QCOMPARE(r.Coeff(0), 5.0);
    QCOMPARE(r.Coeff(2), 0.0);
    // Init drops the points as a degree write does. The degree 2 expected afterwards is both the
    // value set above and the default of a new object.
    r.Init();
    QCOMPARE(r.XYCount(), 0);
    QCOMPARE(r.Degree(), 2);
}

void RegressionTest::pointsAfterQuery()
{
    RegressionObject r;
    r.setDegree(1);
    r.XYAdd(0, 0);
    QCOMPARE(r.Coeff(0), 0.0);
    QCOMPARE(r.Coeff(1), 0.0);  // one point: working degree 0
    r.XYAdd(1, 1);
    QCOMPARE(r.Coeff(1), 1.0);
    QCOMPARE(r.RegVal(2), 2.0);
    // The third point turns an exact line into a least-squares one, so coefficients kept from the
    // previous query would show here as 0 and 1.
    r.XYAdd(2, 1);
    COMPARE_EXACT(r.Coeff(0), 1.0 / 6);
    QCOMPARE(r.Coeff(1), 0.5);
}

void RegressionTest::singularSystem()
{
    RegressionObject r;
    r.setDegree(1);
    r.XYAdd(2, 1);
    // Both points share x = 2, so n=2, Σx=4, Σx²=8 and the determinant 2·8 − 4² is 0.
    r.XYAdd(2, 3);
    // The failed solve is not reported; the fit reads as zeros and stays unsolved.
    for (int round = 0; round < 2; ++round) {
        QCOMPARE(r.Coeff(0), 0.0);
        QCOMPARE(r.Coeff(1), 0.0);
        QCOMPARE(r.RegVal(5), 0.0);
    }
    // A point that makes the system regular is taken up by the next query.
    r.XYAdd(4, 4);
    // The two points at x = 2 average to y = 2, and with (4,4) the best line is y = x.
    QVERIFY(std::fabs(r.Coeff(1) - 1.0) < 1e-12);
    QVERIFY(std::fabs(r.Coeff(0)) < 1e-12);
    QVERIFY(std::fabs(r.RegVal(4) - 4.0) < 1e-12);

    // After a good fit, a singular set of points does not leave stale coefficients behind.
    RegressionObject s;
    s.setDegree(2);
    s.XYAdd(0, 1);
    s.XYAdd(1, 2);
    s.XYAdd(2, 5);
    QCOMPARE(s.Coeff(2), 1.0);
    s.setDegree(2);
    s.XYAdd(1, 1);
    s.XYAdd(1, 2);
    s.XYAdd(1, 3);
    QCOMPARE(s.Coeff(0), 0.0);
    QCOMPARE(s.Coeff(2), 0.0);
    QCOMPARE(s.RegVal(1), 0.0);

    // A solve that overflows after a good fit of the same points does not return that fit.
    RegressionObject t;
    t.setDegree(1);
    t.XYAdd(0, 0);
    t.XYAdd(1, 1);
    QCOMPARE(t.Coeff(1), 1.0);
    // The sums stay finite: Σy is about 1.7e308 and Σxy about −8.5e307, below the double limit of
    // about 1.8e308. Solving by elimination gives a slope near −9.7e307, and the constant term
    // then needs 1.7e308 + 0.5·9.7e307, which exceeds that limit.
    t.XYAdd(-0.5, 1.7e308);
    QCOMPARE(t.Coeff(1), 0.0);
    QCOMPARE(t.Coeff(0), 0.0);
    QCOMPARE(t.RegVal(2), 0.0);
}

void RegressionTest::pivotTieKeepsUpperRow()
{
    // Column 0 holds 2 on the diagonal and -2 below it. Without an exchange the constant
    // term comes out as exactly 0.25; exchanging the rows would give 0.24999999999999994.
    RegressionObject r;
    r.setDegree(1);
    // The rows become 2, −2 | 0.3 and −2, 6.5 | 0.15. Adding them gives 4.5·c1 = 0.45, so c1 = 0.1
    // and c0 = (0.3 + 0.2)/2. Rows may therefore be exchanged only for a strictly larger pivot
    // magnitude.
    r.XYAdd(0.5, 0.3);
    r.XYAdd(-2.5, 0);
    COMPARE_EXACT(r.Coeff(0), 0.25);
}

void RegressionTest::overflow_data()
{
    QTest::addColumn<int>("degree");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<int>("error");  // 0: none
    // Powers run up to twice the degree: 1e7^50 overflows, 1e7^6 does not.
    QTest::newRow("degree 25, x^50 overflows") << 25 << 1e7 << 1.0 << 6;
    QTest::newRow("degree 3, x^6 fits") << 3 << 1e7 << 1.0 << 0;
    QTest::newRow("y times x overflows") << 1 << 1e200 << 1e200 << 6;
    // At degree 0 the powers of x are just 1, so the infinite y alone must cause the error.
    QTest::newRow("infinite y") << 0 << 1.0 << std::numeric_limits<double>::infinity() << 6;
}

void RegressionTest::overflow()
{
    QFETCH(int, degree);
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(int, error);
    RegressionObject r;
    r.setDegree(degree);
    try {
        r.XYAdd(x, y);
        // Reached only when XYAdd accepted the point, which is right only for rows that expect no
        // error.
        QCOMPARE(error, 0);
    } catch (const RuntimeError& e) {
        QCOMPARE(e.number(), error);
        QCOMPARE(QString::fromStdString(e.description()), QString("Overflow"));
    }
    // Whatever happened, queries return numbers.
    QVERIFY(std::isfinite(r.Coeff(0)));
}

void RegressionTest::mostNegativeExponent()
{
    RegressionObject r;
    r.XYAdd(1, 1);
    try {
        // Coeff works on the magnitude of the exponent, and 2147483648 doesn't fit in 32 signed
        // bits, hence error 6. One higher, the magnitude 2147483647 fits and simply lies beyond
        // the degree.
        r.Coeff(std::numeric_limits<std::int32_t>::min());
        QFAIL("no error");
    } catch (const RuntimeError& e) {
        QCOMPARE(e.number(), 6);
    }
    QCOMPARE(r.Coeff(std::numeric_limits<std::int32_t>::min() + 1), 0.0);
}

void RegressionTest::squareMatchesPowerFunction_data()
{
    QTest::addColumn<double>("x");
    QTest::newRow("single-precision sample") << double(-3.3333335f);
    QTest::newRow("rim beyond the slack") << double(18.035986f);
    QTest::newRow("five-digit rim") << -16383.0;
    // For these the power function's last bit differs from the product.
    QTest::newRow("double, power function rounds up") << -0x1.427aa62d4aa7p+12;
    QTest::newRow("double, power function rounds down") << -0x1.66cb116c5f0a9p-267;
    QTest::newRow("beyond single range") << 1e150;
}

// RegVal forms x^2 as the power function does, bit for bit; for single-precision x, whose
// square is exact, it may use the product instead.
void RegressionTest::squareMatchesPowerFunction()
{
    QFETCH(double, x);
    // Not a constant: the compiler would turn pow(x, 2.0) into the product itself.
    volatile double two = 2.0;
    RegressionObject r;
    // These points give exactly 0, 0 and 1 as coefficients, so RegVal(x) is the bare square and a
    // difference in its last bit can't hide behind other terms.
    r.XYAdd(-1, 1);
    r.XYAdd(0, 0);
    r.XYAdd(1, 1);
    COMPARE_EXACT(r.Coeff(2), 1.0);
    COMPARE_EXACT(r.Coeff(1), 0.0);
    COMPARE_EXACT(r.Coeff(0), 0.0);
    COMPARE_EXACT(r.RegVal(x), std::pow(x, two));

    // The product is exact for every single-precision value: a stride through all of them.
    std::uint32_t mismatches = 0;
    // The patterns below 0x7F800000, that of infinity, are the non-negative finite floats;
    // negative ones have the same squares. The odd stride varies the low bits and keeps the loop
    // to about two million values. A 24-bit significand squares to at most 48 bits, which fit in
    // the 53 of a double.
    for (std::uint32_t bits = 0; bits < 0x7F800000u; bits += 1021) {
        float f;
        std::memcpy(&f, &bits, sizeof f);
        const double d = f;
        mismatches += std::pow(d, two) != d * d;
    }
    QCOMPARE(mismatches, 0u);
}

// Runs the tests without creating an application object. The moc output is included below because
// the Q_OBJECT class is defined in a source file, not a header.
QTEST_APPLESS_MAIN(RegressionTest)
#include "regression.moc"
