/*
 * Runs the orvanta-build program and pins its exit codes, its error messages and its output, most
 * of it byte for byte. Most tests start the built executable through runTool and compare the
 * result with text held here; the test of registered file formats calls RunBuildTool in this
 * process, since it has to pass its own writer. Tests with a matching _data method run once for
 * each row that method adds. Two kinds of failure are kept apart throughout: exit code 2 for a
 * request that is refused, 1 for output that could not be written.
 */
#include <QtTest>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <QProcess>

#include <sstream>
#include <stdexcept>

#include "sheets/DrawingSet.h"
#include "tools/orvanta-build/BuildTool.h"
#include "ToolProcess.h"

using orvanta::tables::BuildSettings;
using orvanta::tools::FileFormat;
using orvanta::tools::FileRequest;
using orvanta::tools::RunBuildTool;

namespace {

using Result = orvanta::test::ToolResult;

// Fixes the program to the path compiled in as ORVANTA_BUILD_PATH, so tests give only the
// arguments. The default "C" locale keeps the decimal point in the expected texts whatever the
// machine's own locale is; stdoutFile is given only where the output must go to a particular file.
Result runTool(const QStringList& args, const QString& lcAll = "C", const QString& stdoutFile = {})
{
    return orvanta::test::runTool(QStringLiteral(ORVANTA_BUILD_PATH), args, lcAll, stdoutFile);
}

// The figures follow from D = 36 and d = 9: f = 36^2 / (16 x 9) = 9, focus to rim f + d = 18,
// volume 1017.876 x 9 / 2 = 4580.442. Power is the aperture in square metres, 0.656693, times 1000
// W/m^2 times the reflectance 0.85. The rim is level with the focus here (f - d = 0), so light
// from the rim runs along a flat target's plane and has no finite spot: both flat values read
// "none", and are empty in CSV and null in JSON.
const QByteArray kPropertiesText =
    "Dish properties: diameter 36 in, depth 9 in, 16 segments\n"
    "Quantity                 Value  Unit\n"
    "Focal length             9.000  in\n"
    "f/D                      0.250\n"
    "Rim angle               90.000  deg\n"
    "Aperture area         1017.876  in^2\n"
    "Surface area          1240.741  in^2\n"
    "Rib arc length          20.660  in\n"
    "Volume                4580.442  in^3\n"
    "Focus to rim            18.000  in\n"
    "Focus above rim          0.000  in\n"
    "Power                  558.189  W\n"
    "Spot, paraxial           0.084  in\n"
    "Spot, flat target         none  in\n"
    "Spot, ball target        0.167  in\n"
    "Concentration, flat       none\n"
    "Concentration, ball  46248.455\n"
    "\n"
    "Spot sizes and concentrations are ideal limits for a perfect mirror;\n"
    "orvanta-build performance traces the dish as built.\n"
    "\n"
    "The sun's angular radius is taken as 4.65 mrad (0.2664 deg), the real sun's.\n"
    "\n"
    "Concentration, flat: the aperture's area over the area of the flat spot's disc;\n"
    "concentration, ball: the aperture's area over the ball's cross-section (a disc\n"
    "of the ball's diameter).\n";

// The sun's angular radius is 4.65 mrad: the paraxial spot is 2 f tan(0.00465), the ball
// 2 (f + d) sin(0.00465), its concentration (D / ball)^2.
const QByteArray kPropertiesCsv = "quantity,value,unit\r\n"
                                  "focal_length_in,9,in\r\n"
                                  "f_over_d,0.25,\r\n"
                                  "rim_angle_deg,90,deg\r\n"
                                  "aperture_area_in2,1017.8760197630929,in^2\r\n"
                                  "surface_area_in2,1240.7414161090187,in^2\r\n"
                                  "rib_arc_length_in,20.660284344533743,in\r\n"
                                  "volume_in3,4580.442088933918,in^3\r\n"
                                  "focus_to_rim_in,18,in\r\n"
                                  "focus_above_rim_in,0,in\r\n"
                                  "power_w,558.1889589738034,W\r\n"
                                  "spot_paraxial_in,0.0837006032729677,in\r\n"
                                  "spot_flat_in,,in\r\n"
                                  "spot_ball_in,0.1673993967329022,in\r\n"
                                  "concentration_flat,,\r\n"
                                  "concentration_ball,46248.454504852314,\r\n";

// Shared by the single-table and the whole-dish JSON, which carry the same settings object. These
// are the defaults for inches: letter paper and an overlap of 10 mm, written as 10 / 25.4 =
// 0.3937... in. A changed default has to be changed here, and in the expected texts below that
// spell the settings out.
const QByteArray kDefaultSettingsJson =
    "\"settings\":{\"diameter_in\":36,\"depth_in\":9,\"unit\":\"in\",\"segments\":16,\"ribs\":8,\"pieces\":1,"
    "\"petals\":12,\"stations\":21,\"hole_in\":0,\"thickness_in\":0,\"irradiance_w_m2\":1000,"
    "\"reflectance\":0.85,\"sun_angle_mrad\":4.65,\"seam_in\":0,\"paper\":\"letter\","
    "\"overlap_in\":0.39370078740157477}";

// Put together from kDefaultSettingsJson when the program starts, so it must stay below that
// constant: objects in one source file are initialised in the order they are defined.
const QByteArray kPropertiesJson =
    "{\"table\":\"properties\",\"unit\":\"in\",\"diameter\":36,\"depth\":9,\"segments\":16,"
    + kDefaultSettingsJson
    + ",\"rows\":[\n"
      "  {\"quantity\":\"focal_length_in\",\"value\":9,\"unit\":\"in\"},\n"
      "  {\"quantity\":\"f_over_d\",\"value\":0.25,\"unit\":\"\"},\n"
      "  {\"quantity\":\"rim_angle_deg\",\"value\":90,\"unit\":\"deg\"},\n"
      "  {\"quantity\":\"aperture_area_in2\",\"value\":1017.8760197630929,\"unit\":\"in^2\"},\n"
      "  {\"quantity\":\"surface_area_in2\",\"value\":1240.7414161090187,\"unit\":\"in^2\"},\n"
      "  {\"quantity\":\"rib_arc_length_in\",\"value\":20.660284344533743,\"unit\":\"in\"},\n"
      "  {\"quantity\":\"volume_in3\",\"value\":4580.442088933918,\"unit\":\"in^3\"},\n"
      "  {\"quantity\":\"focus_to_rim_in\",\"value\":18,\"unit\":\"in\"},\n"
      "  {\"quantity\":\"focus_above_rim_in\",\"value\":0,\"unit\":\"in\"},\n"
      "  {\"quantity\":\"power_w\",\"value\":558.1889589738034,\"unit\":\"W\"},\n"
      "  {\"quantity\":\"spot_paraxial_in\",\"value\":0.0837006032729677,\"unit\":\"in\"},\n"
      "  {\"quantity\":\"spot_flat_in\",\"value\":null,\"unit\":\"in\"},\n"
      "  {\"quantity\":\"spot_ball_in\",\"value\":0.1673993967329022,\"unit\":\"in\"},\n"
      "  {\"quantity\":\"concentration_flat\",\"value\":null,\"unit\":\"\"},\n"
      "  {\"quantity\":\"concentration_ball\",\"value\":46248.454504852314,\"unit\":\"\"}\n"
      "],\"notes\":[\"Spot sizes and concentrations are ideal limits for a perfect mirror; orvanta-build "
      "performance traces the dish as built.\","
      "\"The sun's angular radius is taken as 4.65 mrad (0.2664 deg), the real sun's.\","
      "\"Concentration, flat: the aperture's area over the area of the flat spot's disc; concentration, "
      "ball: "
      "the aperture's area over the ball's cross-section (a disc of the ball's diameter).\"]}\n";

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
    void outputFile_data();
    void outputFile();
    void outputFileHeldByAnother();
    void fileFormats();
    void piecesAutoChoosesForThePaper();
};

