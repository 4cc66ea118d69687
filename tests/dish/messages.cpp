#include <QtTest>

#include "dish/DishComputation.h"
#include "dish/ResultMessages.h"

using namespace orvanta;

class MessagesTest : public QObject {
    Q_OBJECT

private slots:
    void coefficients_data();
    void coefficients();
    void length_data();
    void length();
};

void MessagesTest::coefficients_data()
{
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    QTest::addColumn<double>("c");
    QTest::addColumn<QString>("sep");
    QTest::addColumn<QString>("text");
    const DishCalculation dish = ComputeDish(36, 9, 8);
    QTest::newRow("36x9") << dish.Regression->Coeff(2) << dish.Regression->Coeff(1)
                          << dish.Regression->Coeff(0) << "."
                          << "The Equation for a Parabola is: \r\n"
                             "\r\n"
                             "\ty = a(x^2) + b(x) + c\r\n"
                             "\r\n"
                             "The Coefficients describing this Parabola are:\r\n"
                             "\r\n"
                             "\ta: 0.0277777777777778\r\n"
                             "\tb: 0\r\n"
                             "\tc: 0\r\n"
                             "\r\n"
                             "The Equation for this Parabola is: \r\n"
                             "\r\n"
                             "\ty = 0.0277777777777778(x^2) + 0(x) + 0";
    QTest::newRow("signs are not folded, residues in E form")
        << 2.5 << -1.0 << -1.2e-17 << ","
        << "The Equation for a Parabola is: \r\n"
           "\r\n"
           "\ty = a(x^2) + b(x) + c\r\n"
           "\r\n"
           "The Coefficients describing this Parabola are:\r\n"
           "\r\n"
           "\ta: 2,5\r\n"
           "\tb: -1\r\n"
           "\tc: -1,2E-17\r\n"
           "\r\n"
           "The Equation for this Parabola is: \r\n"
           "\r\n"
           "\ty = 2,5(x^2) + -1(x) + -1,2E-17";
}

void MessagesTest::coefficients()
{
    QFETCH(double, a);
    QFETCH(double, b);
    QFETCH(double, c);
    QFETCH(QString, sep);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(CoefficientsMessage(a, b, c, sep.toStdString())), text);
}

void MessagesTest::length_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<double>("total");
    QTest::addColumn<QString>("sep");
    QTest::addColumn<QString>("text");
    QTest::newRow("36x9, 16 segments")
        << "16" << ComputeDish(36, 9, 8).TotalLength << "."
        << "This Parabola is made up of 16 straight-line segments.\r\n"
           "\r\n"
           "If these segments were laid out in a straight line they would total 41.30 units of length.\r\n"
           "\r\n"
           "If you had a square sheet of material  41.30  units on each side you would have enough "
           "material\r\n"
           "to cut out all of the pieces needed for the construction of this parabola (minus material lost "
           "at the cuts).";
    QTest::newRow("no grouping, comma")
        << "2" << 1234.5 << ","
        << "This Parabola is made up of 2 straight-line segments.\r\n"
           "\r\n"
           "If these segments were laid out in a straight line they would total 1234,50 units of length.\r\n"
           "\r\n"
           "If you had a square sheet of material  1234,50  units on each side you would have enough "
           "material\r\n"
           "to cut out all of the pieces needed for the construction of this parabola (minus material lost "
           "at the cuts).";
}

void MessagesTest::length()
{
    QFETCH(QString, caption);
    QFETCH(double, total);
    QFETCH(QString, sep);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(LengthMessage(caption.toStdString(), total, sep.toStdString())), text);
}

QTEST_APPLESS_MAIN(MessagesTest)
#include "messages.moc"
