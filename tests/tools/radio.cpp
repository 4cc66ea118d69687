/*
 * Runs the build tool's radio and pattern commands with chosen arguments and checks their exit
 * codes, messages, rows, settings and pictures. Most tests go through tool(), which calls the
 * command in this process and captures both streams; csvLines() then cuts the CSV into cells and
 * value() looks a number up by its key. The picture tests start the built program as a separate
 * process instead. Expected numbers come from closed formulas for a paraboloid or from a second
 * run of the command on an equivalent dish. The tests share no state: those that need files make
 * their own temporary directory, which must outlive the run that reads them.
 */
#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <cmath>
#include <sstream>

#include "ToolProcess.h"
#include "tools/orvanta-build/BuildTool.h"

using namespace orvanta;

namespace {

constexpr double kPI = 3.14159265358979323846;
// Metres per second, so dividing by a frequency in hertz gives metres; the tests then convert to
// the dish's own unit.
constexpr double kC = 299792458;

// What one in-process run leaves behind: the exit code and the complete text of the two streams,
// kept apart so that a refusal can be checked for an empty standard output.
struct Run {
    int code;
    std::string out, err;
};

// Converts the arguments to UTF-8 strings and runs the command against two string streams. Nothing
// is checked here, so a caller that expects success has to compare the code with 0 itself.
Run tool(const QStringList& args)
{
    std::vector<std::string> a;
    for (const QString& s : args) a.push_back(s.toStdString());
    std::ostringstream out, err;
    const int code = tools::RunBuildTool(a, ".", out, err);
    return {code, out.str(), err.str()};
}

// Rows are cut at CRLF, so output with bare LF endings would come back as one long line and fail
// the checks on row and cell counts. Skipping empty parts drops the piece after the last CRLF.
// Cells are cut at each comma with no regard to quotes, which suits these tables of keys, numbers
// and units but not quoted text.
std::vector<QStringList> csvLines(const std::string& text)
{
    std::vector<QStringList> lines;
    for (const QString& line : QString::fromStdString(text).split("\r\n", Qt::SkipEmptyParts))
        lines.push_back(line.split(','));
    return lines;
}

// Returns the second cell of the first three-cell row with this key. An empty cell and an absent
// key both give NaN, and since a comparison with NaN is false, a tolerance check on a missing row
// fails rather than passes. The one place that expects NaN, the mesh leak, therefore needs the
// list of keys to have been compared first.
double value(const std::vector<QStringList>& rows, const QString& key)
{
    for (const QStringList& r : rows)
        if (r.size() == 3 && r[0] == key) return r[1].isEmpty() ? std::nan("") : r[1].toDouble();
    return std::nan("");
}

// A failed run prints its error text as a warning and still returns whatever rows were written.
// The test then fails at its own checks, because value() finds nothing and gives NaN.
std::vector<QStringList> radioRows(const QStringList& args)
{
    const Run r = tool(QStringList {"--format", "csv"} + args);
    if (r.code != 0) qWarning("%s", r.err.c_str());
    return csvLines(r.out);
}

// Turns an efficiency into a positive loss: 0.8913 becomes 0.5 dB, and 1 becomes 0 dB.
double surfaceLossDb(const std::vector<QStringList>& rows)
{
    return -10 * std::log10(value(rows, "efficiency_surface"));
}

// The order counts as well as the names, since the list is compared whole with the first column of
// the CSV. A row added to the command's output has to be added here at the same place.
const QStringList kKeys = {"wavelength",
                           "f_over_d",
                           "edge_angle_deg",
                           "feed_q",
                           "edge_illumination_db",
                           "efficiency_illumination",
                           "efficiency_spillover",
                           "efficiency_surface",
                           "efficiency_blockage",
                           "efficiency_mesh",
                           "efficiency",
                           "gain_ideal_dbi",
                           "gain_dbi",
                           "gain_smooth_dbi",
                           "surface_rms",
                           "ruze_loss_db",
                           "best_feed_at",
                           "gain_at_design_focus_dbi",
                           "hpbw_deg",
                           "first_sidelobe_db",
                           "defocus_loss_quarter_wave_db",
                           "mesh_leak_db"};

// The keys with the unit where they carry a length.
QStringList keysIn(const QString& unit)
{
    // With "in", wavelength becomes wavelength_in, while f_over_d and the others stay as they are
    // because they are ratios, angles or decibels.
    QStringList keys;
    for (const QString& k : kKeys)
        keys << (k == "wavelength" || k == "surface_rms" || k == "best_feed_at" ? k + "_" + unit : k);
    return keys;
}

// A 36 in dish 6.75 in deep (f = 12 in, f/D 1/3) as a tape measure gives it, exactly.
QString smoothProfile()
{
    // Height above the vertex is r^2 / (4 f) = i^2 / 48, so the rim point at 18 has 324 / 48 =
    // 6.75. Seventeen significant digits let a double survive the trip through text unchanged,
    // which keeps rounding out of the comparison with the smooth dish.
    QString t;
    for (int i = 0; i <= 18; ++i) t += QString("%1 %2\n").arg(i).arg(i * i / 48.0, 0, 'g', 17);
    return t;
}

// Writes the points as dish.txt, the name that the refusal messages are matched against, and
// replaces an earlier file in the same directory. The file is closed when the function returns, so
// the command reads complete contents. If it cannot be opened the path is empty. The path is good
// for as long as the directory object lives.
QString writePoints(const QTemporaryDir& dir, const QString& text)
{
    const QString path = dir.filePath("dish.txt");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return {};
    f.write(text.toUtf8());
    return path;
}

}  // namespace