// Each row holds the arguments and the whole standard output expected for them. The rows also vary
// where options stand and how they are spelt: before the command, between command and operands,
// "--format csv" and "--format=json".
void CliTest::output_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("out");
    QTest::newRow("properties, text") << QStringList {"properties", "36", "9"} << kPropertiesText;
    QTest::newRow("properties, csv") << QStringList {"--format", "csv", "properties", "36", "9"}
                                     << kPropertiesCsv;
    QTest::newRow("properties, json")
        << QStringList {"--format=json", "properties", "36", "9"} << kPropertiesJson;
    // Two segments make one straight piece on each side, from the vertex to the rim at (18, 9):
    // length sqrt(18^2 + 9^2) = 20.125, slope atan(9 / 18) = 26.565 deg. Against its mirror image
    // the bend is twice the slope, 53.130, and the inner joint 180 - 53.130 = 126.870.
    QTest::newRow("ribs, text")
        << QStringList {"--segments", "2", "ribs", "36", "9"}
        << QByteArray("Rib pieces, vertex outwards: diameter 36 in, depth 9 in, 2 segments\n"
                      "Piece  r1 (in)  y1 (in)  r2 (in)  y2 (in)  Length (in)  Slope (deg)  "
                      "Inner joint (deg)  Bend (deg)\n"
                      "    1    0.000    0.000   18.000    9.000       20.125       26.565  "
                      "          126.870      53.130\n"
                      "\n"
                      // Notes are broken into lines of at most 79 characters.
                      "Inner joint: the included angle at a piece's inner end, on the concave side\n"
                      "(towards the focus); bend: 180 deg less that angle, the turn towards the focus\n"
                      "a bender sets there. At piece 1 both are taken against its mirror image across\n"
                      "the axis.\n");
    // Four segments give two pieces a side, meeting on the parabola at r = 9, where y = 9^2 / (4 x
    // 9) = 2.25. The second bend is the difference of the slopes, 36.870 - 14.036 = 22.834 deg,
    // unlike the first, which is doubled across the axis.
    QTest::newRow("ribs, csv")
        << QStringList {"ribs", "--segments", "4", "--format", "csv", "36", "9"}
        << QByteArray(
               "piece,r1_in,y1_in,r2_in,y2_in,length_in,slope_deg,inner_joint_deg,bend_deg\r\n"
               "1,0,0,9,2.25,9.276987657639737,14.036243467926479,151.92751306414704,28.072486935852957\r\n"
               "2,9,2.25,18,9,11.25,36.86989764584402,157.16634582208246,22.833654177917545\r\n");
    // The unit names what the numbers are in and converts nothing: 36 stays 36. It does change
    // defaults, here to A4 paper and an overlap of 10 instead of letter and 0.3937. The chord is
    // the straight distance between neighbouring ribs, 2 x 18 x sin(180 / 8 deg) = 13.7766 at the
    // rim with 8 ribs.
    QTest::newRow("hoops, json, mm")
        << QStringList {"--format", "json", "--segments", "4", "--unit", "mm", "hoops", "36", "9"}
        << QByteArray(
               "{\"table\":\"hoops\",\"unit\":\"mm\",\"diameter\":36,\"depth\":9,\"segments\":4,"
               "\"settings\":{\"diameter_mm\":36,\"depth_mm\":9,\"unit\":\"mm\",\"segments\":4,\"ribs\":8,"
               "\"pieces\":1,\"petals\":12,\"stations\":21,\"hole_mm\":0,\"thickness_mm\":0,"
               "\"irradiance_w_m2\":1000,\"reflectance\":0.85,\"sun_angle_mrad\":4.65,\"seam_mm\":0,"
               "\"paper\":\"a4\",\"overlap_mm\":10},\"rows\":[\n"
               "  "
               "{\"hoop\":1,\"radius_mm\":9,\"circumference_mm\":56.548667764616276,\"chord_mm\":6."
               "888301782571616},\n"
               "  "
               "{\"hoop\":2,\"radius_mm\":18,\"circumference_mm\":113.09733552923255,\"chord_mm\":13."
               "776603565143231}"
               "\n"
               "]}\n");
    // Decimal dimensions are taken as typed, not rounded to whole numbers as the window does.
    QTest::newRow("decimal dimensions, blanks around")
        << QStringList {"--format", "csv", "--segments", "2", "hoops", " 36.4 ", "8.5"}
        << QByteArray("hoop,radius_in,circumference_in,chord_in\r\n"
                      "1,18.2,114.35397259066846,13.929676938089267\r\n");
    // The same sums hold below one unit: radius 1.5 / 2 = 0.75 and chord 2 x 0.75 x sin(22.5 deg)
    // = 0.5740.
    QTest::newRow("1.5 m by 0.2 m") << QStringList {"--unit", "m",     "--format", "csv", "--segments",
                                                    "2",      "hoops", "1.5",      "0.2"}
                                    << QByteArray("hoop,radius_m,circumference_m,chord_m\r\n"
                                                  "1,0.75,4.71238898038469,0.5740251485476346\r\n");
    // D^2 / (16 F) = 36^2 / 144 = 9, D / (16 f/D) = 36 / 4 = 9, D tan(90 / 2) / 4 = 9.
    for (const QStringList& depthGiven : {QStringList {"--focal-length", "9"}, QStringList {"--f-ratio=0.25"},
                                          QStringList {"--rim-angle", "90"}})
        QTest::newRow(qPrintable("depth from " + depthGiven.join(' ')))
            << (depthGiven + QStringList {"--segments", "2", "--format", "csv", "hoops", "36"})
            << QByteArray("hoop,radius_in,circumference_in,chord_in\r\n"
                          "1,18,113.09733552923255,13.776603565143231\r\n");
}

