#include <QtTest>

#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>

#include "dish/NumberFormat.h"
#include "ToolProcess.h"

using namespace orvanta;

class NumberFormatTest : public QObject {
    Q_OBJECT

private slots:
    void hundredths_data();
    void hundredths();
    void general_data();
    void general();
    void generalUnderNumericLocale_data();
    void generalUnderNumericLocale();
};

void NumberFormatTest::hundredths_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("sep");
    QTest::addColumn<QString>("pattern0");  // "0.00"
    QTest::addColumn<QString>("pattern00");  // "00.00"
    QTest::newRow("9") << 9.0 << "."
                       << "9.00"
                       << "09.00";
    QTest::newRow("2.25") << 2.25 << "."
                          << "2.25"
                          << "02.25";
    QTest::newRow("-17.964") << -17.964 << "."
                             << "-17.96"
                             << "-17.96";
    QTest::newRow("tiny positive") << 0.0000360 << "."
                                   << "0.00"
                                   << "00.00";
    QTest::newRow("36") << 36.0 << "."
                        << "36.00"
                        << "36.00";
    QTest::newRow("32766") << 32766.0 << "."
                           << "32766.00"
                           << "32766.00";
    QTest::newRow("zero") << 0.0 << "."
                          << "0.00"
                          << "00.00";
    QTest::newRow("negative zero") << -0.0 << "."
                                   << "0.00"
                                   << "00.00";
    QTest::newRow("tiny negative y") << -8.7e-15 << "."
                                     << "0.00"
                                     << "00.00";
    QTest::newRow("tiny negative x") << double(-0.00000023841858f) << "."
                                     << "0.00"
                                     << "00.00";
    QTest::newRow("-0.004999") << -0.004999 << "."
                               << "0.00"
                               << "00.00";
    QTest::newRow("-0.005 lies beyond the half") << -0.005 << "."
                                                 << "-0.01"
                                                 << "-00.01";
    QTest::newRow("-0.0050000001") << -0.0050000001 << "."
                                   << "-0.01"
                                   << "-00.01";
    QTest::newRow("exact tie 0.125") << 0.125 << "."
                                     << "0.13"
                                     << "00.13";
    QTest::newRow("exact tie -0.125") << -0.125 << "."
                                      << "-0.13"
                                      << "-00.13";
    QTest::newRow("exact tie 0.375") << 0.375 << "."
                                     << "0.38"
                                     << "00.38";
    QTest::newRow("exact tie 2.625") << 2.625 << "."
                                     << "2.63"
                                     << "02.63";
    QTest::newRow("1.005 lies below the half") << 1.005 << "."
                                               << "1.00"
                                               << "01.00";
    QTest::newRow("1.015 lies below the half") << 1.015 << "."
                                               << "1.01"
                                               << "01.01";
    // 0.015 * 100 and 0.045 * 100 round to exact halves in double; the values do not.
    QTest::newRow("0.015 lies below the half") << 0.015 << "."
                                               << "0.01"
                                               << "00.01";
    QTest::newRow("0.045 lies below the half") << 0.045 << "."
                                               << "0.04"
                                               << "00.04";
    QTest::newRow("0.025 lies above the half") << 0.025 << "."
                                               << "0.03"
                                               << "00.03";
    QTest::newRow("carry into whole") << 9.996 << "."
                                      << "10.00"
                                      << "10.00";
    QTest::newRow("x beyond the rim") << double(18.035986f) << "."
                                      << "18.04"
                                      << "18.04";
    QTest::newRow("41.05") << 41.05397531527947 << "."
                           << "41.05"
                           << "41.05";
    QTest::newRow("1234.5 no grouping") << 1234.5 << "."
                                        << "1234.50"
                                        << "1234.50";
    QTest::newRow("comma") << -16383.0 << ","
                           << "-16383,00"
                           << "-16383,00";
    QTest::newRow("comma tie") << 0.125 << ","
                               << "0,13"
                               << "00,13";
    QTest::newRow("multi-byte separator") << 2.5 << "\u066B"
                                          << "2\u066B50"
                                          << "02\u066B50";
    QTest::newRow("2^53") << 9007199254740992.0 << "."
                          << "9007199254740992.00"
                          << "9007199254740992.00";
    QTest::newRow("just below 2^53, half") << 4503599627370495.5 << "."
                                           << "4503599627370495.50"
                                           << "4503599627370495.50";
    QTest::newRow("1e20") << 1e20 << "."
                          << "100000000000000000000.00"
                          << "100000000000000000000.00";
    QTest::newRow("largest subnormal") << 2.2250738585072009e-308 << "."
                                       << "0.00"
                                       << "00.00";
}

