/*
 * Checks how typed text for a diameter and a depth becomes two whole numbers or a refusal.
 * IsNumber judges the form of a text, and ToWholeNumber converts it, rounding halves to even and
 * raising a RuntimeError for a bad form or a value outside int32. ReadDimensions applies the form
 * check, the conversion and the limits to both fields and returns a verdict, which
 * DimensionMessage turns into the text for the user. The tables list texts at the edges of these
 * rules, since the order of the checks decides which verdict or error comes out.
 */
#include <QtTest>

#include <limits>
#include <string>
#include <utility>

#include "dish/InputChecks.h"
#include "base/RuntimeError.h"

using namespace orvanta;

// The first three tables split texts into groups: those that convert, those refused as numbers
// (error 13), and those that are numbers but do not fit an int32 (error 6). A change to the
// accepted form moves rows between them.
class InputChecksTest : public QObject {
    Q_OBJECT

private slots:
    void numbers_data();
    void numbers();
    void refused_data();
    void refused();
    void outsideInt32_data();
    void outsideInt32();
    void upperLimit_data();
    void upperLimit();
    void messages();
    void readDimensions_data();
    void readDimensions();
    void readDimensionsOverflow();
};

// Both enums are column types in readDimensions_data, so QTest has to be able to store them. The
// names are qualified because the macro stands at global scope.
Q_DECLARE_METATYPE(orvanta::DimensionVerdict)
Q_DECLARE_METATYPE(orvanta::LowerLimit)

void InputChecksTest::numbers_data()
{
    QTest::addColumn<QString>("text");
    // The decimal separator is a string, not a character, because it may take more than one byte
    // in UTF-8.
    QTest::addColumn<QString>("sep");
    QTest::addColumn<int>("value");
    QTest::newRow("whole") << "36"
                           << "." << 36;
    QTest::newRow("blanks around") << "  9 "
                                   << "." << 9;
    QTest::newRow("tabs around") << "\t12\t"
                                 << "." << 12;
    QTest::newRow("plus sign") << "+7"
                               << "." << 7;
    QTest::newRow("minus sign") << "-7"
                                << "." << -7;
    QTest::newRow("zero") << "0"
                          << "." << 0;
    QTest::newRow("minus zero") << "-0"
                                << "." << 0;
    // The length of the text must not decide the range check: this has more digits than the int32
    // maximum, yet a small value.
    QTest::newRow("leading zeros") << "000000000000032766"
                                   << "." << 32766;
    // A half goes to the even neighbour: 12.5 gives 12, while 13.5 below gives 14.
    QTest::newRow("12.5 to even") << "12.5"
                                  << "." << 12;
    QTest::newRow("13.5 to even") << "13.5"
                                  << "." << 14;
    QTest::newRow("7.4") << "7.4"
                         << "." << 7;
    QTest::newRow("7.6") << "7.6"
                         << "." << 8;
    // As a double this text would be exactly 12.5 and round to 12. Expecting 13 means that digits
    // beyond double precision still count.
    QTest::newRow("just above half") << "12.50000000000000000001"
                                     << "." << 13;
    // The opposite case: a double would hold 13.5 and give 14.
    QTest::newRow("just below half") << "13.49999999999999999999"
                                     << "." << 13;
    QTest::newRow("-12.5 to even") << "-12.5"
                                   << "." << -12;
    QTest::newRow("-13.5 to even") << "-13.5"
                                   << "." << -14;
    QTest::newRow("-0.4") << "-0.4"
                          << "." << 0;
    QTest::newRow("0.5 to even") << "0.5"
                                 << "." << 0;
    // Digits on one side of the separator are enough, before it here and after it in the next row.
    QTest::newRow("trailing separator") << "5."
                                        << "." << 5;
    QTest::newRow("leading separator") << ".6"
                                       << "." << 1;
    QTest::newRow("comma separator") << "12,5"
                                     << "," << 12;
    // The dot is accepted whatever separator is passed in.
    QTest::newRow("dot also with comma locale") << "13.5"
                                                << "," << 14;
    // U+066B takes two bytes in UTF-8, so matching only one byte would fail here. The value 9.7
    // rounds to 10.
    QTest::newRow("multi-byte separator") << "9\u066B7"
                                          << "\u066B" << 10;
    QTest::newRow("int32 max") << "2147483647"
                               << "." << 2147483647;
    // The range applies to the rounded value, so a fraction above the maximum is fine if it rounds
    // back down.
    QTest::newRow("int32 max + 0.4") << "2147483647.4"
                                     << "." << 2147483647;
    // Written through numeric_limits because 2147483648 does not fit an int, and the minus sign
    // would only be applied to it afterwards.
    QTest::newRow("int32 min") << "-2147483648"
                               << "." << std::numeric_limits<int>::min();
    // Halfway between -2147483648 and -2147483649, so the even one, which is still in range, is
    // taken.
    QTest::newRow("int32 min - 0.5 to even") << "-2147483648.5"
                                             << "." << std::numeric_limits<int>::min();
}

