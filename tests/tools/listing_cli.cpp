#include <QtTest>

#include "orvanta/Version.h"

#include <QFileInfo>
#include <QProcess>

#include "ToolProcess.h"

#include "WorkedExample.h"

class CliTest : public QObject {
    Q_OBJECT

private slots:
    void run_data();
    void run();
    void echoedValuesAreEscaped();
    void shortOptionIsNamed();
    void listingMatchesSavedFile();
    void decimalSeparatorFromLocale();
    void helpAndVersion();
    void failedWrite_data();
    void failedWrite();
};

namespace {

using Result = orvanta::test::ToolResult;

Result runTool(const QStringList& args, const QString& lcAll = "C", const QString& stdoutFile = {})
{
    return orvanta::test::runTool(QStringLiteral(ORVANTA_LISTING_PATH), args, lcAll, stdoutFile);
}

const QByteArray kListing36x9 = QByteArray(orvanta::test::kWorkedListing36x9) + "\r\n";

const QByteArray kMissing = "Please Make Sure you have entered numbers for the Parabola Diameter and Depth\n";
const QByteArray kUpper = "Please Don't Exceed 32,766 for the Diameter or Depth Dimension\n";

}  // namespace

void CliTest::run_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("out");  // compared when not null
    QTest::addColumn<QByteArray>("err");  // compared when not null; otherwise must be empty on success

    QTest::newRow("listing") << QStringList {"--segments", "4", "36", "9"} << 0 << kListing36x9
                             << QByteArray("");
    QTest::newRow("segments=") << QStringList {"--segments=4", "36", "9"} << 0 << kListing36x9
                               << QByteArray("");
    QTest::newRow("rounded dimensions")
        << QStringList {"--segments", "4", "36.4", " 8.5 "} << 0 << QByteArray() << QByteArray("");
    QTest::newRow("length") << QStringList {"--length", "36", "9"} << 0
                            << QByteArray("This Parabola is made up of 16 straight-line segments.\r\n"
                                          "\r\n"
                                          "If these segments were laid out in a straight line they would "
                                          "total 41.30 units of length.\r\n"
                                          "\r\n"
                                          "If you had a square sheet of material  41.30  units on each side "
                                          "you would have enough material\r\n"
                                          "to cut out all of the pieces needed for the construction of this "
                                          "parabola (minus material lost at the cuts).\r\n")
                            << QByteArray("");
    QTest::newRow("coefficients")
        << QStringList {"--coefficients", "--segments", "2", "36", "9"} << 0
        << QByteArray("The Equation for a Parabola is: \r\n\r\n\ty = a(x^2) + b(x) + c\r\n\r\n"
                      "The Coefficients describing this Parabola are:\r\n\r\n"
                      "\ta: 0.0277777777777778\r\n\tb: 0\r\n\tc: 0\r\n\r\n"
                      "The Equation for this Parabola is: \r\n\r\n"
                      "\ty = 0.0277777777777778(x^2) + 0(x) + 0\r\n")
        << QByteArray("");
    QTest::newRow("letters") << QStringList {"abc", "9"} << 2 << QByteArray("") << kMissing;
    QTest::newRow("empty depth") << QStringList {"36", ""} << 2 << QByteArray("") << kMissing;
    QTest::newRow("exponent") << QStringList {"1e3", "9"} << 2 << QByteArray("") << kMissing;
    QTest::newRow("32767") << QStringList {"32767", "9"} << 2 << QByteArray("") << kUpper;
    QTest::newRow("32766.5 rounds to even")
        << QStringList {"36", "32766.5"} << 0 << QByteArray() << QByteArray("");
    QTest::newRow("32767.5 rounds up") << QStringList {"36", "32767.5"} << 2 << QByteArray("") << kUpper;
    QTest::newRow("numbers checked before limits")
        << QStringList {"40000", "x"} << 2 << QByteArray("") << kMissing;
    QTest::newRow("10^20 overflows") << QStringList {"100000000000000000000", "9"} << 1 << QByteArray("")
                                     << QByteArray("Error Number 6 : Overflow\n");
    QTest::newRow("zero depth") << QStringList {"36", "0"} << 2 << QByteArray("") << QByteArray();
    QTest::newRow("negative diameter") << QStringList {"-36", "9"} << 2 << QByteArray("") << QByteArray();
    QTest::newRow("0.4 rounds to 0") << QStringList {"0.4", "9"} << 2 << QByteArray("") << QByteArray();
    QTest::newRow("odd segments") << QStringList {"--segments", "5", "36", "9"} << 2 << QByteArray("")
                                  << QByteArray();
    QTest::newRow("segments 0") << QStringList {"--segments", "0", "36", "9"} << 2 << QByteArray("")
                                << QByteArray();
    QTest::newRow("segments 1002") << QStringList {"--segments", "1002", "36", "9"} << 2 << QByteArray("")
                                   << QByteArray();
    QTest::newRow("segments text") << QStringList {"--segments", "ten", "36", "9"} << 2 << QByteArray("")
                                   << QByteArray();
    QTest::newRow("segments missing")
        << QStringList {"36", "9", "--segments"} << 2 << QByteArray("") << QByteArray();
    QTest::newRow("one dimension") << QStringList {"36"} << 2 << QByteArray("") << QByteArray();
    QTest::newRow("three dimensions") << QStringList {"36", "9", "4"} << 2 << QByteArray("") << QByteArray();
    QTest::newRow("unknown option") << QStringList {"--fast", "36", "9"} << 2 << QByteArray("")
                                    << QByteArray();
    QTest::newRow("both outputs") << QStringList {"--length", "--coefficients", "36", "9"} << 2
                                  << QByteArray("") << QByteArray();
}