// Qt Test runs the private slots one after another, and a slot with a partner named with _data
// runs once for each row of that table. A failed QVERIFY or QCOMPARE returns from the slot at
// once, so the checks below it may rely on what has already been checked, such as a row's size
// before its cells are read.
class RadioCommandTest : public QObject {
    Q_OBJECT

private slots:
    void rowsInEveryFormat_data();
    void rowsInEveryFormat();
    void settingsRecorded_data();
    void settingsRecorded();
    void refused_data();
    void refused();
    void searches_data();
    void searches();
    void patternCsv_data();
    void patternCsv();
    void pictures_data();
    void pictures();
    void measuredSmooth_data();
    void measuredSmooth();
    void measuredRipple_data();
    void measuredRipple();
    void measuredRefused_data();
    void measuredRefused();
    void measuredPictureFromStandardInput();
};

void RadioCommandTest::rowsInEveryFormat_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<double>("diameter");
    QTest::addColumn<double>("depth");
    QTest::addColumn<QString>("surface");
    QTest::addColumn<double>("mhz");
    // The same 0.9144 m dish of f/D 0.25 in two units; a 3 m petal dish of f/D 0.42.
    QTest::newRow("36 in rings, 10368 MHz") << "in" << 36.0 << 9.0 << "rings" << 10368.0;
    QTest::newRow("914.4 mm rings, 10368 MHz") << "mm" << 914.4 << 228.6 << "rings" << 10368.0;
    // The depth follows from the wanted ratio: f = D^2 / (16 d) gives d = D / (16 f/D), here 3 /
    // 6.72 = 0.4464 m.
    QTest::newRow("3 m petals, 1296.5 MHz") << "m" << 3.0 << 3.0 / (16 * 0.42) << "petals" << 1296.5;
}

// The CSV's keys exactly, the JSON's rows with the same values, the text's rounded; the
// figures that follow from the dish alone checked from its dimensions.
void RadioCommandTest::rowsInEveryFormat()
{
    QFETCH(QString, unit);
    QFETCH(double, diameter);
    QFETCH(double, depth);
    QFETCH(QString, surface);
    QFETCH(double, mhz);
    const QStringList args = {"--unit",
                              unit,
                              "--surface",
                              surface,
                              "--frequency",
                              QString::number(mhz),
                              "radio",
                              QString::number(diameter, 'g', 17),
                              QString::number(depth, 'g', 17)};
    // The same argument list is run three times, as CSV, JSON and text, with just the format
    // changed, so a difference between the outputs can come from the writing alone. The numbers
    // carry 17 digits so that the command works on the same doubles as the formulas below.
    const Run csv = tool(QStringList {"--format", "csv"} + args);
    QCOMPARE(csv.code, 0);
    QVERIFY(csv.err.empty());
    const auto rows = csvLines(csv.out);
    QStringList keys;
    for (const QStringList& r : rows) {
        QCOMPARE(r.size(), 3);
        keys << r[0];
    }
    // The header's first cell is "quantity", so keys[0] is the header and the data rows start at
    // keys[1].
    QCOMPARE(keys, QStringList {"quantity"} + keysIn(unit));

    const double metres = unit == "in" ? 0.0254 : unit == "mm" ? 0.001 : 1;
    // For the 36 x 9 in dish, f = 1296 / 144 = 9 in. At 10368 MHz the wavelength is 0.028915 m,
    // and dividing by 0.0254 gives 1.1384 in, the same unit as the diameter.
    const double f = diameter * diameter / (16 * depth), lambda = kC / (mhz * 1e6) / metres;
    QCOMPARE(value(rows, "wavelength_" + unit), lambda);
    QVERIFY(qFuzzyCompare(value(rows, "f_over_d"), f / diameter));
    // The angle at the focus between the axis and the rim. With D = 36 and f = 9 it is 2 atan(1) =
    // 90 degrees.
    QVERIFY(std::abs(value(rows, "edge_angle_deg") - 2 * std::atan(diameter / (4 * f)) * 180 / kPI) < 1e-9);
    // The ideal gain is (pi D / lambda)^2 for a fully and evenly lit aperture; 20 log10 takes care
    // of the square.
    QVERIFY(std::abs(value(rows, "gain_ideal_dbi") - 20 * std::log10(kPI * diameter / lambda)) < 1e-9);
    // No feed option is given, so the default of -10 dB at the rim applies, and adding 10 should
    // leave zero.
    QVERIFY(std::abs(value(rows, "edge_illumination_db") + 10) < 1e-9);
    // The total efficiency has to be the product of the five separate ones, and the gain as built
    // has to be the ideal gain plus that product in decibels. A new loss factor in the command
    // would break both checks until it is listed here.
    double product = 1;
    for (const char* k : {"efficiency_illumination", "efficiency_spillover", "efficiency_surface",
                          "efficiency_blockage", "efficiency_mesh"})
        product *= value(rows, k);
    QVERIFY(std::abs(value(rows, "efficiency") - product) < 1e-12);
    QVERIFY(std::abs(value(rows, "gain_dbi") - value(rows, "gain_ideal_dbi") - 10 * std::log10(product))
            < 1e-9);
    QVERIFY(std::isnan(value(rows, "mesh_leak_db")));  // no mesh: the field is empty

    // The JSON's rows carry the same keys and numbers, null where the CSV is empty.
    const Run json = tool(QStringList {"--format", "json"} + args);
    QCOMPARE(json.code, 0);
    const QJsonArray jrows = QJsonDocument::fromJson(QByteArray::fromStdString(json.out))["rows"].toArray();
    // One less than the CSV, whose first row is the header.
    QCOMPARE(jrows.size(), rows.size() - 1);
    for (int i = 0; i < jrows.size(); ++i) {
        const QJsonObject o = jrows[i].toObject();
        QCOMPARE(o["quantity"].toString(), keys[i + 1]);
        const double v = value(rows, keys[i + 1]);
        // NaN stands for an empty CSV cell here, and it cannot be compared with QCOMPARE as an
        // ordinary number, so the null is checked on its own branch.
        if (std::isnan(v))
            QVERIFY(o["value"].isNull());
        else
            QCOMPARE(o["value"].toDouble(), v);
    }

    // The text: the gain to two decimals, the beamwidth to three, under the title.
    const Run text = tool(args);
    QCOMPARE(text.code, 0);
    const QStringList lines = QString::fromStdString(text.out).split('\n');
    QVERIFY2(lines[0].startsWith("Radio: diameter " + QString::number(diameter) + " " + unit),
             qPrintable(lines[0]));
    QVERIFY(lines[0].contains(QString::number(mhz) + " MHz, cos^q feed, -10 dB at the rim"));
    for (const auto& [label, key, decimals] :
         {std::tuple {"Gain as built", "gain_dbi", 2}, std::tuple {"Half-power beamwidth", "hpbw_deg", 3}}) {
        // The expected text is rounded from the CSV's value rather than worked out again. The
        // single space before it and the two after it keep a shorter number from matching inside a
        // longer one: 7.12 is not found in 37.12, nor in 7.125.
        const QString expected = QString::number(value(rows, key), 'f', decimals);
        bool found = false;
        for (const QString& l : lines)
            found = found || (l.startsWith(label) && l.contains(" " + expected + "  "));
        QVERIFY2(found, qPrintable(QString(label) + " " + expected));
    }
    if (unit == "mm") {
        // The same dish in inches has the same figures.
        const auto inches =
            radioRows({"--surface", surface, "--frequency", QString::number(mhz), "radio", "36", "9"});
        QVERIFY(std::abs(value(inches, "gain_dbi") - value(rows, "gain_dbi")) < 1e-9);
        // Lengths scale between the two runs while gains do not, so the error in inches has to be
        // multiplied by 25.4 before it is compared.
        QVERIFY(std::abs(value(inches, "surface_rms_in") * 25.4 - value(rows, "surface_rms_mm")) < 1e-9);
    }
}

