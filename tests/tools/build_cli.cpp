#include <QtTest>

#include <QFileInfo>
#include <QProcess>

#include <sstream>
#include <stdexcept>

#include "tools/build/BuildTool.h"
#include "ToolProcess.h"

using orvanta::tables::BuildSettings;
using orvanta::tools::FileFormat;
using orvanta::tools::FileRequest;
using orvanta::tools::RunBuildTool;

namespace {

using Result = orvanta::test::ToolResult;

Result runTool(const QStringList& args, const QString& lcAll = "C", const QString& stdoutFile = {})
{
    return orvanta::test::runTool(QStringLiteral(ORVANTA_BUILD_PATH), args, lcAll, stdoutFile);
}

const QByteArray kPropertiesText = "Dish properties: diameter 36 in, depth 9 in, 16 segments\n"
                                   "Quantity                 Value  Unit\n"
                                   "Focal length             9.000  in\n"
                                   "f/D                      0.250\n"
                                   "Rim angle               90.000  deg\n"
                                   "Aperture area         1017.876  in^2\n"
                                   "Surface area          1240.741  in^2\n"
                                   "Rib arc length          20.660  in\n"
                                   "Volume                4580.442  in^3\n"
                                   "Focus to rim            18.000  in\n"
                                   "Power                  558.189  W\n"
                                   "Spot, paraxial           0.083  in\n"
                                   "Spot, flat target         none  in\n"
                                   "Spot, ball target        0.167  in\n"
                                   "Concentration, flat       none\n"
                                   "Concentration, ball  46747.309\n"
                                   "\n"
                                   "Spot sizes and concentrations are ideal limits for a perfect mirror.\n";

const QByteArray kPropertiesCsv = "quantity,value,unit\r\n"
                                  "focal_length,9,in\r\n"
                                  "f_over_d,0.25,\r\n"
                                  "rim_angle_deg,90,deg\r\n"
                                  "aperture_area,1017.8760197630929,in^2\r\n"
                                  "surface_area,1240.7414161090187,in^2\r\n"
                                  "rib_arc_length,20.660284344533743,in\r\n"
                                  "volume,4580.442088933918,in^3\r\n"
                                  "focus_to_rim,18,in\r\n"
                                  "power_w,558.1889589738034,W\r\n"
                                  "spot_paraxial,0.08325279896222731,in\r\n"
                                  "spot_flat,,in\r\n"
                                  "spot_ball,0.16650381700387581,in\r\n"
                                  "concentration_flat,,\r\n"
                                  "concentration_ball,46747.30877102494,\r\n";

const QByteArray kPropertiesJson =
    "{\"table\":\"properties\",\"unit\":\"in\",\"diameter\":36,\"depth\":9,\"segments\":16,\"rows\":[\n"
    "  {\"quantity\":\"focal_length\",\"value\":9,\"unit\":\"in\"},\n"
    "  {\"quantity\":\"f_over_d\",\"value\":0.25,\"unit\":\"\"},\n"
    "  {\"quantity\":\"rim_angle_deg\",\"value\":90,\"unit\":\"deg\"},\n"
    "  {\"quantity\":\"aperture_area\",\"value\":1017.8760197630929,\"unit\":\"in^2\"},\n"
    "  {\"quantity\":\"surface_area\",\"value\":1240.7414161090187,\"unit\":\"in^2\"},\n"
    "  {\"quantity\":\"rib_arc_length\",\"value\":20.660284344533743,\"unit\":\"in\"},\n"
    "  {\"quantity\":\"volume\",\"value\":4580.442088933918,\"unit\":\"in^3\"},\n"
    "  {\"quantity\":\"focus_to_rim\",\"value\":18,\"unit\":\"in\"},\n"
    "  {\"quantity\":\"power_w\",\"value\":558.1889589738034,\"unit\":\"W\"},\n"
    "  {\"quantity\":\"spot_paraxial\",\"value\":0.08325279896222731,\"unit\":\"in\"},\n"
    "  {\"quantity\":\"spot_flat\",\"value\":null,\"unit\":\"in\"},\n"
    "  {\"quantity\":\"spot_ball\",\"value\":0.16650381700387581,\"unit\":\"in\"},\n"
    "  {\"quantity\":\"concentration_flat\",\"value\":null,\"unit\":\"\"},\n"
    "  {\"quantity\":\"concentration_ball\",\"value\":46747.30877102494,\"unit\":\"\"}\n"
    "],\"notes\":[\"Spot sizes and concentrations are ideal limits for a perfect mirror.\"]}\n";

}  // namespace