// A failed comparison leaves the method at once, so standard error comes first: when the tool
// refuses a request, the report then shows its message and not just a wrong exit code or missing
// output.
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
    // The settings come first, every one of them, then the tables.
    QVERIFY(
        csv.out.startsWith("table,row,key,value,unit\r\nsettings,,diameter_in,36,in\r\n"
                           "settings,,depth_in,9,in\r\nsettings,,unit,in,\r\nsettings,,segments,16,\r\n"));
    // Spans the last settings and the first property in one string, so it also proves that nothing
    // stands between the two blocks. The row column is empty for both, since neither is a numbered
    // table.
    QVERIFY(csv.out.contains("\r\nsettings,,sun_angle_mrad,4.65,mrad\r\nsettings,,seam_in,0,in\r\n"
                             "settings,,paper,letter,\r\nsettings,,overlap_in,0.39370078740157477,in\r\n"
                             "properties,,focal_length_in,9,in\r\n"));
    // A quantity without a value keeps its line, with the value field empty.
    QVERIFY(csv.out.contains("\r\nproperties,,spot_flat_in,,in\r\n"));
    // Only the leading digits are given, so this matches the start of the number and leaves its
    // last places open.
    QVERIFY(csv.out.contains("\r\nrings,8,angle_deg,262.63339"));
    // Offset points count from 0, so the last of the 17 is number 16, at the rim, where y is the
    // full depth of 9.
    QVERIFY(csv.out.endsWith("\r\noffset,16,y_offset_in,9,in\r\n"));
    // Splitting at the newline leaves the carriage return on each line and one empty piece after
    // the last newline. That piece is taken off and checked first, or the count below would be one
    // too high. The sum comes to 376 lines.
    QList<QByteArray> lines = csv.out.split('\n');
    QCOMPARE(lines.takeLast(), QByteArray());
    // 16 settings, 15 properties, then one line per number of 8 ribs (8), 8 hoops (3),
    // 8 rings (13), 21 petal stations (4) and 17 offset points (4).
    QCOMPARE(lines.size(), 1 + 16 + 15 + 8 * 8 + 8 * 3 + 8 * 13 + 21 * 4 + 17 * 4);
    // Four commas make five columns on every line, with empty fields kept. Counting commas is
    // enough because no field in this output holds a comma of its own.
    for (const QByteArray& line : lines) {
        QVERIFY(line.endsWith('\r'));
        QCOMPARE(line.count(','), 4);
    }

    const Result text = runTool({"template", "36", "9"});
    QCOMPARE(text.exitCode, 0);
    // Each table's complete text output, title and notes included, has to appear unchanged inside
    // the whole-dish text. For JSON only the opening of each single table is checked here.
    for (const char* table : {"properties", "ribs", "hoops", "rings", "petals", "offset"}) {
        const Result one = runTool({table, "36", "9"});
        QCOMPARE(one.exitCode, 0);
        QVERIFY2(text.out.contains(one.out), table);
        const Result json = runTool({"--format", "json", table, "36", "9"});
        QVERIFY(json.out.startsWith(QByteArray("{\"table\":\"") + table + "\",\"unit\":\"in\""));
    }
    const Result json = runTool({"--format", "json", "template", "36", "9"});
    // The whole-dish JSON has no "table" key at the top; its tables sit in one object, each an
    // array under its own name.
    QVERIFY(json.out.startsWith("{\"unit\":\"in\",\"diameter\":36,\"depth\":9,\"segments\":16,"
                                + kDefaultSettingsJson + ",\"tables\":{\n\"properties\":[\n"));
    // The bracket closes the last table's rows and the brace closes the tables object, so the
    // notes are shown to stand once beside the tables and not inside one of them.
    QVERIFY(json.out.contains("]},\"notes\":[\"Spot sizes and concentrations are ideal limits for a perfect "
                              "mirror; orvanta-build performance traces the dish as built.\","));
}