void RadioCommandTest::settingsRecorded_data()
{
    // The columns are the arguments, the settings that must appear with these values, and the keys
    // that must not appear at all. A setting that does not apply is left out rather than written
    // as zero: with the feed given by its edge illumination there is no feed_q, and the other way
    // round.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QVariantMap>("expected");
    QTest::addColumn<QStringList>("absent");
    QTest::newRow("defaults") << QStringList {"--frequency", "2400", "radio", "36", "9"}
                              << QVariantMap {{"surface", "rings"},          {"frequency_mhz", 2400},
                                              {"feed", "edge_illumination"}, {"edge_illumination_db", -10},
                                              {"feed_at_in", "best"},        {"blockage_in", 0},
                                              {"surface_rms_in", 0},         {"segments", 16}}
                              << QStringList {"feed_q", "mesh_in", "wire_in"};
    QTest::newRow("every option")
        << QStringList {"--frequency",   "5760", "--feed-q",  "3",      "--feed-at", "8.5",
                        "--blockage",    "3",    "--mesh",    "0.25",   "--wire",    "0.02",
                        "--surface-rms", "0.01", "--surface", "facets", "--petals",  "9",
                        "pattern",       "36",   "9"}
        << QVariantMap {{"surface", "facets"}, {"frequency_mhz", 5760}, {"feed", "q"},
                        {"feed_q", 3},         {"feed_at_in", 8.5},     {"blockage_in", 3},
                        {"mesh_in", 0.25},     {"wire_in", 0.02},       {"surface_rms_in", 0.01},
                        {"petals", 9}}
        << QStringList {"edge_illumination_db"};
    QTest::newRow("a search") << QStringList {"--frequency", "10368", "--segments-for-loss", "0.5", "radio",
                                              "36",          "9"}
                              << QVariantMap {{"segments_for_loss_db", 0.5}}
                              << QStringList {"petals_for_loss_db"};
}

// Every output records what made it: the JSON's settings here (the text's title above).
void RadioCommandTest::settingsRecorded()
{
    QFETCH(QStringList, args);
    QFETCH(QVariantMap, expected);
    QFETCH(QStringList, absent);
    // The span is added for the pattern command alone, since radio refuses it. It goes in front
    // because the command name and the two dimensions end the list.
    if (args.contains("pattern")) args = QStringList {"--span", "10"} + args;
    const Run r = tool(QStringList {"--format", "json"} + args);
    QCOMPARE(r.code, 0);
    const QJsonObject settings =
        QJsonDocument::fromJson(QByteArray::fromStdString(r.out))["settings"].toObject();
    // Extra settings do not fail the test; it is the absent list that forbids particular ones.
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        QVERIFY2(settings.contains(it.key()), qPrintable(it.key()));
        // Both sides are compared as text, because the JSON number and the table's int or double
        // are different variant types. As text, -10 from either source reads "-10".
        QCOMPARE(settings[it.key()].toVariant().toString(), it.value().toString());
    }
    for (const QString& key : absent) QVERIFY2(!settings.contains(key), qPrintable(key));
}