class CliTest : public QObject {
    Q_OBJECT

private slots:
    void output_data();
    void output();
    void everyTableInEveryFormat();
    void refused_data();
    void refused();
    void decimalSeparatorFromLocale();
    void failedWrite_data();
    void failedWrite();
    void closedStdout();
    void fileFormats();
};

void CliTest::output_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("out");
    QTest::newRow("properties, text") << QStringList {"properties", "36", "9"} << kPropertiesText;
    QTest::newRow("properties, csv") << QStringList {"--format", "csv", "properties", "36", "9"}
                                     << kPropertiesCsv;
    QTest::newRow("properties, json")
        << QStringList {"--format=json", "properties", "36", "9"} << kPropertiesJson;
    QTest::newRow("ribs, text")
        << QStringList {"--segments", "2", "ribs", "36", "9"}
        << QByteArray(
               "Rib pieces, vertex outwards: diameter 36 in, depth 9 in, 2 segments\n"
               "Piece  r1 (in)  y1 (in)  r2 (in)  y2 (in)  Length (in)  Slope (deg)  Inner joint (deg)\n"
               "    1    0.000    0.000   18.000    9.000       20.125       26.565            126.870\n");
    QTest::newRow("ribs, csv")
        << QStringList {"ribs", "--segments", "4", "--format", "csv", "36", "9"}
        << QByteArray("piece,r1,y1,r2,y2,length,slope_deg,inner_joint_deg\r\n"
                      "1,0,0,9,2.25,9.276987657639737,14.036243467926479,151.92751306414704\r\n"
                      "2,9,2.25,18,9,11.25,36.86989764584402,157.16634582208246\r\n");
    QTest::newRow("hoops, json, mm")
        << QStringList {"--format", "json", "--segments", "4", "--unit", "mm", "hoops", "36", "9"}
        << QByteArray(
               "{\"table\":\"hoops\",\"unit\":\"mm\",\"diameter\":36,\"depth\":9,\"segments\":4,\"rows\":[\n"
               "  "
               "{\"hoop\":1,\"radius\":9,\"circumference\":56.548667764616276,\"chord\":6.888301782571616},\n"
               "  "
               "{\"hoop\":2,\"radius\":18,\"circumference\":113.09733552923255,\"chord\":13.776603565143231}"
               "\n"
               "]}\n");
    QTest::newRow("dimensions read as orvanta-listing reads them")
        << QStringList {"--format", "json", "--segments", "2", "hoops", " 36.4 ", "8.5"}
        << QByteArray(
               "{\"table\":\"hoops\",\"unit\":\"in\",\"diameter\":36,\"depth\":8,\"segments\":2,\"rows\":[\n"
               "  "
               "{\"hoop\":1,\"radius\":18,\"circumference\":113.09733552923255,\"chord\":13.776603565143231}"
               "\n"
               "]}\n");
}

void CliTest::output()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, out);
    const Result r = runTool(args);
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, out);
}