// Each row is a request the tool must turn down with exit code 2 and a message matched to the last
// byte. Rewording a message, or adding a command to the list it prints, means changing the rows
// that quote it.
void CliTest::refused_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("err");
    // Every refused dimension names the operand, the value as typed and the range.
    const auto dimension = [](const char* operand, const char* typed, const char* unit = "in") {
        return QByteArray("orvanta-build: ") + operand + " must be a number above 0 to 1000000 (" + unit
               + "), not \"" + typed + "\"\n";
    };
    QTest::newRow("letters") << QStringList {"ribs", "abc", "9"} << 2 << dimension("DIAMETER", "abc");
    QTest::newRow("exponent past 1e6")
        << QStringList {"ribs", "2e6", "9"} << 2 << dimension("DIAMETER", "2e6");
    // Just past the upper limit, with a unit other than the default, so the message must name the
    // unit that was asked for.
    QTest::newRow("past 1e6") << QStringList {"--unit", "mm", "ribs", "36", "1000000.01"} << 2
                              << dimension("DEPTH", "1000000.01", "mm");
    QTest::newRow("0") << QStringList {"ribs", "36", "0"} << 2 << dimension("DEPTH", "0");
    // One more than the largest signed 32-bit integer; it must be refused by the range and not
    // wrap round to a negative number. The next row does the same past 64 bits.
    QTest::newRow("2147483648") << QStringList {"ribs", "2147483648", "9"} << 2
                                << dimension("DIAMETER", "2147483648");
    QTest::newRow("10^20") << QStringList {"ribs", "100000000000000000000", "9"} << 2
                           << dimension("DIAMETER", "100000000000000000000");
    // A leading minus followed by a number is read as an operand, so the answer is about the
    // range. Followed by a letter it is an unknown option, as in the "-h" row.
    QTest::newRow("negative number is no option")
        << QStringList {"ribs", "-36", "9"} << 2 << dimension("DIAMETER", "-36");
    // The value typed is 110 bytes: ten up to and including the bell character, then 100 nines.
    // The message reports 50 left out, so 60 are kept, counted before the control bytes are
    // written as \x1b and \x07. Raw control bytes would be acted on by a terminal instead of being
    // shown.
    QTest::newRow("escaped and cut")
        << QStringList {"ribs", "36", "\x1b]0;pwned\a" + QString(100, '9')} << 2
        << dimension("DEPTH", "\\x1b]0;pwned\\x0799999999999999999999999999999999999999999999999999... "
                              "(50 more bytes)");
    // The depth from what a builder knows instead: exactly one of DEPTH or the three.
    QTest::newRow("DEPTH and --focal-length")
        << QStringList {"--focal-length", "9", "ribs", "36", "9"} << 2
        << QByteArray("orvanta-build: DEPTH and --focal-length both give the depth: give one\n");
    // Two options that give the depth clash with each other just as one does with DEPTH, even when
    // both would give the same depth of 9.
    QTest::newRow("--f-ratio and --rim-angle")
        << QStringList {"--f-ratio", "0.25", "--rim-angle", "90", "ribs", "36"} << 2
        << QByteArray("orvanta-build: --f-ratio and --rim-angle both give the depth: give one\n");
    // The depth is D tan(angle / 2) / 4, which has no finite value at 180 deg, so the upper end of
    // this range is left out.
    QTest::newRow("rim angle 180") << QStringList {"--rim-angle", "180", "ribs", "36"} << 2
                                   << QByteArray("orvanta-build: --rim-angle must be a number above 0 to "
                                                 "less than 180, not \"180\"\n");
    // The depth is D^2 / (16 F), so a focal length of 0 would divide by zero.
    QTest::newRow("focal length 0") << QStringList {"--focal-length", "0", "ribs", "36"} << 2
                                    << QByteArray("orvanta-build: --focal-length must be a number above 0 to "
                                                  "1000000, not \"0\"\n");
    // The ratio passes as a number, but the depth worked out from it must meet the same limit as a
    // typed one. It is 2^-20, so D / (16 f/D) = 32 / 16 x 1048576 = 2097152 exactly, and the
    // message can be matched without any rounding.
    QTest::newRow("f-ratio giving too deep a dish")
        << QStringList {"--f-ratio", "0.00000095367431640625", "ribs", "32"} << 2
        << QByteArray("orvanta-build: --f-ratio 0.00000095367431640625 gives a depth of 2097152 in; the "
                      "depth must be "
                      "a number above 0 to 1000000 (in)\n");
    QTest::newRow("petals echoed as typed")
        << QStringList {"--petals", "100000", "petals", "36", "9"} << 2
        << QByteArray("orvanta-build: --petals must be a whole number from 3 to 360, not \"100000\"\n");
    // The message repeats the text of the argument, not the number read from it; printing the
    // number would lose the zeros. The limit shown is worked out from the diameter, 36 / 2 = 18.
    QTest::newRow("hole echoed as typed")
        << QStringList {"--hole", "18.000", "petals", "36", "9"} << 2
        << QByteArray("orvanta-build: --hole must be a number from 0 to less than 18 (the radius), "
                      "not \"18.000\"\n");
    QTest::newRow("unknown command") << QStringList {"cones", "36", "9"} << 2
                                     << QByteArray(
                                            "orvanta-build: unknown command \"cones\": expected one "
                                            "of "
                                            "properties|ribs|hoops|rings|petals|offset|template|performance|"
                                            "flux|cook|reaim|check|offset-focus|radio|pattern\n");
    QTest::newRow("no operands")
        << QStringList {} << 2
        << QByteArray(
               "orvanta-build: expected a command "
               "(properties|ribs|hoops|rings|petals|offset|template|"
               "performance|flux|cook|reaim|check|offset-focus|radio|pattern), DIAMETER and DEPTH or one of "
               "--focal-length, --f-ratio, --rim-angle\n");
    QTest::newRow("missing depth")
        << QStringList {"ribs", "36"} << 2
        << QByteArray("orvanta-build: expected DEPTH after DIAMETER, or one of --focal-length, --f-ratio, "
                      "--rim-angle\n");
    QTest::newRow("extra operand")
        << QStringList {"ribs", "36", "9", "4"} << 2
        << QByteArray("orvanta-build: too many operands: expected DIAMETER and DEPTH or one of "
                      "--focal-length, --f-ratio, --rim-angle\n");
    // The line break is shown as \n, so the message stays on a single line for whoever reads
    // standard error line by line.
    QTest::newRow("unknown command on two lines")
        << QStringList {"ri\nbs", "36", "9"} << 2
        << QByteArray("orvanta-build: unknown command \"ri\\nbs\": expected one of "
                      "properties|ribs|hoops|rings|petals|offset|template|performance|flux|cook|reaim|check|"
                      "offset-focus|radio|pattern\n");
    QTest::newRow("unknown option") << QStringList {"--fast", "ribs", "36", "9"} << 2
                                    << QByteArray("orvanta-build: unknown option --fast (see --help)\n");
    QTest::newRow("short option") << QStringList {"-h", "ribs", "36", "9"} << 2
                                  << QByteArray("orvanta-build: unknown option -h (see --help)\n");
    // The option is the last argument, so there is nothing left to take as its value.
    QTest::newRow("option without value") << QStringList {"ribs", "36", "9", "--ribs"} << 2
                                          << QByteArray("orvanta-build: --ribs needs a value\n");
    // Half of the segments lie on each side of the axis, so an odd count could not be shared out
    // evenly.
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
    // The radius itself is outside the range: a hole as wide as the dish would leave no petal.
    QTest::newRow("hole at the rim")
        << QStringList {"--hole", "18", "petals", "36", "9"} << 2
        << QByteArray(
               "orvanta-build: --hole must be a number from 0 to less than 18 (the radius), not \"18\"\n");
    // An argument after an option that takes a value is read as that value even when it starts
    // with a minus, so the refusal is about the range.
    QTest::newRow("thickness negative") << QStringList {"--thickness", "-0.5", "offset", "36", "9"} << 2
                                        << QByteArray("orvanta-build: --thickness must be a number from 0 to "
                                                      "less than 18 (the radius), not \"-0.5\"\n");
    // This is refused before the dimensions are read, so the message says "the radius" without a
    // number, unlike the rows above that give 18.
    QTest::newRow("hole nan, before the dimensions")
        << QStringList {"--hole", "nan", "petals", "36", "9"} << 2
        << QByteArray("orvanta-build: --hole must be a number from 0 to less than the radius, not \"nan\"\n");
    // NaN compares false with both ends of a range, so a check that only asks "below 0 or above
    // 2000" would let it through. The row holds the tool to refusing it.
    QTest::newRow("irradiance nan") << QStringList {
        "--irradiance", "nan", "properties", "36",
        "9"} << 2 << QByteArray("orvanta-build: --irradiance must be a number from 0 to 2000, not \"nan\"\n");
    QTest::newRow("reflectance inf") << QStringList {
        "--reflectance", "inf", "properties", "36",
        "9"} << 2 << QByteArray("orvanta-build: --reflectance must be a number from 0 to 1, not \"inf\"\n");
    QTest::newRow("unit") << QStringList {"--unit", "yd", "ribs", "36", "9"} << 2
                          << QByteArray("orvanta-build: --unit must be one of in mm cm m ft, not \"yd\"\n");
}