void RadioCommandTest::refused_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    // The 36 x 9 dish is a sound one, so in the rows that use it the refusal has to come from the
    // options in front of it.
    const QStringList dish = {"36", "9"};
    // The message column needs to hold just a part of the error. This first row spells out the
    // range and the quoted value; others give enough to tell which rule refused the input.
    QTest::newRow("below 1 MHz") << QStringList {"--frequency", "0.99", "radio"} + dish
                                 << "--frequency must be a number from 1 to 300000, not \"0.99\"";
    QTest::newRow("above 300 GHz") << QStringList {"--frequency", "300001", "radio"} + dish
                                   << "--frequency must be";
    QTest::newRow("no frequency") << QStringList {"radio"} + dish << "give the frequency";
    QTest::newRow("no frequency, pattern") << QStringList {"pattern"} + dish << "give the frequency";
    QTest::newRow("mesh without wire")
        << QStringList {"--frequency", "1000", "--mesh", "0.5", "radio"} + dish << "--mesh needs --wire";
    QTest::newRow("wire as thick as the mesh")
        << QStringList {"--frequency", "1000", "--mesh", "0.5", "--wire", "0.5", "radio"} + dish
        << "wire must be";
    QTest::newRow("edge of 0 dB") << QStringList {"--frequency", "1000", "--edge-illumination", "0", "radio"}
                                         + dish
                                  << "--edge-illumination must be a number from -100 to less than 0";
    // This dish has f = 1296 / 64 = 20.25 in. The rim is farther from the focus than the vertex by
    // the factor 1 + (36 / 81)^2 = 1.1975, which alone takes 20 log10(1.1975) = 1.57 dB off the
    // rim. A feed that also falls off toward the rim cannot bring it to -1 dB.
    QTest::newRow("edge above the space loss")
        << QStringList {"--frequency", "1000", "--edge-illumination", "-1", "radio", "36", "4"}
        << "the space loss alone";
    QTest::newRow("negative q") << QStringList {"--frequency", "1000", "--feed-q", "-1", "radio"} + dish
                                << "--feed-q must be";
    // A blocked circle of 36 in equals the diameter and would leave no aperture.
    QTest::newRow("blockage of the whole dish")
        << QStringList {"--frequency", "1000", "--blockage", "36", "radio"} + dish << "the blockage must be";
    // The next rows pair an option with a command it does not belong to. They expect a refusal
    // instead of the option being silently ignored.
    QTest::newRow("a trace option") << QStringList {"--frequency", "1000", "--receiver", "pot", "radio"}
                                           + dish
                                    << "--receiver is for the performance";
    QTest::newRow("a radio option traced") << QStringList {"--frequency", "1000", "performance"} + dish
                                           << "--frequency is for the radio and pattern commands";
    QTest::newRow("span with radio") << QStringList {"--frequency", "1000", "--span", "10", "radio"} + dish
                                     << "--span is for the pattern command";
    QTest::newRow("search with pattern")
        << QStringList {"--frequency", "1000", "--petals-for-loss", "1", "pattern"} + dish
        << "--petals-for-loss is for the radio command";
    QTest::newRow("both searches")
        << QStringList {"--frequency", "1000", "--petals-for-loss", "1", "--segments-for-loss", "1", "radio"}
               + dish
        << "give one of --segments-for-loss and --petals-for-loss";
    QTest::newRow("picture of the rows")
        << QStringList {"--frequency", "1000", "--format", "png", "radio"} + dish
        << "radio writes --format text, csv, json";
    QTest::newRow("span of 0") << QStringList {"--frequency", "1000", "--span", "0", "pattern"} + dish
                               << "--span must be";
}

// Exit 2 with one line naming the fault, and nothing on standard output.
void RadioCommandTest::refused()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    const Run r = tool(args);
    QCOMPARE(r.code, 2);
    QVERIFY(r.out.empty());
    const QString err = QString::fromStdString(r.err);
    // One newline in the whole text means one complete line, ended properly, with no usage text
    // after it.
    QVERIFY2(err.startsWith("orvanta-build: ") && err.count('\n') == 1, qPrintable(err));
    QVERIFY2(err.contains(message), qPrintable(err));
}

void RadioCommandTest::searches_data()
{
    // The option column names the count that is searched for. It gives both the search option,
    // --segments-for-loss or --petals-for-loss, and the plain option that sets the count. The
    // limit is in decibels.
    QTest::addColumn<QString>("surface");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("mhz");
    QTest::addColumn<double>("limit");
    QTest::newRow("rings, 10 GHz, 0.5 dB") << "rings"
                                           << "segments"
                                           << "10368" << 0.5;
    QTest::newRow("petals, 10 GHz, 0.5 dB") << "petals"
                                            << "petals"
                                            << "10368" << 0.5;
    QTest::newRow("petals, 2.4 GHz, 0.2 dB") << "petals"
                                             << "petals"
                                             << "2400" << 0.2;
    QTest::newRow("facets' segments, 5.76 GHz, 1 dB") << "facets"
                                                      << "segments"
                                                      << "5760" << 1.0;
}

// The count found loses at most the limit, as the radio command itself reports with that
// count, and the next smaller count loses more.
void RadioCommandTest::searches()
{
    QFETCH(QString, surface);
    QFETCH(QString, option);
    QFETCH(QString, mhz);
    QFETCH(double, limit);
    // Both counts are set here, so the one that is not searched is the same in the search and in
    // the runs that check it.
    const QStringList base = {"--unit", "m",        "--surface", surface,      "--frequency",
                              mhz,      "--petals", "24",        "--segments", "32"};
    const auto found = radioRows(
        base + QStringList {"--" + option + "-for-loss", QString::number(limit), "radio", "1.5", "0.25"});
    // A search writes a header, a row with the count and a row with the loss, in place of the
    // usual list of quantities.
    QCOMPARE(found.size(), std::size_t(3));
    QCOMPARE(found[1][0], option);
    const int count = found[1][1].toInt();
    const double loss = value(found, "surface_loss_db");
    QVERIFY(loss <= limit);
    // Runs the ordinary radio command with a fixed count. The option is already in base, so it
    // appears twice, and the later one has to win: if the first held, both calls below would give
    // the same loss, and the two checks on it would contradict each other.
    const auto lossWith = [&](int n) {
        return surfaceLossDb(
            radioRows(base + QStringList {"--" + option, QString::number(n), "radio", "1.5", "0.25"}));
    };
    QVERIFY(std::abs(lossWith(count) - loss) < 1e-9);
    // Counts of segments go down in steps of two and petals in steps of one, so this is the
    // nearest smaller count. Without this check a search that returned a needlessly large count
    // would pass.
    QVERIFY2(lossWith(count - (option == "segments" ? 2 : 1)) > limit, qPrintable(QString::number(count)));
}

void RadioCommandTest::patternCsv_data()
{
    QTest::addColumn<QString>("surface");
    QTest::addColumn<QString>("span");
    QTest::newRow("rings, the half space") << "rings"
                                           << "";
    QTest::newRow("petals, 12 degrees") << "petals"
                                        << "12";
}

