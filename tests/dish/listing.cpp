#include <QtTest>

#include <stdexcept>
#include <string>
#include <vector>

#include "dish/CoordinateListing.h"
#include "dish/DishComputation.h"
#include "dish/ListingWriter.h"
#include "base/RuntimeError.h"
#include "WorkedExample.h"

using namespace orvanta;

namespace {

std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find("\r\n", start);
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos) return lines;
        start = end + 2;
    }
}

QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

}  // namespace

class ListingTest : public QObject {
    Q_OBJECT

private slots:
    void workedExampleByteForByte();
    void writerHoldsWhatWasWritten();
    void rows_data();
    void rows();
    void columnWidth_data();
    void columnWidth();
    void headerPatterns();
    void commaSeparator();
    void tooNarrowField();
    void row_data();
    void row();
};

void ListingTest::workedExampleByteForByte()
{
    const DishCalculation c = ComputeDish(36, 9, 2);
    const std::string listing = BuildCoordinateListing(c, "36", "9", ".");
    const std::string expected = orvanta::test::kWorkedListing36x9;
    QCOMPARE(q(listing), q(expected));
    QCOMPARE(listing.size(), std::size_t {184});
}

// A run that fails half-way shows what the writer holds: the header and the rows so far,
// without the total line, and nothing of a row that could not be written.
void ListingTest::writerHoldsWhatWasWritten()
{
    const DishCalculation c = ComputeDish(36, 9, 2);
    const std::string worked = orvanta::test::kWorkedListing36x9;
    const std::string body = worked.substr(worked.find("\r\n") + 2);  // without line 1
    const auto prefixLines = [&](std::size_t lines) {
        std::size_t end = 0;
        for (std::size_t k = 0; k < lines; ++k) end = body.find("\r\n", end) + 2;
        return body.substr(0, end);
    };

    ListingWriter writer(c, "36", " 9 ", ".");
    QCOMPARE(writer.columnWidth(), 7);
    writer.reserveRows(c.SamplePoints.size());
    const std::size_t capacity = writer.text().capacity();
    QCOMPARE(q(writer.text()), q(prefixLines(3)));  // the header lines with their CR LF
    writer.addRow(static_cast<float>(c.SamplePoints[0].X), c.SamplePoints[0].Y);
    writer.addRow(static_cast<float>(c.SamplePoints[1].X), c.SamplePoints[1].Y);
    QCOMPARE(q(writer.text()), q(prefixLines(6).substr(0, prefixLines(6).size() - 2)));

    const std::string before = writer.text();
    QVERIFY_THROWS_EXCEPTION(RuntimeError, writer.addRow(-1e9f, 0.0));
    QCOMPARE(q(writer.text()), q(before));

    for (std::size_t k = 2; k < c.SamplePoints.size(); ++k)
        writer.addRow(static_cast<float>(c.SamplePoints[k].X), c.SamplePoints[k].Y);
    QVERIFY(!writer.finished());
    writer.finish(c.TotalLength);
    QVERIFY(writer.finished());
    QCOMPARE(q(writer.text()), q(worked));
    // The reserved room took every row and the total line.
    QCOMPARE(writer.text().capacity(), capacity);
    QVERIFY_THROWS_EXCEPTION(std::logic_error, writer.addRow(0.0f, 0.0));
    QVERIFY_THROWS_EXCEPTION(std::logic_error, writer.finish(1.0));
    QCOMPARE(q(writer.takeText()), q(worked));
}

void ListingTest::rows_data()
{
    QTest::addColumn<double>("diameter");
    QTest::addColumn<double>("depth");
    QTest::addColumn<int>("segments");
    QTest::addColumn<QString>("firstLine");
    QTest::addColumn<QStringList>("firstRows");
    QTest::addColumn<QStringList>("lastRows");
    QTest::addColumn<int>("rowLength");  // 0: not checked

    QTest::newRow("36x9, N=500") << 36.0 << 9.0 << 500 << "Linear Diam. \t41.37"
                                 << QStringList {"x -18.00  y   9.00", "x -17.96  y   8.96",
                                                 "x -17.93  y   8.93"}
                                 << QStringList {"x  17.96  y   8.96", "x  18.00  y   9.00",
                                                 "x  18.04  y   9.04"}
                                 << 18;
    QTest::newRow("32766x100, N=500") << 32766.0 << 100.0 << 500 << QString()
                                      << QStringList {"x -16383.00  y    100.00"} << QStringList {} << 24;
    QTest::newRow("32766x100, N=1") << 32766.0 << 100.0 << 1 << QString()
                                    << QStringList {"x -16383.00  y    100.00", "x      0.00  y      0.00",
                                                    "x  16383.00  y    100.00"}
                                    << QStringList {} << 24;
}