void InputChecksTest::numbers()
{
    QFETCH(QString, text);
    QFETCH(QString, sep);
    QFETCH(int, value);
    const std::string t = text.toStdString();
    const std::string s = sep.toStdString();
    // Checked first because a text that is not a number makes the conversion below throw.
    QVERIFY(IsNumber(t, s));
    QCOMPARE(ToWholeNumber(t, s), value);
}

void InputChecksTest::refused_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("sep");
    QTest::newRow("empty") << ""
                           << ".";
    QTest::newRow("blanks only") << "   "
                                 << ".";
    QTest::newRow("letters") << "abc"
                             << ".";
    // The whole text must be a number; a numeric start is not enough.
    QTest::newRow("digits then letters") << "12a"
                                         << ".";
    QTest::newRow("separator only") << "."
                                    << ".";
    QTest::newRow("sign only") << "-"
                               << ".";
    QTest::newRow("sign and separator") << "-."
                                        << ".";
    QTest::newRow("two signs") << "--5"
                               << ".";
    // Blanks are allowed around a number but not between its sign and its digits.
    QTest::newRow("sign after blank inside") << "- 5"
                                             << ".";
    QTest::newRow("blank inside") << "1 2"
                                  << ".";
    // Grouping marks are not skipped, although the upper limit message itself writes 32,766 with
    // one.
    QTest::newRow("grouping") << "32,766"
                              << ".";
    QTest::newRow("grouping with comma locale") << "1.234,5"
                                                << ",";
    QTest::newRow("two separators") << "1.2.3"
                                    << ".";
    // Exponents, hexadecimal, inf and nan are forms that strtod reads, so a conversion built on it
    // alone would let them in.
    QTest::newRow("exponent") << "1e5"
                              << ".";
    QTest::newRow("exponent upper") << "1E5"
                                    << ".";
    QTest::newRow("hexadecimal") << "0x1F"
                                 << ".";
    QTest::newRow("hex prefix") << "&H10"
                                << ".";
    QTest::newRow("currency") << "$5"
                              << ".";
    QTest::newRow("currency after") << "5\u20AC"
                                    << ".";
    // Unlike the dot, a comma counts only when it is the separator passed in.
    QTest::newRow("comma in dot locale") << "12,5"
                                         << ".";
    QTest::newRow("infinity") << "inf"
                              << ".";
    QTest::newRow("nan") << "nan"
                         << ".";
    // Surrounding blanks and tabs are dropped, but a newline is not.
    QTest::newRow("newline") << "5\n"
                             << ".";
    QTest::newRow("fullwidth digit") << "\uFF15"
                                     << ".";
}