// angle_deg, gain_dbi_0, gain_dbi_seam from -span to span in even steps through 0, where the
// gain is the radio command's; the rings' two planes are one.
void RadioCommandTest::patternCsv()
{
    QFETCH(QString, surface);
    QFETCH(QString, span);
    QStringList args = {"--format", "csv", "--surface", surface, "--frequency", "10368"};
    if (!span.isEmpty()) args << "--span" << span;
    const Run r = tool(args + QStringList {"pattern", "36", "9"});
    QCOMPARE(r.code, 0);
    const auto lines = csvLines(r.out);
    QCOMPARE(lines[0], QStringList({"angle_deg", "gain_dbi_0", "gain_dbi_seam"}));
    // Without --span the pattern is expected to cover the half space, from -90 to 90 degrees.
    const double a = span.isEmpty() ? 90 : span.toDouble();
    QVERIFY(lines.size() % 2 == 0);  // the header and an odd count of angles
    QCOMPARE(lines[1][0].toDouble(), -a);
    QCOMPARE(lines.back()[0].toDouble(), a);
    // With the header at index 0 and an odd number n of angles, the middle angle is at (n + 1) /
    // 2, half the line count. A span of 12 in steps of 0.1 would give 241 angles and 242 lines, so
    // index 121 is -12 + 120 x 0.1 = 0.
    const std::size_t mid = lines.size() / 2;
    QCOMPARE(lines[mid][0].toDouble(), 0.0);
    const double step = lines[2][0].toDouble() - lines[1][0].toDouble();
    QVERIFY(step > 0 && step <= 0.1 + 1e-12);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        QCOMPARE(lines[i].size(), 3);
        // Measured from the first angle and not from the previous line, so that a small error in
        // the step cannot build up unseen across the table.
        QVERIFY(std::abs(lines[i][0].toDouble() - (-a + (i - 1) * step)) < 1e-9);
        // Compared as text: for a dish of rings both columns have to be written with the same
        // digits.
        if (surface == "rings") QCOMPARE(lines[i][1], lines[i][2]);
    }
    const auto radio = radioRows({"--surface", surface, "--frequency", "10368", "radio", "36", "9"});
    // The two commands have to agree on the axis; the tolerance of 0.001 dB leaves room for the
    // digits written in the pattern.
    QVERIFY(std::abs(lines[mid][1].toDouble() - value(radio, "gain_dbi")) < 1e-3);
}

void RadioCommandTest::pictures_data()
{
    QTest::addColumn<QString>("format");
    // Holds a --surface value or, when it starts with "measured", a marker that pictures() turns
    // into a points file passed with --measured.
    QTest::addColumn<QString>("surface");
    QTest::newRow("png, rings") << "png"
                                << "rings";
    QTest::newRow("svg, petals") << "svg"
                                 << "petals";
    QTest::newRow("svg, rings") << "svg"
                                << "rings";
    // Through the drawing's own program, which reads the points again.
    QTest::newRow("png, measured cloud") << "png"
                                         << "measured cloud";
    QTest::newRow("svg, measured cloud") << "svg"
                                         << "measured cloud";
    QTest::newRow("svg, measured profile") << "svg"
                                           << "measured profile";
}

// The pictures are what they say: a PNG of 640 x 420, an SVG with the built and smooth
// curves, the seam's for petals and a measured cloud only (its legend naming its planes),
// and the half-power mark.
void RadioCommandTest::pictures()
{
#ifndef ORVANTA_FLUX_PICTURES
    // The picture formats depend on a build option, so without it the test is reported as skipped,
    // not as passed.
    QSKIP("built without the window's libraries");
#else
    QFETCH(QString, format);
    QFETCH(QString, surface);
    QTemporaryDir dir;
    const QString file = dir.filePath("pattern." + format);
    QStringList shape = {"--surface", surface};
    if (surface.startsWith("measured")) {
        QString points;
        for (int i = 0; i < 300; ++i) {
            // A spiral of the 36 x 9 in paraboloid with 0.1 in of astigmatism and coma.
            const double r = 18 * std::sqrt((i + 1) / 300.0), a = i * 2.39996, u = r / 18;
            const double z =
                r * r / 36 + 0.1 * u * u * std::cos(2 * a) + 0.1 * (3 * u * u * u - 2 * u) * std::cos(a);
            // A cloud line has x, y and z. A profile line has radius and height with no direction,
            // so errors that change around the axis cannot be written in it and the plain
            // paraboloid r^2 / 36 is used.
            points += surface.endsWith("cloud")
                          ? QString("%1 %2 %3\n")
                                .arg(r * std::cos(a), 0, 'g', 17)
                                .arg(r * std::sin(a), 0, 'g', 17)
                                .arg(z, 0, 'g', 17)
                          : QString("%1 %2\n").arg(r, 0, 'g', 17).arg(r * r / 36, 0, 'g', 17);
        }
        shape = QStringList {"--measured", writePoints(dir, points)};
    }
    // Run as a real process, unlike the tests that use tool(), so the whole path through the built
    // program to the file is covered.
    const test::ToolResult r = test::runTool(
        ORVANTA_BUILD_PATH, QStringList {"--format", format, "--output", file} + shape
                                + QStringList {"--span", "20", "--frequency", "10368", "pattern", "36", "9"});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.err.isEmpty(), r.err.constData());
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    if (format == "png") {
        QVERIFY(bytes.startsWith("\x89PNG\r\n\x1a\n"));
        // Reads four bytes with the highest first, as PNG stores its numbers. The cast to quint8
        // comes before widening because char may be signed: 640 is stored as 00 00 02 80, and the
        // last byte would otherwise spread its sign bit over the upper ones.
        const auto be32 = [&](int at) {
            return (quint32(quint8(bytes[at])) << 24) | (quint32(quint8(bytes[at + 1])) << 16)
                   | (quint32(quint8(bytes[at + 2])) << 8) | quint32(quint8(bytes[at + 3]));
        };
        // After the 8-byte signature come the 4-byte length and the type of the first chunk, then
        // the width at 16 and the height at 20.
        QCOMPARE(bytes.mid(12, 4), QByteArray("IHDR"));
        QCOMPARE(be32(16), 640u);
        QCOMPARE(be32(20), 420u);
        // The checks from here on read the file as SVG.
        return;
    }
    QXmlStreamReader xml(bytes);
    QStringList ids;
    int points = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        const QString id = xml.attributes().value("id").toString();
        if (!id.isEmpty()) ids << id;
        // The curve's points are separated by spaces, so the pieces give their number; more than
        // 200 are asked for below, which rules out a coarse or empty curve.
        if (id == "built") points = xml.attributes().value("points").toString().split(' ').size();
    }
    // The loop also ends when the reader meets malformed XML, so the error has to be checked
    // before the collected ids mean anything.
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QVERIFY(ids.contains("built") && ids.contains("smooth") && ids.contains("hpbw")
            && ids.contains("sidelobe"));
    // A dish with the same shape all round, of rings or from a profile, has one pattern for both
    // planes and so no second curve.
    QCOMPARE(ids.contains("seam"), surface == "petals" || surface == "measured cloud");
    QVERIFY2(points > 200, qPrintable(QString::number(points)));
    // The legend is looked for in the raw bytes, so these phrases have to stand unbroken in the
    // SVG text.
    QCOMPARE(bytes.contains("as measured, x-z plane"), surface == "measured cloud");
    QCOMPARE(bytes.contains("through a seam"), surface == "petals");