// The whole-dish outputs hold each table as the table's own output does.
void CliTest::everyTableInEveryFormat()
{
    const Result csv = runTool({"--format", "csv", "template", "36", "9"});
    QCOMPARE(csv.exitCode, 0);
    QVERIFY(csv.out.startsWith("table,row,key,value,unit\r\nproperties,,focal_length,9,in\r\n"));
    QVERIFY(csv.out.contains("\r\nproperties,,spot_flat,,in\r\n"));
    QVERIFY(csv.out.contains("\r\nrings,8,angle_deg,262.63339"));
    QVERIFY(csv.out.endsWith("\r\noffset,16,y_offset,9,in\r\n"));
    QList<QByteArray> lines = csv.out.split('\n');
    QCOMPARE(lines.takeLast(), QByteArray());
    // 14 properties, then one line per number of 8 ribs (7), 8 hoops (3), 8 rings (9),
    // 21 petal stations (4) and 17 offset points (4).
    QCOMPARE(lines.size(), 1 + 14 + 8 * 7 + 8 * 3 + 8 * 9 + 21 * 4 + 17 * 4);
    for (const QByteArray& line : lines) {
        QVERIFY(line.endsWith('\r'));
        QCOMPARE(line.count(','), 4);
    }

    const Result text = runTool({"template", "36", "9"});
    QCOMPARE(text.exitCode, 0);
    for (const char* table : {"properties", "ribs", "hoops", "rings", "petals", "offset"}) {
        const Result one = runTool({table, "36", "9"});
        QCOMPARE(one.exitCode, 0);
        QVERIFY2(text.out.contains(one.out), table);
        const Result json = runTool({"--format", "json", table, "36", "9"});
        QVERIFY(json.out.startsWith(QByteArray("{\"table\":\"") + table + "\",\"unit\":\"in\""));
    }
    const Result json = runTool({"--format", "json", "template", "36", "9"});
    QVERIFY(json.out.startsWith(
        "{\"unit\":\"in\",\"diameter\":36,\"depth\":9,\"segments\":16,\"tables\":{\n\"properties\":[\n"));
    QVERIFY(json.out.endsWith(
        "]},\"notes\":[\"Spot sizes and concentrations are ideal limits for a perfect mirror.\"]}\n"));
}

void CliTest::refused_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("err");
    const QByteArray missing =
        "Please Make Sure you have entered numbers for the Parabola Diameter and Depth\n";
    QTest::newRow("letters") << QStringList {"ribs", "abc", "9"} << 2 << missing;
    QTest::newRow("exponent") << QStringList {"ribs", "1e3", "9"} << 2 << missing;
    QTest::newRow("32767") << QStringList {"ribs", "32767", "9"} << 2
                           << QByteArray("Please Don't Exceed 32,766 for the Diameter or Depth Dimension\n");
    QTest::newRow("0") << QStringList {"ribs", "36", "0"} << 2
                       << QByteArray("The Diameter and the Depth must be at least 1\n");
    QTest::newRow("10^20") << QStringList {"ribs", "100000000000000000000", "9"} << 1
                           << QByteArray("Error Number 6 : Overflow\n");
    QTest::newRow("unknown command") << QStringList {"cones", "36", "9"} << 2
                                     << QByteArray("orvanta-build: unknown command \"cones\": expected one "
                                                   "of properties|ribs|hoops|rings|petals|offset|template\n");
    QTest::newRow("no operands")
        << QStringList {} << 2
        << QByteArray("orvanta-build: expected a command "
                      "(properties|ribs|hoops|rings|petals|offset|template), DIAMETER and DEPTH\n");
    QTest::newRow("missing depth") << QStringList {"ribs", "36"} << 2
                                   << QByteArray("orvanta-build: expected DIAMETER and DEPTH after ribs\n");
    QTest::newRow("extra operand") << QStringList {"ribs", "36", "9", "4"} << 2
                                   << QByteArray(
                                          "orvanta-build: too many operands: expected DIAMETER and DEPTH\n");
    QTest::newRow("unknown command on two lines")
        << QStringList {"ri\nbs", "36", "9"} << 2
        << QByteArray("orvanta-build: unknown command \"ri\\nbs\": expected one of "
                      "properties|ribs|hoops|rings|petals|offset|template\n");
    QTest::newRow("unknown option") << QStringList {"--fast", "ribs", "36", "9"} << 2
                                    << QByteArray("orvanta-build: unknown option --fast (see --help)\n");
    QTest::newRow("short option") << QStringList {"-h", "ribs", "36", "9"} << 2
                                  << QByteArray("orvanta-build: unknown option -h (see --help)\n");
    QTest::newRow("negative number is no option")
        << QStringList {"ribs", "-36", "9"} << 2
        << QByteArray("The Diameter and the Depth must be at least 1\n");
    QTest::newRow("option without value") << QStringList {"ribs", "36", "9", "--ribs"} << 2
                                          << QByteArray("orvanta-build: --ribs needs a value\n");
    QTest::newRow("odd segments")
        << QStringList {"--segments", "7", "ribs", "36", "9"} << 2
        << QByteArray("orvanta-build: --segments must be an even whole number from 2 to 1000, not \"7\"\n");
    QTest::newRow("ribs 361") << QStringList {
        "--ribs=361", "hoops", "36",
        "9"} << 2 << QByteArray("orvanta-build: --ribs must be a whole number from 3 to 360, not \"361\"\n");
    QTest::newRow("pieces 0") << QStringList {
        "--pieces", "0", "rings", "36",
        "9"} << 2 << QByteArray("orvanta-build: --pieces must be a whole number from 1 to 64, not \"0\"\n");
    QTest::newRow("petals text")
        << QStringList {"--petals", "many", "petals", "36", "9"} << 2
        << QByteArray("orvanta-build: --petals must be a whole number from 3 to 360, not \"many\"\n");
    QTest::newRow("stations 10001")
        << QStringList {"--stations", "10001", "petals", "36", "9"} << 2
        << QByteArray("orvanta-build: --stations must be a whole number from 2 to 10000, not \"10001\"\n");
    QTest::newRow("hole at the rim")
        << QStringList {"--hole", "18", "petals", "36", "9"} << 2
        << QByteArray(
               "orvanta-build: --hole must be a number from 0 to less than 18 (the radius), not \"18\"\n");
    QTest::newRow("thickness negative") << QStringList {"--thickness", "-0.5", "offset", "36", "9"} << 2
                                        << QByteArray("orvanta-build: --thickness must be a number from 0 to "
                                                      "less than 18 (the radius), not \"-0.5\"\n");
    QTest::newRow("hole nan, before the dimensions")
        << QStringList {"--hole", "nan", "petals", "36", "9"} << 2
        << QByteArray("orvanta-build: --hole must be a number from 0 to less than the radius, not \"nan\"\n");
    QTest::newRow("irradiance nan") << QStringList {
        "--irradiance", "nan", "properties", "36",
        "9"} << 2 << QByteArray("orvanta-build: --irradiance must be a number from 0 to 2000, not \"nan\"\n");
    QTest::newRow("reflectance inf") << QStringList {
        "--reflectance", "inf", "properties", "36",
        "9"} << 2 << QByteArray("orvanta-build: --reflectance must be a number from 0 to 1, not \"inf\"\n");
    QTest::newRow("unit") << QStringList {"--unit", "yd", "ribs", "36", "9"} << 2
                          << QByteArray("orvanta-build: --unit must be one of in mm cm m ft, not \"yd\"\n");
}