void InputChecksTest::refused()
{
    QFETCH(QString, text);
    QFETCH(QString, sep);
    const std::string t = text.toStdString();
    const std::string s = sep.toStdString();
    QVERIFY(!IsNumber(t, s));
    // The conversion takes exactly what the test takes.
    try {
        // Both functions have to agree on every row: a text refused by one but converted by the
        // other would fail here.
        ToWholeNumber(t, s);
        QFAIL("converted a refused text");
    } catch (const RuntimeError& e) {
        QCOMPARE(e.number(), 13);
    }
}

void InputChecksTest::outsideInt32_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("10^20") << "100000000000000000000";
    QTest::newRow("int32 max + 1") << "2147483648";
    // The tie goes to the even 2147483648, which is one too large; compare 2147483647.4, which
    // fits.
    QTest::newRow("rounds up past max") << "2147483647.5";
    QTest::newRow("int32 min - 1") << "-2147483649";
    // Just past the half, so it rounds to -2147483649, while -2147483648.5 stays in range.
    QTest::newRow("rounds down past min") << "-2147483648.51";
    QTest::newRow("eleven digits") << "99999999999";
}

void InputChecksTest::outsideInt32()
{
    QFETCH(QString, text);
    const std::string t = text.toStdString();
    // IsNumber looks at the form only; size is left to the conversion.
    QVERIFY(IsNumber(t, "."));
    try {
        ToWholeNumber(t, ".");
        QFAIL("no error");
    } catch (const RuntimeError& e) {
        QCOMPARE(e.number(), 6);
        QCOMPARE(QString::fromStdString(e.description()), QString("Overflow"));
    }
}

void InputChecksTest::upperLimit_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("within");
    // The limit itself is allowed.
    QTest::newRow("32766") << 32766 << true;
    QTest::newRow("32767") << 32767 << false;
    QTest::newRow("1") << 1 << true;
    // Only the upper side is tested by this function. Values below 1 are caught in ReadDimensions,
    // and only if the caller asks for it.
    QTest::newRow("0 passes here") << 0 << true;
    QTest::newRow("negative passes here") << -5 << true;
    QTest::newRow("int32 max") << std::numeric_limits<int>::max() << false;
}

void InputChecksTest::upperLimit()
{
    QFETCH(int, value);
    QFETCH(bool, within);
    QCOMPARE(WithinUpperLimit(value), within);
}

void InputChecksTest::messages()
{
    QCOMPARE(QString(kMissingDataMessage),
             QString("Please Make Sure you have entered numbers for the Parabola Diameter and Depth"));
    QCOMPARE(QString(kMissingDataTitle), QString("Missing Data"));
    QCOMPARE(QString(kUpperLimitMessage),
             QString("Please Don't Exceed 32,766 for the Diameter or Depth Dimension"));
    // The limit is spelled out in the message text as well, so a new limit needs both changed.
    QCOMPARE(kMaxDimension, 32766);
}