#endif
}

// Exact points of a paraboloid, in every layout, give that smooth dish's figures to the
// integral's accuracy: the profiles by the Hankel transform, the ribs and the clouds (one
// with its vertex moved, one tilted) over the whole disc. The design is the 36 x 6.75 in dish
// (f = 12 in); a dish that came out with f = 13 in has its best feed there, and the gain with
// the feed at the design's focus is that of the 13 in dish fed 12 in above its vertex.
void RadioCommandTest::measuredSmooth_data()
{
    QTest::addColumn<QString>("points");
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<double>("focal");
    // Writes the same paraboloid of focal length f in four layouts. The strings are appended to,
    // so they must be empty when passed in.
    const auto shapes = [](double f, QString& depths, QString& ribs, QString& cloud, QString& tilted) {
        for (int i = 0; i <= 18; ++i) {
            // Depth measured down from the plane of the rim: 324 / 48 = 6.75 at the centre and 0
            // at the edge for f = 12. The option --depths tells the command to read it that way.
            depths += QString("%1,%2\n").arg(i).arg((324 - i * i) / (4 * f), 0, 'g', 17);
            // The third column is the rib's number. The second rib has 13 points 1.5 in apart
            // against 19 points 1 in apart on the first, and both end at 18, so ribs need not
            // share their radii.
            ribs += QString("%1 %2 0\n").arg(i).arg(i * i / (4 * f), 0, 'g', 17);
        }
        for (int i = 0; i <= 12; ++i)
            ribs += QString("%1 %2 1\n").arg(1.5 * i).arg(2.25 * i * i / (4 * f), 0, 'g', 17);
        const double t = 3 * kPI / 180;
        for (int i = 0; i < 600; ++i) {
            // A spiral out to the rim.
            const double r = 18 * std::sqrt((i + 1) / 600.0), a = i * 2.39996;
            const double x = r * std::cos(a), y = r * std::sin(a), z = r * r / (4 * f);
            // The whole dish is moved by (2, -1, 5) in, so the command has to find the vertex from
            // the points instead of taking it at the origin.
            cloud +=
                QString("%1 %2 %3\n").arg(x + 2, 0, 'g', 17).arg(y - 1, 0, 'g', 17).arg(z + 5, 0, 'g', 17);
            // A turn of 3 degrees about the y axis, which leaves y as it was. It is the --tilt
            // option that lets the fit take this out.
            tilted += QString("%1 %2 %3\n")
                          .arg(x * std::cos(t) + z * std::sin(t), 0, 'g', 17)
                          .arg(y, 0, 'g', 17)
                          .arg(-x * std::sin(t) + z * std::cos(t), 0, 'g', 17);
        }
    };
    QString depths, ribs, cloud, tilted;
    shapes(12, depths, ribs, cloud, tilted);
    QTest::newRow("profile") << smoothProfile() << QStringList() << 12.0;
    QTest::newRow("depths") << depths << QStringList({"--depths"}) << 12.0;
    QTest::newRow("two ribs") << "r z rib\n" + ribs << QStringList() << 12.0;
    QTest::newRow("cloud, vertex moved") << cloud << QStringList() << 12.0;
    QTest::newRow("cloud, 10 terms") << cloud << QStringList({"--terms", "10"}) << 12.0;
    QTest::newRow("cloud, tilted 3 degrees") << tilted << QStringList({"--tilt"}) << 12.0;
    QString deeper, deeperRibs, deeperCloud, deeperTilted;
    // With f = 13 the depth is 324 / 52 = 6.23 in against the design's 6.75, so the points
    // disagree with the dimensions given on the command line and the results must follow the
    // points.
    shapes(13, deeper, deeperRibs, deeperCloud, deeperTilted);
    QTest::newRow("f 13 in, depths") << deeper << QStringList({"--depths"}) << 13.0;
    QTest::newRow("f 13 in, cloud") << deeperCloud << QStringList() << 13.0;
}

