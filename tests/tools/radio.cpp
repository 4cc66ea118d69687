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
constexpr double kC = 299792458;

struct Run {
    int code;
    std::string out, err;
};

Run tool(const QStringList& args)
{
    std::vector<std::string> a;
    for (const QString& s : args) a.push_back(s.toStdString());
    std::ostringstream out, err;
    const int code = tools::RunBuildTool(a, ".", out, err);
    return {code, out.str(), err.str()};
}

std::vector<QStringList> csvLines(const std::string& text)
{
    std::vector<QStringList> lines;
    for (const QString& line : QString::fromStdString(text).split("\r\n", Qt::SkipEmptyParts))
        lines.push_back(line.split(','));
    return lines;
}

double value(const std::vector<QStringList>& rows, const QString& key)
{
    for (const QStringList& r : rows)
        if (r.size() == 3 && r[0] == key) return r[1].isEmpty() ? std::nan("") : r[1].toDouble();
    return std::nan("");
}

std::vector<QStringList> radioRows(const QStringList& args)
{
    const Run r = tool(QStringList {"--format", "csv"} + args);
    if (r.code != 0) qWarning("%s", r.err.c_str());
    return csvLines(r.out);
}

double surfaceLossDb(const std::vector<QStringList>& rows)
{
    return -10 * std::log10(value(rows, "efficiency_surface"));
}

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
    QStringList keys;
    for (const QString& k : kKeys)
        keys << (k == "wavelength" || k == "surface_rms" || k == "best_feed_at" ? k + "_" + unit : k);
    return keys;
}

}  // namespace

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
    const Run csv = tool(QStringList {"--format", "csv"} + args);
    QCOMPARE(csv.code, 0);
    QVERIFY(csv.err.empty());
    const auto rows = csvLines(csv.out);
    QStringList keys;
    for (const QStringList& r : rows) {
        QCOMPARE(r.size(), 3);
        keys << r[0];
    }
    QCOMPARE(keys, QStringList {"quantity"} + keysIn(unit));

    const double metres = unit == "in" ? 0.0254 : unit == "mm" ? 0.001 : 1;
    const double f = diameter * diameter / (16 * depth), lambda = kC / (mhz * 1e6) / metres;
    QCOMPARE(value(rows, "wavelength_" + unit), lambda);
    QVERIFY(qFuzzyCompare(value(rows, "f_over_d"), f / diameter));
    QVERIFY(std::abs(value(rows, "edge_angle_deg") - 2 * std::atan(diameter / (4 * f)) * 180 / kPI) < 1e-9);
    QVERIFY(std::abs(value(rows, "gain_ideal_dbi") - 20 * std::log10(kPI * diameter / lambda)) < 1e-9);
    QVERIFY(std::abs(value(rows, "edge_illumination_db") + 10) < 1e-9);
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
    QCOMPARE(jrows.size(), rows.size() - 1);
    for (int i = 0; i < jrows.size(); ++i) {
        const QJsonObject o = jrows[i].toObject();
        QCOMPARE(o["quantity"].toString(), keys[i + 1]);
        const double v = value(rows, keys[i + 1]);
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
        QVERIFY(std::abs(value(inches, "surface_rms_in") * 25.4 - value(rows, "surface_rms_mm")) < 1e-9);
    }
}

void RadioCommandTest::settingsRecorded_data()
{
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
    if (args.contains("pattern")) args = QStringList {"--span", "10"} + args;
    const Run r = tool(QStringList {"--format", "json"} + args);
    QCOMPARE(r.code, 0);
    const QJsonObject settings =
        QJsonDocument::fromJson(QByteArray::fromStdString(r.out))["settings"].toObject();
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        QVERIFY2(settings.contains(it.key()), qPrintable(it.key()));
        QCOMPARE(settings[it.key()].toVariant().toString(), it.value().toString());
    }
    for (const QString& key : absent) QVERIFY2(!settings.contains(key), qPrintable(key));
}

void RadioCommandTest::refused_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    const QStringList dish = {"36", "9"};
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
    QTest::newRow("edge above the space loss")
        << QStringList {"--frequency", "1000", "--edge-illumination", "-1", "radio", "36", "4"}
        << "the space loss alone";
    QTest::newRow("negative q") << QStringList {"--frequency", "1000", "--feed-q", "-1", "radio"} + dish
                                << "--feed-q must be";
    QTest::newRow("blockage of the whole dish")
        << QStringList {"--frequency", "1000", "--blockage", "36", "radio"} + dish << "the blockage must be";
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
    QVERIFY2(err.startsWith("orvanta-build: ") && err.count('\n') == 1, qPrintable(err));
    QVERIFY2(err.contains(message), qPrintable(err));
}