void InputChecksTest::readDimensions_data()
{
    QTest::addColumn<QString>("diameter");
    QTest::addColumn<QString>("depth");
    QTest::addColumn<LowerLimit>("lower");
    QTest::addColumn<DimensionVerdict>("verdict");
    QTest::addColumn<int>("diameterValue");
    QTest::addColumn<int>("depthValue");
    QTest::addColumn<QString>("message");
    // Callers differ in the lower limit only: with Unchecked, 0 and negative values are accepted;
    // with AtLeastOne they are refused.
    const LowerLimit window = LowerLimit::Unchecked;
    const LowerLimit tool = LowerLimit::AtLeastOne;
    const QString missing = kMissingDataMessage;
    const QString upper = kUpperLimitMessage;
    const QString belowOne = kBelowOneMessage;
    QTest::newRow("accepted") << "36"
                              << "9" << window << DimensionVerdict::Accepted << 36 << 9 << "";
    QTest::newRow("rounded") << " 36.4 "
                             << "12.5" << tool << DimensionVerdict::Accepted << 36 << 12 << "";
    QTest::newRow("largest") << "32766"
                             << "32766" << tool << DimensionVerdict::Accepted << 32766 << 32766 << "";
    // When either text is not a number both values stay 0, even though the depth here is a valid
    // 9.
    QTest::newRow("letters") << "abc"
                             << "9" << window << DimensionVerdict::NotNumbers << 0 << 0 << missing;
    QTest::newRow("empty depth") << "36"
                                 << "" << tool << DimensionVerdict::NotNumbers << 0 << 0 << missing;
    // Both texts are checked for their form before any limit: 40000 alone would be above the
    // limit, but the x wins.
    QTest::newRow("numbers before limits")
        << "40000"
        << "x" << tool << DimensionVerdict::NotNumbers << 0 << 0 << missing;
    // From this verdict on the converted values are returned, though the input is refused.
    QTest::newRow("32767") << "32767"
                           << "9" << window << DimensionVerdict::AboveLimit << 32767 << 9 << upper;
    // Both faults are present, 0 and 32767, and the upper limit is reported first.
    QTest::newRow("limit before lower limit")
        << "0"
        << "32767" << tool << DimensionVerdict::AboveLimit << 0 << 32767 << upper;
    QTest::newRow("0 left to the window's bars")
        << "0"
        << "9" << window << DimensionVerdict::Accepted << 0 << 9 << "";
    QTest::newRow("-5 left to the window's bars")
        << "36"
        << "-5" << window << DimensionVerdict::Accepted << 36 << -5 << "";
    QTest::newRow("0 refused by a tool") << "0"
                                         << "9" << tool << DimensionVerdict::BelowOne << 0 << 9 << belowOne;
    QTest::newRow("0.4 rounds to 0") << "36"
                                     << "0.4" << tool << DimensionVerdict::BelowOne << 36 << 0 << belowOne;
    // Limits see the rounded value: the half goes to the even 0, which is below 1.
    QTest::newRow("0.5 rounds to 0") << "0.5"
                                     << "9" << tool << DimensionVerdict::BelowOne << 0 << 9 << belowOne;
    QTest::newRow("1.5 rounds to 2") << "1.5"
                                     << "0.6" << tool << DimensionVerdict::Accepted << 2 << 1 << "";
}

void InputChecksTest::readDimensions()
{
    QFETCH(QString, diameter);
    QFETCH(QString, depth);
    QFETCH(LowerLimit, lower);
    QFETCH(DimensionVerdict, verdict);
    QFETCH(int, diameterValue);
    QFETCH(int, depthValue);
    QFETCH(QString, message);
    const DimensionInput in = ReadDimensions(diameter.toStdString(), depth.toStdString(), ".", lower);
    QCOMPARE(in.verdict, verdict);
    QCOMPARE(in.diameter, diameterValue);
    QCOMPARE(in.depth, depthValue);
    // An accepted input gives an empty message, so the text can be compared in every row.
    QCOMPARE(QString(DimensionMessage(in.verdict)), message);
}

void InputChecksTest::readDimensionsOverflow()
{
    // The conversion's overflow is an error, not a refusal: the window ends the run in its
    // error box.
    for (const auto& [diameter, depth] :
         {std::pair {"100000000000000000000", "9"}, std::pair {"36", "-2147483649"}}) {
        // One pair overflows in the diameter and the other in the depth, so neither field may
        // swallow the error or turn it into a verdict.
        try {
            ReadDimensions(diameter, depth, ".", LowerLimit::AtLeastOne);
            QFAIL("no error");
        } catch (const RuntimeError& e) {
            QCOMPARE(e.number(), 6);
        }
    }
}

// No application object is created, since nothing here needs an event loop. The .moc include has
// to follow the class because Q_OBJECT is used in a .cpp file.
QTEST_APPLESS_MAIN(InputChecksTest)
#include "input_checks.moc"