void RadioCommandTest::measuredSmooth()
{
    QFETCH(QString, points);
    QFETCH(QStringList, extra);
    QFETCH(double, focal);
    QTemporaryDir dir;
    const QString path = writePoints(dir, points);
    const QStringList common = {"--frequency", "10368", "--edge-illumination", "-12"};
    // The design is the same in every row, while the twin is the smooth dish that the points
    // really describe: its depth is 324 / (4 f), which is 6.75 for f = 12 and 6.23 for f = 13.
    const QStringList design = {"36", "6.75"}, twin = {"36", QString::number(324 / (4 * focal), 'g', 17)};
    const auto rows =
        radioRows(common + QStringList {"--measured", path} + extra + QStringList {"radio"} + design);
    const auto smooth = radioRows(common + QStringList {"--surface", "smooth", "radio"} + twin);
    // The twin again, with its feed fixed 12 in above the vertex, the design's focus. For f = 12
    // that is its own focus; for f = 13 the feed is 1 in too low, and the gain shows the loss.
    const auto fedThere =
        radioRows(common + QStringList {"--surface", "smooth", "--feed-at", "12", "radio"} + twin);
    QVERIFY(!rows.empty() && !smooth.empty() && !fedThere.empty());
    // A key missing from either run gives NaN, and the comparison is then false, so it counts as
    // not near.
    const auto near = [&](const QString& key, double tolerance) {
        const double a = value(rows, key), b = value(smooth, key);
        return std::fabs(a - b) <= tolerance;
    };
    for (const QString& key : QStringList {"gain_dbi", "gain_smooth_dbi", "first_sidelobe_db"})
        QVERIFY2(near(key, 0.01), qPrintable(key + ": " + QString::number(value(rows, key), 'g', 10)
                                             + " against " + QString::number(value(smooth, key), 'g', 10)));
    for (const QString& key : QStringList {"efficiency", "efficiency_illumination", "efficiency_spillover",
                                           "efficiency_surface", "feed_q", "f_over_d"})
        QVERIFY2(near(key, 2e-3), qPrintable(key + ": " + QString::number(value(rows, key), 'g', 10)));
    QVERIFY2(near("hpbw_deg", 2e-3 * value(smooth, "hpbw_deg")),
             qPrintable(QString::number(value(rows, "hpbw_deg"))));
    // Within a hundredth of the 1.14 in wavelength.
    QVERIFY2(near("best_feed_at_in", 0.0114),
             qPrintable(QString::number(value(rows, "best_feed_at_in"), 'g', 10)));
    // Checked against the focal length itself too, since the row above would also pass if both
    // runs were wrong by the same amount.
    QVERIFY(std::fabs(value(rows, "best_feed_at_in") - focal) < 0.0114);
    QVERIFY(value(rows, "surface_rms_in") < 1e-4);
    QVERIFY2(std::fabs(value(rows, "gain_at_design_focus_dbi") - value(fedThere, "gain_dbi")) < 0.01,
             qPrintable(QString::number(value(rows, "gain_at_design_focus_dbi"), 'g', 10) + " against "
                        + QString::number(value(fedThere, "gain_dbi"), 'g', 10)));

    // The pattern in both planes follows the smooth dish's over the main beam and first lobes.
    const QStringList span = {"--span", "10", "--format", "csv"};
    const Run p =
        tool(common + span + QStringList {"--measured", path} + extra + QStringList {"pattern"} + design);
    const Run q = tool(common + span + QStringList {"--surface", "smooth", "pattern"} + twin);
    QCOMPARE(p.code, 0);
    const auto a = csvLines(p.out), b = csvLines(q.out);
    // Both runs have the same span, so with equal row counts the same index stands for the same
    // angle.
    QCOMPARE(a.size(), b.size());
    for (std::size_t i = 1; i < a.size(); ++i) {
        const double level = b[i][1].toDouble();
        // Near a null a tiny difference in the field is a large one in decibels, so angles more
        // than 40 dB below the peak are left out. The smooth dish's first column serves for both
        // planes, as that dish is the same all round.
        if (level < value(smooth, "gain_dbi") - 40) continue;  // the nulls' depth is no measure
        for (int c = 1; c <= 2; ++c)
            QVERIFY2(std::fabs(a[i][c].toDouble() - level) < 0.05,
                     qPrintable(a[i].join(',') + " against " + b[i].join(',')));
    }
}

// A profile whose half-path error is a ripple of rms e over the paraboloid (the height carries
// it as e / cos^2 of half the angle at the focus) loses what Ruze's formula gives, 4.343
// (4 pi e / lambda)^2 dB. The formula is the second-order term: for a sinusoid's phase the
// exact loss is -20 log10 J0(sqrt 2 sigma), above it by the factor 1 + sigma^2 / 8 (3 % at the
// larger error, which the test allows for); what is left is the field's taper weighting the
// ripple's crests unevenly, by about the inverse of its cycles (1 %), and the fits taking out
// a little of it (the check's paraboloid, the feed's best place): 1.5 % in all.
void RadioCommandTest::measuredRipple_data()
{
    QTest::addColumn<double>("rms");  // mm, at 29.98 mm
    QTest::addColumn<double>("period");  // mm
    QTest::newRow("0.72 mm, period 50 mm") << 0.72 << 50.0;
    QTest::newRow("0.72 mm, period 25 mm") << 0.72 << 25.0;
    QTest::newRow("1.2 mm, period 50 mm") << 1.2 << 50.0;
}