void ListingTest::rows()
{
    QFETCH(double, diameter);
    QFETCH(double, depth);
    QFETCH(int, segments);
    QFETCH(QString, firstLine);
    QFETCH(QStringList, firstRows);
    QFETCH(QStringList, lastRows);
    QFETCH(int, rowLength);

    const DishCalculation c = ComputeDish(diameter, depth, static_cast<std::int16_t>(segments));
    const std::string listing =
        BuildCoordinateListing(c, std::to_string(int(diameter)), std::to_string(int(depth)), ".");
    QVERIFY(listing.compare(listing.size() - 2, 2, "\r\n") != 0);
    const std::vector<std::string> lines = splitLines(listing);
    QCOMPARE(lines.size(), static_cast<std::size_t>(c.SampleCount) + 5);
    QCOMPARE(q(lines[4]), QString());
    if (!firstLine.isNull()) QCOMPARE(q(lines[0]), firstLine);
    for (int k = 0; k < firstRows.size(); ++k) QCOMPARE(q(lines[5 + k]), firstRows[k]);
    for (int k = 0; k < lastRows.size(); ++k)
        QCOMPARE(q(lines[lines.size() - lastRows.size() + k]), lastRows[k]);
    if (rowLength > 0) {
        for (std::size_t k = 5; k < lines.size(); ++k) QCOMPARE(static_cast<int>(lines[k].size()), rowLength);
    }
    // No line other than the last ends the text; no bare CR or LF anywhere.
    for (const std::string& line : lines) {
        QVERIFY(line.find('\r') == std::string::npos);
        QVERIFY(line.find('\n') == std::string::npos);
    }
}

void ListingTest::columnWidth_data()
{
    QTest::addColumn<QString>("diameter");
    QTest::addColumn<QString>("depth");
    QTest::addColumn<int>("width");
    QTest::newRow("36 and 9") << "36"
                              << "9" << 7;
    QTest::newRow("blanks do not count") << "9"
                                         << "  9" << 6;
    QTest::newRow("trailing blanks") << "12  "
                                     << "3 " << 7;
    QTest::newRow("tabs are not blanks") << "12  "
                                         << "\t3\t" << 8;
    QTest::newRow("depth longer") << "5"
                                  << "1000" << 9;
    QTest::newRow("five digits") << "32766"
                                 << "100" << 10;
    QTest::newRow("characters, not bytes") << "1\u066B5"
                                           << "7" << 8;
    QTest::newRow("both empty") << ""
                                << "" << 5;
}

void ListingTest::columnWidth()
{
    QFETCH(QString, diameter);
    QFETCH(QString, depth);
    QFETCH(int, width);
    QCOMPARE(ColumnWidth(diameter.toStdString(), depth.toStdString()), width);
}

void ListingTest::headerPatterns()
{
    const DishCalculation c = ComputeDish(5, 32766, 1);
    const std::vector<std::string> lines = splitLines(BuildCoordinateListing(c, "5", "32766", "."));
    QCOMPARE(q(lines[1]), QString("Diameter     \t05.00"));
    QCOMPARE(q(lines[2]), QString("Depth        \t32766.00"));
    QCOMPARE(q(lines[3]), QString("Focal Length \t00.00"));  // 25 / 524256
}

void ListingTest::commaSeparator()
{
    const DishCalculation c = ComputeDish(36, 9, 2);
    const std::vector<std::string> lines = splitLines(BuildCoordinateListing(c, "36", "9", ","));
    QCOMPARE(q(lines[0]), QString("Linear Diam. \t41,05"));
    QCOMPARE(q(lines[6]), QString("x  -9,00  y   2,25"));
}

void ListingTest::tooNarrowField()
{
    // A width of 5 cannot hold "-18.00": the blanks cannot be produced.
    try {
        ListingRow(-18.0f, 9.0, 5, ".");
        QFAIL("no error");
    } catch (const RuntimeError& e) {
        QCOMPARE(e.number(), 5);
        QCOMPARE(QString::fromStdString(e.description()), QString("Invalid procedure call or argument"));
    }
    // A field exactly as wide as its text gets no blank.
    QCOMPARE(q(ListingRow(-18.0f, 9.0, 6, ".")), QString("\r\nx-18.00  y  9.00"));
    const DishCalculation c = ComputeDish(36, 9, 2);
    QVERIFY_THROWS_EXCEPTION(RuntimeError, BuildCoordinateListing(c, "", "", "."));
}

void ListingTest::row_data()
{
    QTest::addColumn<float>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("sep");
    QTest::addColumn<QString>("text");
    // Each width is that of the longer number, so one less cannot hold it.
    QTest::newRow("worked row") << -9.0f << 2.25 << 5 << "."
                                << "\r\nx-9.00  y 2.25";
    QTest::newRow("tiny negative x has no sign") << -0.00000023841858f << 0.0 << 4 << "."
                                                 << "\r\nx0.00  y0.00";
    QTest::newRow("comma") << -16383.0f << 100.0 << 9 << ","
                           << "\r\nx-16383,00  y   100,00";
    // Blanks are counted in characters: the separator of two bytes takes one place.
    QTest::newRow("multi-byte separator") << 12.5f << 0.125 << 5 << "\u066B"
                                          << "\r\nx12\u066B50  y 0\u066B13";
    // Magnitudes of 2^53 and more are written digit for digit.
    QTest::newRow("huge x") << 1e17f << -1e17 << 22 << "."
                            << "\r\nx  99999998430674944.00  y-100000000000000000.00";
}

void ListingTest::row()
{
    QFETCH(float, x);
    QFETCH(double, y);
    QFETCH(int, width);
    QFETCH(QString, sep);
    QFETCH(QString, text);
    QCOMPARE(q(ListingRow(x, y, width, sep.toStdString())), text);
    QVERIFY_THROWS_EXCEPTION(RuntimeError, ListingRow(x, y, width - 1, sep.toStdString()));
}

QTEST_APPLESS_MAIN(ListingTest)
#include "listing.moc"