// Standard output must stay empty, so that a refused request in a pipe or a redirect leaves no
// partial table behind.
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

// Under a locale with a decimal comma, options and operands are both read with the comma, and the
// text table is written with it.
void CliTest::decimalSeparatorFromLocale()
{
    const QString commaLocale = orvanta::test::commaLocale();
    // Which locales are installed depends on the machine, so the test is skipped, not failed,
    // where there is none to use.
    if (commaLocale.isEmpty()) QSKIP("no locale with a decimal comma installed");
    const Result text = runTool({"--thickness", "0,5", "properties", "36", "9"}, commaLocale);
    QCOMPARE(text.exitCode, 0);
    QVERIFY(text.out.contains("Focal length             9,000  in\n"));
    // CSV and JSON read the same everywhere.
    const Result csv = runTool({"--format", "csv", "properties", "36", "9,0"}, commaLocale);
    // "9,0" must be read as 9, and the output must equal the bytes expected in the C locale. A
    // comma inside a number would also split a CSV field in two.
    QCOMPARE(csv.out, kPropertiesCsv);
}

// The rows go through different kinds of output, because each has to notice the failure itself.
// Buffered output may hide an error until it is flushed, so a small table can fail only at the
// very end, while a large one can fail on the way.
void CliTest::failedWrite_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("large table") << QStringList {"--segments", "1000", "offset", "32766", "100"};
    QTest::newRow("small table") << QStringList {"hoops", "36", "9"};
    QTest::newRow("help") << QStringList {"--help"};
    QTest::newRow("version") << QStringList {"--version"};
    QTest::newRow("performance") << QStringList {"--rays", "2000", "performance", "36", "9"};
    QTest::newRow("flux map") << QStringList {"--rays", "2000", "--format", "json", "flux", "36", "9"};