void RadioCommandTest::measuredRipple()
{
    QFETCH(double, rms);
    QFETCH(double, period);
    // 1000 mm across, f 400 mm: 156.25 mm deep.
    const double R = 500, f = 400;
    QString points;
    for (int i = 0; i <= 4000; ++i) {
        const double r = R * i / 4000;
        // The factor sqrt 2 turns the rms into the sine's amplitude: 0.72 mm becomes 1.018 mm. The
        // last factor is 1 / cos^2 of half the angle at the focus, and at the rim it is 1 + 250000
        // / 640000 = 1.39. Points lie 0.125 mm apart, so even the 25 mm period has 200 of them in
        // a cycle.
        const double dz = rms * std::sqrt(2.0) * std::sin(2 * kPI * r / period) * (1 + r * r / (4 * f * f));
        points += QString("%1 %2\n").arg(r, 0, 'g', 17).arg(r * r / (4 * f) + dz, 0, 'g', 17);
    }
    QTemporaryDir dir;
    const auto rows = radioRows({"--unit", "mm", "--frequency", "10000", "--measured",
                                 writePoints(dir, points), "radio", "1000", "156.25"});
    const double lambda = value(rows, "wavelength_mm");
    QVERIFY(std::fabs(lambda - kC / 1e7) < 1e-9);
    // For 0.72 mm, sigma = 4 pi x 0.72 / 29.979 = 0.302 rad and the formula gives 4.343 x 0.0911 =
    // 0.396 dB. The correction sigma^2 / 8 adds 1.1 %, so a loss of about 0.400 dB is expected;
    // for 1.2 mm it adds 3.2 %.
    const double sigma = 4 * kPI * rms / lambda, ruze = 10 / std::log(10.0) * sigma * sigma;
    const double loss = value(rows, "gain_smooth_dbi") - value(rows, "gain_dbi");
    QVERIFY2(std::fabs(loss / ruze - 1 - sigma * sigma / 8) < 0.015,
             qPrintable(QString("loss %1 dB, Ruze %2 dB").arg(loss, 0, 'g', 6).arg(ruze, 0, 'g', 6)));
    // The fitted error may differ a little from the one put in. The loss goes with its square, so
    // a shift of 1 % here shows as about 2 % in Ruze's row.
    QVERIFY2(std::fabs(value(rows, "surface_rms_mm") / rms - 1) < 0.02,
             qPrintable(QString::number(value(rows, "surface_rms_mm"))));
    // Ruze's row is the formula on that fitted rms; the feed stays near the focus.
    QVERIFY(std::fabs(value(rows, "ruze_loss_db") / ruze - 1) < 0.03);
    // A tenth of the wavelength is 3 mm, so the ripple may not pull the feed's best place outside
    // 397 to 403 mm.
    QVERIFY(std::fabs(value(rows, "best_feed_at_mm") - f) < lambda / 10);
}

void RadioCommandTest::measuredRefused_data()
{
    QTest::addColumn<QString>("points");  // "missing": no file
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<QString>("message");
    // A good profile for the rows whose fault is in the options, so that the points themselves
    // give no reason to refuse.
    const QString profile = smoothProfile();
    QTest::newRow("no file") << "missing" << QStringList()
                             << "--measured must be a points file that can be read, not \"missing.txt\"";
    QTest::newRow("empty") << "" << QStringList() << "dish.txt: no points";
    QTest::newRow("one point") << "0 0\n" << QStringList() << "dish.txt";
    QTest::newRow("NaN") << "0 0\n1 nan\n2 1\n" << QStringList() << "line 2";
    QTest::newRow("binary") << QString::fromLatin1("\x01\x02\x03junk\n") << QStringList()
                            << "line 1: binary data";
    QTest::newRow("with a surface") << profile << QStringList({"--surface", "rings"})
                                    << "--surface is for the design; --measured traces the points";
    QTest::newRow("search") << profile << QStringList({"--segments-for-loss", "1"})
                            << "--segments-for-loss searches the design's pieces, not --measured";
    QTest::newRow("points table") << profile << QStringList({"--points"})
                                  << "--points is for the check command";
    // The marker "none" leaves --measured out altogether, as opposed to "missing", which names a
    // file that does not exist.
    QTest::newRow("terms of nothing")
        << "none" << QStringList({"--terms", "6"}) << "--terms is for --measured";
    QTest::newRow("terms past 66") << profile << QStringList({"--terms", "67"}) << "--terms must be";
}

// Exit 2 with one line naming the fault, for radio and pattern alike, and nothing written.
void RadioCommandTest::measuredRefused()
{
    QFETCH(QString, points);
    QFETCH(QStringList, extra);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QStringList args = {"--frequency", "10368"};
    if (points == "missing")
        args << "--measured"
             << "missing.txt";
    else if (points != "none")
        args << "--measured" << writePoints(dir, points);
    for (const QString command : {"radio", "pattern"}) {
        // The pattern command refuses a search option for a reason of its own, as refused_data()
        // shows for --petals-for-loss, so the message expected here would not fit.
        if (command == "pattern" && extra.contains("--segments-for-loss")) continue;
        // Named after the command, so a file left by the first run could not be mistaken for one
        // from the second.
        const QString out = dir.filePath(command + ".csv");
        const Run r =
            tool(args + extra + QStringList {"--format", "csv", "--output", out, command, "36", "9"});
        QCOMPARE(r.code, 2);
        QVERIFY(r.out.empty());
        // A refusal has to come before the output file is created, or an empty file would be left
        // behind, or an older result overwritten.
        QVERIFY(!QFile::exists(out));
        const QString err = QString::fromStdString(r.err);
        QVERIFY2(err.startsWith("orvanta-build: ") && err.count('\n') == 1, qPrintable(err));
        QVERIFY2(err.contains(message), qPrintable(err));
    }
}

// Standard input cannot be read again by the drawing's own program: refused before it is read.
void RadioCommandTest::measuredPictureFromStandardInput()
{
#ifndef ORVANTA_FLUX_PICTURES
    QSKIP("built without the window's libraries");
#else
    QTemporaryDir dir;
    const QString file = dir.filePath("pattern.png");
    const test::ToolResult r =
        test::runTool(ORVANTA_BUILD_PATH, {"--format", "png", "--output", file, "--measured", "-",
                                           "--frequency", "10368", "pattern", "36", "9"});
    QCOMPARE(r.exitCode, 2);
    QVERIFY(r.out.isEmpty());
    QVERIFY(!QFile::exists(file));
    QVERIFY2(r.err.contains("give the points file's name, not - for standard input"), r.err.constData());
#endif
}

// Makes a main() without a Qt application object, so code run in this process by these tests
// cannot count on one. The moc file is included after it because the test class is declared in
// this source file, not in a header.
QTEST_APPLESS_MAIN(RadioCommandTest)
#include "radio.moc"