void CliTest::refused()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, err);
    const Result r = runTool(args);
    QCOMPARE(r.exitCode, exitCode);
    QCOMPARE(r.err, err);
    QCOMPARE(r.out, QByteArray());
}

void CliTest::decimalSeparatorFromLocale()
{
    const QString commaLocale = orvanta::test::commaLocale();
    if (commaLocale.isEmpty()) QSKIP("no locale with a decimal comma installed");
    const Result text = runTool({"--thickness", "0,5", "properties", "36", "9"}, commaLocale);
    QCOMPARE(text.exitCode, 0);
    QVERIFY(text.out.contains("Focal length             9,000  in\n"));
    // CSV and JSON read the same everywhere.
    const Result csv = runTool({"--format", "csv", "properties", "36", "9,4"}, commaLocale);
    QCOMPARE(csv.out, kPropertiesCsv);
}

void CliTest::failedWrite_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("large table") << QStringList {"--segments", "1000", "offset", "32766", "100"};
    QTest::newRow("small table") << QStringList {"hoops", "36", "9"};
    QTest::newRow("help") << QStringList {"--help"};
    QTest::newRow("version") << QStringList {"--version"};
}

void CliTest::failedWrite()
{
    QFETCH(QStringList, args);
    if (!QFileInfo::exists("/dev/full")) QSKIP("no /dev/full");
    const Result r = runTool(args, "C", "/dev/full");
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.err, QByteArray("orvanta-build: cannot write the output: No space left on device\n"));
}

