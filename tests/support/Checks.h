#pragma once

#include <QtTest>

#include <cmath>

// A number within an absolute tolerance of the expected one; a failure prints both to 10
// significant digits.
#define VERIFY_WITHIN(actual, expected, tolerance)                                                           \
    QVERIFY2(std::fabs((actual) - (expected)) <= (tolerance),                                                \
             qPrintable(QString("%1 = %2, expected %3 +- %4")                                                \
                            .arg(#actual)                                                                    \
                            .arg(double(actual), 0, 'g', 10)                                                 \
                            .arg(double(expected), 0, 'g', 10)                                               \
                            .arg(double(tolerance), 0, 'g', 3)))

// QCOMPARE on doubles is fuzzy; these checks need the exact value, printed to the last bit.
#define COMPARE_EXACT(actual, expected)                                                                      \
    QCOMPARE(QString::number(double(actual), 'g', 17), QString::number(double(expected), 'g', 17))