void NumberFormatTest::hundredths()
{
    QFETCH(double, value);
    QFETCH(QString, sep);
    QFETCH(QString, pattern0);
    QFETCH(QString, pattern00);
    const std::string s = sep.toStdString();
    QCOMPARE(QString::fromStdString(Format0_00(value, s)), pattern0);
    QCOMPARE(QString::fromStdString(Format00_00(value, s)), pattern00);
}

void NumberFormatTest::general_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("sep");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0.0 << "."
                          << "0";
    QTest::newRow("negative zero") << -0.0 << "."
                                   << "0";
    QTest::newRow("whole") << 36.0 << "."
                           << "36";
    QTest::newRow("negative whole") << -250.0 << "."
                                    << "-250";
    QTest::newRow("1/36") << 0.027777777777777776 << "."
                          << "0.0277777777777778";
    QTest::newRow("1/3") << 1.0 / 3 << "."
                         << "0.333333333333333";
    QTest::newRow("2/3 rounds") << 2.0 / 3 << "."
                                << "0.666666666666667";
    QTest::newRow("comma") << -2.5 << ","
                           << "-2,5";
    QTest::newRow("trailing zeros dropped") << 0.1 << "."
                                            << "0.1";
    QTest::newRow("15 digits") << 123456789012345.0 << "."
                               << "123456789012345";
    QTest::newRow("16 digits rounds") << 0.1 + 0.2 << "."
                                      << "0.3";
    QTest::newRow("1e-4 fixed") << 0.0001 << "."
                                << "0.0001";
    QTest::newRow("1.5e-4 fixed") << 0.00015 << "."
                                  << "0.00015";
    QTest::newRow("1e-5 exponent") << 0.00001 << "."
                                   << "1E-05";
    QTest::newRow("residue") << 1.2e-17 << "."
                             << "1.2E-17";
    QTest::newRow("negative residue") << -3.4694469519536142e-18 << "."
                                      << "-3.46944695195361E-18";
    QTest::newRow("residue with comma") << 1.25e-17 << ","
                                        << "1,25E-17";
    QTest::newRow("just below 1e15") << 999999999999999.0 << "."
                                     << "999999999999999";
    QTest::newRow("1e15") << 1e15 << "."
                          << "1E+15";
    QTest::newRow("rounds up to 1e15") << 999999999999999.9 << "."
                                       << "1E+15";
    QTest::newRow("huge") << 1.7976931348623157e308 << "."
                          << "1.79769313486232E+308";
    QTest::newRow("tiny") << 4.9406564584124654e-324 << "."
                          << "4.94065645841247E-324";
}

void NumberFormatTest::general()
{
    QFETCH(double, value);
    QFETCH(QString, sep);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(FormatGeneral(value, sep.toStdString())), text);
}

void NumberFormatTest::generalUnderNumericLocale_data()
{
    general_data();
}

// The window runs under the user's locale; a decimal point of several bytes (U+066B) or a
// comma there must not leak into the coefficient texts.
void NumberFormatTest::generalUnderNumericLocale()
{
    QFETCH(double, value);
    QFETCH(QString, sep);
    QFETCH(QString, text);
    const char* chosen = nullptr;
    for (const char* name : {"ps_AF.UTF-8", "fa_IR.UTF-8", "de_DE.UTF-8", "fr_FR.UTF-8"}) {
        if (std::setlocale(LC_NUMERIC, name) && std::strcmp(std::localeconv()->decimal_point, ".") != 0) {
            chosen = name;
            break;
        }
    }
    if (!chosen) {
        // None installed: one made for the run, whose decimal point takes two bytes.
        const QString path = orvanta::test::makeLocale("ps_AF");
        if (!path.isEmpty()) {
            qputenv("LOCPATH", path.toLocal8Bit());
            if (std::setlocale(LC_NUMERIC, "ps_AF.UTF-8")
                && std::strcmp(std::localeconv()->decimal_point, ".") != 0)
                chosen = "ps_AF.UTF-8";
        }
    }
    if (!chosen) {
        std::setlocale(LC_NUMERIC, "C");
        QSKIP("no locale with a decimal point other than \".\" installed or made");
    }
    const std::string got = FormatGeneral(value, sep.toStdString());
    std::setlocale(LC_NUMERIC, "C");
    QCOMPARE(QString::fromStdString(got), text);
}

QTEST_APPLESS_MAIN(NumberFormatTest)
#include "number_format.moc"