#ifdef ORVANTA_FLUX_PICTURES
    // Present only in builds that define ORVANTA_FLUX_PICTURES. "--output -" sends the picture to
    // standard output, and so to the full device.
    QTest::newRow("flux picture") << QStringList {"--rays", "2000", "--format", "svg", "--output",
                                                  "-",      "flux", "36",       "9"};
#endif
}

void CliTest::failedWrite()
{
    QFETCH(QStringList, args);
    // /dev/full can be opened like any file, but every write to it fails with "no space left on
    // device". Not every system has it.
    if (!QFileInfo::exists("/dev/full")) QSKIP("no /dev/full");
    const Result r = runTool(args, "C", "/dev/full");
    // The request itself was valid, so the code is 1 and not 2.
    QCOMPARE(r.exitCode, 1);
    // Worded as orvanta-listing and the window word a full disk.
    QCOMPARE(r.err, QByteArray("orvanta-build: cannot write the output: Error Number 61 : Disk full\n"));
}

void CliTest::closedStdout()
{
    // The shell starts the tool with its standard output closed.
    QProcess p;
    // The path is passed as $0 and not pasted into the script, so blanks or quotes in it do no
    // harm. exec replaces the shell with the tool, so the exit code and standard error read below
    // are the tool's own.
    p.start("/bin/sh", {"-c", "exec \"$0\" hoops 36 9 >&-", QStringLiteral(ORVANTA_BUILD_PATH)});
    // Gives up after 30 seconds, so a tool that hangs fails the test instead of stopping the whole
    // run.
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 1);
    QCOMPARE(p.readAllStandardError(),
             QByteArray("orvanta-build: cannot write the output: Error Number 75 : Path/File access error "
                        "(Bad file descriptor)\n"));
}