void RadioCommandTest::searches_data()
{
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
    const QStringList base = {"--unit", "m",        "--surface", surface,      "--frequency",
                              mhz,      "--petals", "24",        "--segments", "32"};
    const auto found = radioRows(
        base + QStringList {"--" + option + "-for-loss", QString::number(limit), "radio", "1.5", "0.25"});
    QCOMPARE(found.size(), std::size_t(3));
    QCOMPARE(found[1][0], option);
    const int count = found[1][1].toInt();
    const double loss = value(found, "surface_loss_db");
    QVERIFY(loss <= limit);
    const auto lossWith = [&](int n) {
        return surfaceLossDb(
            radioRows(base + QStringList {"--" + option, QString::number(n), "radio", "1.5", "0.25"}));
    };
    QVERIFY(std::abs(lossWith(count) - loss) < 1e-9);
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
    const double a = span.isEmpty() ? 90 : span.toDouble();
    QVERIFY(lines.size() % 2 == 0);  // the header and an odd count of angles
    QCOMPARE(lines[1][0].toDouble(), -a);
    QCOMPARE(lines.back()[0].toDouble(), a);
    const std::size_t mid = lines.size() / 2;
    QCOMPARE(lines[mid][0].toDouble(), 0.0);
    const double step = lines[2][0].toDouble() - lines[1][0].toDouble();
    QVERIFY(step > 0 && step <= 0.1 + 1e-12);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        QCOMPARE(lines[i].size(), 3);
        QVERIFY(std::abs(lines[i][0].toDouble() - (-a + (i - 1) * step)) < 1e-9);
        if (surface == "rings") QCOMPARE(lines[i][1], lines[i][2]);
    }
    const auto radio = radioRows({"--surface", surface, "--frequency", "10368", "radio", "36", "9"});
    QVERIFY(std::abs(lines[mid][1].toDouble() - value(radio, "gain_dbi")) < 1e-3);
}

void RadioCommandTest::pictures_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("surface");
    QTest::newRow("png, rings") << "png"
                                << "rings";
    QTest::newRow("svg, petals") << "svg"
                                 << "petals";
    QTest::newRow("svg, rings") << "svg"
                                << "rings";
}

// The pictures are what they say: a PNG of 640 x 420, an SVG with the built and smooth
// curves, the seam's for petals only, and the half-power mark.
void RadioCommandTest::pictures()
{
#ifndef ORVANTA_FLUX_PICTURES
    QSKIP("built without the window's libraries");
#else
    QFETCH(QString, format);
    QFETCH(QString, surface);
    QTemporaryDir dir;
    const QString file = dir.filePath("pattern." + format);
    const test::ToolResult r =
        test::runTool(ORVANTA_BUILD_PATH, {"--format", format, "--output", file, "--surface", surface,
                                           "--span", "20", "--frequency", "10368", "pattern", "36", "9"});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.err.isEmpty(), r.err.constData());
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    if (format == "png") {
        QVERIFY(bytes.startsWith("\x89PNG\r\n\x1a\n"));
        const auto be32 = [&](int at) {
            return (quint32(quint8(bytes[at])) << 24) | (quint32(quint8(bytes[at + 1])) << 16)
                   | (quint32(quint8(bytes[at + 2])) << 8) | quint32(quint8(bytes[at + 3]));
        };
        QCOMPARE(bytes.mid(12, 4), QByteArray("IHDR"));
        QCOMPARE(be32(16), 640u);
        QCOMPARE(be32(20), 420u);
        return;
    }
    QXmlStreamReader xml(bytes);
    QStringList ids;
    int points = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        const QString id = xml.attributes().value("id").toString();
        if (!id.isEmpty()) ids << id;
        if (id == "built") points = xml.attributes().value("points").toString().split(' ').size();
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QVERIFY(ids.contains("built") && ids.contains("smooth") && ids.contains("hpbw")
            && ids.contains("sidelobe"));
    QCOMPARE(ids.contains("seam"), surface == "petals");
    QVERIFY2(points > 200, qPrintable(QString::number(points)));
#endif
}

QTEST_APPLESS_MAIN(RadioCommandTest)
#include "radio.moc"