void CliTest::run()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    const Result r = runTool(args);
    QCOMPARE(r.exitCode, exitCode);
    if (!out.isNull()) QCOMPARE(r.out, out);
    if (!err.isNull()) QCOMPARE(r.err, err);
    if (exitCode != 0) {
        QVERIFY(r.out.isEmpty());
        QVERIFY(!r.err.isEmpty());
    } else {
        QVERIFY(r.out.endsWith("\r\n"));
        QVERIFY(!r.out.endsWith("\r\n\r\n"));
    }
}

// What the user typed is echoed with its control characters escaped, so that a message can
// neither set the terminal's title nor colour it; a long value is cut.
void CliTest::echoedValuesAreEscaped()
{
    const Result option = runTool({"--x\x1b]0;pwned\a", "36", "9"});
    QCOMPARE(option.exitCode, 2);
    QVERIFY2(option.err.startsWith("orvanta-listing: unknown option --x\\x1b]0;pwned\\x07\n"),
             option.err.constData());
    const Result segments = runTool({"--segments", "7\x1b[31m" + QString(200, '0'), "36", "9"});
    QCOMPARE(segments.exitCode, 2);
    QVERIFY2(
        segments.err.startsWith("The number of segments must be an even whole number from 2 to 1000, not "
                                "\"7\\x1b[31m000"),
        segments.err.constData());
    QVERIFY2(segments.err.endsWith("... (146 more bytes)\"\n"), segments.err.constData());
    for (const Result& r : {option, segments}) {
        QVERIFY(r.out.isEmpty());
        QVERIFY(!r.err.contains('\x1b') && !r.err.contains('\a'));
    }
}

// "-h" is a user reaching for help, not a third dimension.
void CliTest::shortOptionIsNamed()
{
    const Result r = runTool({"-h", "36", "9"});
    QCOMPARE(r.exitCode, 2);
    QVERIFY(r.out.isEmpty());
    QVERIFY2(r.err.startsWith("orvanta-listing: unknown option -h\n"), r.err.constData());
}

void CliTest::listingMatchesSavedFile()
{
    // 1000 segments of a five-digit dish: 1002 rows of 24 characters, one CR LF at the end.
    const Result r = runTool({"--segments", "1000", "32766", "100"});
    QCOMPARE(r.exitCode, 0);
    QVERIFY(r.out.endsWith("\r\n"));
    const QList<QByteArray> lines = r.out.chopped(2).split('\n');
    QCOMPARE(lines.size(), 1002 + 5);
    QCOMPARE(lines[5], QByteArray("x -16383.00  y    100.00\r"));
    for (qsizetype k = 5; k < lines.size() - 1; ++k) QCOMPARE(lines[k].size(), 25);
    QCOMPARE(lines.last().size(), 24);
}

void CliTest::decimalSeparatorFromLocale()
{
    const QString commaLocale = orvanta::test::commaLocale();
    if (commaLocale.isEmpty()) QSKIP("no locale with a decimal comma installed");
    const Result r = runTool({"--segments", "4", "36", "9,4"}, commaLocale);
    QCOMPARE(r.exitCode, 0);
    QVERIFY(r.out.startsWith("Linear Diam. \t41,05\r\n"));
}

void CliTest::helpAndVersion()
{
    const Result version = runTool({"--version"});
    QCOMPARE(version.exitCode, 0);
    QCOMPARE(version.out, QByteArray("orvanta-listing ") + QByteArray(orvanta::kVersion) + "\n");
    const Result help = runTool({"--help"});
    QCOMPARE(help.exitCode, 0);
    QVERIFY(help.out.startsWith(
        "Usage: orvanta-listing [--segments S] [--coefficients | --length] DIAMETER DEPTH"));
}

void CliTest::failedWrite_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("small listing") << QStringList {"36", "9"};
    // Larger than the stdio buffer: the write fails before the final flush.
    QTest::newRow("large listing") << QStringList {"--segments", "200", "36", "9"};
    QTest::newRow("help") << QStringList {"--help"};
    QTest::newRow("version") << QStringList {"--version"};
}

void CliTest::failedWrite()
{
    QFETCH(QStringList, args);
    if (!QFileInfo::exists("/dev/full")) QSKIP("no /dev/full");
    const Result r = runTool(args, "C", "/dev/full");
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.err, QByteArray("Error Number 61 : Disk full\n"));
}

QTEST_GUILESS_MAIN(CliTest)
#include "listing_cli.moc"