void CliTest::outputFile_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("text") << QStringList {"ribs", "36", "9"};
    QTest::newRow("csv") << QStringList {"--format", "csv", "rings", "36", "9"};
    QTest::newRow("json template") << QStringList {"--format=json", "template", "36", "9"};
}

// --output FILE holds exactly what standard output would, written through the safe writer
// (an existing file replaced whole); --output - is standard output.
void CliTest::outputFile()
{
    QFETCH(QStringList, args);
    // The same request written to standard output is the yardstick for every comparison below, so
    // no expected text is needed here.
    const Result plain = runTool(args);
    QCOMPARE(plain.exitCode, 0);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("out.txt");
    {
        // The old file is filled with 100000 bytes so that a writer that only overwrote the start
        // would leave a tail of x behind a shorter table. The inner block closes the file, and so
        // flushes it, before the tool runs.
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(100000, 'x'));
    }
    const Result toFile = runTool(QStringList {"--output", path} + args);
    QCOMPARE(toFile.err, QByteArray());
    QCOMPARE(toFile.exitCode, 0);
    // With a file named, nothing may go to standard output as well.
    QCOMPARE(toFile.out, QByteArray());
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), plain.out);

    const Result dash = runTool(QStringList {"--output=-"} + args);
    QCOMPARE(dash.exitCode, 0);
    QCOMPARE(dash.out, plain.out);

    // A folder that does not exist is a failed write, code 1, and not a refused request. Only the
    // two ends of the message are compared, since the path between them lies in a temporary folder
    // with a new name each run.
    const Result missing = runTool(QStringList {"--output", dir.filePath("no/such/folder.txt")} + args);
    QCOMPARE(missing.exitCode, 1);
    QVERIFY2(missing.err.startsWith("orvanta-build: cannot write ")
                 && missing.err.endsWith(": Error Number 76 : Path not found\n"),
             missing.err.constData());
    QCOMPARE(missing.out, QByteArray());
}

// A table written while another program holds the file: refused with the writer's reason,
// the file left whole.
void CliTest::outputFileHeldByAnother()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("held.csv");
    const QByteArray old("the old table");
    {
        // Closed at the end of the block, so the old contents are on disk before the file is
        // locked and the tool started.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(old);
    }
    // O_CLOEXEC keeps the descriptor out of the tool's process. A lock taken with flock belongs to
    // the open file, so a descriptor handed down would share this lock instead of meeting it from
    // outside.
    const int lock = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(lock >= 0 && ::flock(lock, LOCK_EX) == 0);
    // The lock must be held until the tool has finished, which is why the descriptor is closed
    // only after this call returns. flock is advisory: it stops only programs that ask for the
    // lock themselves.
    const Result r = runTool({"--format", "csv", "--output", path, "ribs", "36", "9"});
    ::close(lock);
    QCOMPARE(r.exitCode, 1);
    // The error number is left open; what counts is the path, the reason and that the message is a
    // single line.
    QVERIFY2(r.err.startsWith("orvanta-build: cannot write " + QFile::encodeName(path) + ": Error Number ")
                 && r.err.contains("another program is saving this file") && r.err.count('\n') == 1,
             r.err.constData());
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), old);
}