void CliTest::closedStdout()
{
    // The shell starts the tool with its standard output closed.
    QProcess p;
    p.start("/bin/sh", {"-c", "exec \"$0\" hoops 36 9 >&-", QStringLiteral(ORVANTA_BUILD_PATH)});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 1);
    QCOMPARE(p.readAllStandardError(),
             QByteArray("orvanta-build: cannot write the output: Bad file descriptor\n"));
}

// A format registered by the program (as the drawings are) gets the checked request; its
// failure is a failed write.
void CliTest::fileFormats()
{
    std::vector<FileRequest> seen;
    std::string reason;
    const std::vector<FileFormat> formats = {{"pdf", "true-size drawing", [&](const FileRequest& r) {
                                                  if (r.command == "hoops")
                                                      throw std::invalid_argument(
                                                          "--format pdf draws no hoops");
                                                  seen.push_back(r);
                                                  return reason;
                                              }}};
    const auto run = [&](const std::vector<std::string>& args, std::string& out, std::string& err) {
        std::ostringstream o;
        std::ostringstream e;
        const int code = RunBuildTool(args, ",", o, e, formats);
        out = o.str();
        err = e.str();
        return code;
    };
    std::string out;
    std::string err;
    QCOMPARE(
        run({"--format", "pdf", "--output", "rings.pdf", "--pieces", "2", "rings", "36", "9,5"}, out, err),
        0);
    QCOMPARE(seen.size(), std::size_t {1});
    QCOMPARE(QString::fromStdString(seen[0].command), QString("rings"));
    QCOMPARE(QString::fromStdString(seen[0].outputPath), QString("rings.pdf"));
    QCOMPARE(seen[0].settings.depth, 10.0);
    QCOMPARE(seen[0].settings.pieces, 2);
    QCOMPARE(QString::fromStdString(seen[0].sep), QString(","));
    QVERIFY(out.empty() && err.empty());

    QCOMPARE(run({"--format", "pdf", "template", "36", "9"}, out, err), 2);
    QCOMPARE(QString::fromStdString(err), QString("orvanta-build: --format pdf needs --output FILE\n"));
    QCOMPARE(run({"--output", "x", "ribs", "36", "9"}, out, err), 2);
    QCOMPARE(
        QString::fromStdString(err),
        QString("orvanta-build: --output is only for the file formats; text, csv and json go to stdout\n"));
    QCOMPARE(seen.size(), std::size_t {1});

    reason = "No space left on device";
    QCOMPARE(run({"--format=pdf", "--output=/full/x.pdf", "template", "36", "9"}, out, err), 1);
    QCOMPARE(QString::fromStdString(err),
             QString("orvanta-build: cannot write /full/x.pdf: No space left on device\n"));
    QVERIFY(out.empty());

    QCOMPARE(run({"--format", "pdf", "--output", "h.pdf", "hoops", "36", "9"}, out, err), 2);
    QCOMPARE(QString::fromStdString(err), QString("orvanta-build: --format pdf draws no hoops\n"));
    QVERIFY(out.empty());

    QCOMPARE(run({"--format", "docx", "ribs", "36", "9"}, out, err), 2);
    QCOMPARE(QString::fromStdString(err),
             QString("orvanta-build: --format must be one of text, csv, json, pdf, not \"docx\"\n"));

    // Without file formats there is no --output, and pdf is no format.
    std::ostringstream o;
    std::ostringstream e;
    QCOMPARE(RunBuildTool({"--format", "pdf", "ribs", "36", "9"}, ".", o, e), 2);
    QCOMPARE(QString::fromStdString(e.str()),
             QString("orvanta-build: --format must be one of text, csv, json, not \"pdf\"\n"));
    e.str("");
    QCOMPARE(RunBuildTool({"--output", "x.csv", "ribs", "36", "9"}, ".", o, e), 2);
    QCOMPARE(QString::fromStdString(e.str()),
             QString("orvanta-build: unknown option --output (see --help)\n"));
    QVERIFY(o.str().empty());

    QCOMPARE(run({"--help"}, out, err), 0);
    QVERIFY(QString::fromStdString(out).contains("--format F        text|csv|json|pdf [text]\n"));
    QVERIFY(QString::fromStdString(out).contains("\n  pdf   true-size drawing.\n"));
}

QTEST_GUILESS_MAIN(CliTest)
#include "build_cli.moc"