// A format registered by the program (as the drawings are) gets the checked request; its
// failure is a failed write.
void CliTest::fileFormats()
{
    // seen and reason are captured by reference in the writer below, so they must outlive it. seen
    // records each request that reaches the writer; changing reason later changes what the writer
    // returns.
    std::vector<FileRequest> seen;
    std::string reason;
    // The writer has three outcomes: an empty string means the file was written, any other string
    // is the reason a write failed (code 1), and std::invalid_argument means the format cannot
    // serve that command (code 2). It throws before recording, so a refused command is not counted
    // in seen.
    const std::vector<FileFormat> formats = {{"pdf", "true-size drawing", [&](const FileRequest& r) {
                                                  if (r.command == "hoops")
                                                      throw std::invalid_argument(
                                                          "--format pdf draws no hoops");
                                                  seen.push_back(r);
                                                  return reason;
                                              }}};
    // Calls the tool with a decimal comma and the pdf format registered. out and err are replaced
    // on every call, so each check sees only the run just before it.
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
    // Comes before the lines that read seen[0], because a failed comparison returns from the test
    // and so keeps them from indexing an empty vector.
    QCOMPARE(seen.size(), std::size_t {1});
    QCOMPARE(QString::fromStdString(seen[0].command), QString("rings"));
    QCOMPARE(QString::fromStdString(seen[0].outputPath), QString("rings.pdf"));
    // "9,5" has already become 9.5 by the time the writer is called; it gets finished settings,
    // together with the separator to use in its own text.
    QCOMPARE(seen[0].settings->depth, 9.5);
    QCOMPARE(seen[0].settings->pieces, 2);
    QCOMPARE(QString::fromStdString(seen[0].sep), QString(","));
    QVERIFY(out.empty() && err.empty());

    // A registered format needs its destination named, and standard output has to be asked for
    // with "-". An empty name is refused as well, with a message of its own.
    QCOMPARE(run({"--format", "pdf", "template", "36", "9"}, out, err), 2);
    QCOMPARE(QString::fromStdString(err),
             QString("orvanta-build: --format pdf needs --output FILE (or - for standard output)\n"));
    QCOMPARE(run({"--format", "pdf", "--output=", "template", "36", "9"}, out, err), 2);
    QCOMPARE(QString::fromStdString(err),
             QString("orvanta-build: --output needs a file name, or - for standard output\n"));
    // Still one request, so neither refusal above reached the writer.
    QCOMPARE(seen.size(), std::size_t {1});

    // From here the writer reports a failure, and its text must appear word for word after the
    // path.
    reason = "No space left on device";
    QCOMPARE(run({"--format=pdf", "--output=/tmp/full.pdf", "template", "36", "9"}, out, err), 1);
    QCOMPARE(QString::fromStdString(err),
             QString("orvanta-build: cannot write /tmp/full.pdf: No space left on device\n"));
    QVERIFY(out.empty());

    QCOMPARE(run({"--format", "pdf", "--output", "h.pdf", "hoops", "36", "9"}, out, err), 2);
    QCOMPARE(QString::fromStdString(err), QString("orvanta-build: --format pdf draws no hoops\n"));
    QVERIFY(out.empty());

    // pdf is in the list because it was registered; the same list without formats, further down,
    // ends at xlsx.
    QCOMPARE(run({"--format", "docx", "ribs", "36", "9"}, out, err), 2);
    QCOMPARE(QString::fromStdString(err),
             QString("orvanta-build: --format must be one of text, csv, json, xlsx, pdf, not \"docx\"\n"));

    // Without file formats pdf is no format.
    std::ostringstream o;
    std::ostringstream e;
    QCOMPARE(RunBuildTool({"--format", "pdf", "ribs", "36", "9"}, ".", o, e), 2);
    QCOMPARE(QString::fromStdString(e.str()),
             QString("orvanta-build: --format must be one of text, csv, json, xlsx, not \"pdf\"\n"));
    QVERIFY(o.str().empty());

    QCOMPARE(run({"--help"}, out, err), 0);
    // The help is built from the same registered formats: the name joins the list, and the
    // description gets a line of its own.
    QVERIFY(QString::fromStdString(out).contains("--format F        text|csv|json|xlsx|pdf [text]\n"));
    QVERIFY(QString::fromStdString(out).contains("\n  pdf   true-size drawing.\n"));
    QVERIFY(
        QString::fromStdString(out).contains("  --pieces P|auto   pieces each flat ring is cut in; auto: "));
    // The sun the spots are worked out for, and a terminal's width for every line.
    QVERIFY(QString::fromStdString(out).contains("4.65 mrad (0.2664 deg)"));
    // Measured on the QString and not on the bytes, so a character that takes several bytes in
    // UTF-8 does not make a line seem longer than it looks.
    for (const QString& line : QString::fromStdString(out).split('\n'))
        QVERIFY2(line.size() <= 79, qPrintable(line));
}

// --pieces auto takes the counts chosen for the dish and the paper, in either spelling: the
// largest in the settings, each ring's in its row.
void CliTest::piecesAutoChoosesForThePaper()
{
    for (const char* paper : {"letter", "a3"}) {
        BuildSettings s;
        s.diameter = 36;
        s.depth = 9;
        s.paper = std::string(paper) == "a3" ? orvanta::tables::Paper::A3 : orvanta::tables::Paper::Letter;
        // The expected counts come from the library's own choice for the same dish and paper, not
        // from fixed numbers, so this checks that the tool uses that choice and not that the
        // choice is a good one.
        const BuildSettings chosen = orvanta::sheets::WithRingPiecesChosen(s);
        // A single piece is also the default, so with a chosen count of 1 the test could not tell
        // whether "auto" had done anything.
        QVERIFY(chosen.pieces > 1);
        QCOMPARE(chosen.ringPieces.size(), std::size_t(8));
        // The key that follows fixes where the count stands: in the settings "pieces" is followed
        // by "petals", while in a ring's row it is the last field and is followed by the closing
        // brace. Searching for the count alone could match the wrong one.
        const QByteArray expected = "\"pieces\":" + QByteArray::number(chosen.pieces) + ",\"petals\"";
        const QByteArray ring8 = "\"pieces\":" + QByteArray::number(chosen.ringPieces.back()) + "}";
        for (const QStringList& pieces : {QStringList {"--pieces", "auto"}, QStringList {"--pieces=auto"}}) {
            const Result r =
                runTool(pieces + QStringList {"--paper", paper, "--format", "json", "rings", "36", "9"});
            QCOMPARE(r.exitCode, 0);
            QVERIFY2(r.out.contains(expected), r.out.left(400).constData());
            QVERIFY2(r.out.contains(ring8), r.out.constData());
        }
    }
    // Only the exact word "auto" is accepted; a longer word that begins with it is refused like
    // any other text that is no number.
    const Result refused = runTool({"--pieces", "automatic", "rings", "36", "9"});
    QCOMPARE(refused.exitCode, 2);
}

// Makes a main with a QCoreApplication and no window system, so the tests also run on a machine
// without a display.
QTEST_GUILESS_MAIN(CliTest)
#include "build_cli.moc"
