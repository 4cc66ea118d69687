/*
 * Runs the traced commands as a user would type them and checks the numbers, units, files and
 * refusals that come back. A Request describes one command, run turns it into an argument list,
 * and csvLines and value pick figures out of the CSV. Tracing is a sampling, so exact comparisons
 * need runs of equal ray count and seed, while sampled figures get a few standard errors of room.
 * Many tests set one output against another, such as the flux map against the power rows or inches
 * against millimetres.
 */
#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <sstream>

#include "BuildRun.h"
#include "ToolProcess.h"
#include "analysis/TraceOptions.h"
#include "tables/BuildTables.h"
#include "tools/orvanta-build/BuildTool.h"

using namespace orvanta;
using test::csvLines;
using test::Run;
using test::value;
namespace {

// A traced command as typed: the dish, its options by key, the format.
struct Request {
    std::string command;
    tables::BuildSettings settings;  // the dimensions and the unit
    // Keys go without their leading dashes. Setting a key again replaces its value, so a test can
    // change one option and run the same request once more.
    std::map<std::string, std::string> options;
    std::string format = "csv";
    std::string output;  // empty: standard output

    void set(const std::string& key, const std::string& value) { options[key] = value; }
};

Run tool(const std::vector<std::string>& args)
{
    return test::buildTool(args);
}

// Options come first, and the command with its two dimensions last. The dimensions and unit are
// taken from the settings, so a test can give the same settings to ComputeProperties and be sure
// of the same dish.
Run run(const Request& q)
{
    std::vector<std::string> args = {"--unit", std::string(tables::UnitKey(q.settings.unit)), "--format",
                                     q.format};
    for (const auto& [key, value] : q.options) args.insert(args.end(), {"--" + key, value});
    if (!q.output.empty()) args.insert(args.end(), {"--output", q.output});
    args.insert(args.end(),
                {q.command, tables::PlainNumber(q.settings.diameter), tables::PlainNumber(q.settings.depth)});
    return tool(args);
}

// Ray count and seed are fixed so that equal requests give equal output. A test that needs finer
// statistics or less time sets rays again. What is not set here stays at the tool's defaults.
Request request(const std::string& command, double D, double d,
                tables::LengthUnit unit = tables::LengthUnit::Inch)
{
    Request q;
    q.command = command;
    q.settings.diameter = D;
    q.settings.depth = d;
    q.settings.unit = unit;
    q.set("rays", "200000");
    q.set("seed", "3");
    return q;
}

}  // namespace

// QtTest runs the private slots as tests, a slot once for each row of the _data slot that shares
// its name. The class has no fields, so each test builds its own requests and can be run alone.
class PerformanceTest : public QObject {
    Q_OBJECT

private slots:
    void rowsAndUnits_data();
    void rowsAndUnits();
    void lightAccounted_data();
    void lightAccounted();
    void receiverAtBest();
    void exponents_data();
    void exponents();
    void textForPeople();
    void powerIsTheApertureLessTheShadow();
    void sameDishInAnotherUnit();
    void fluxMapHoldsThePower();
    void potFluxMapsHoldTheFacesPower();
    void segmentsFor();
    void refused_data();
    void refused();
    void writesTheOutputFile();
    void publishedCaseFromTheCommandLine();
    void commandLineRefusals_data();
    void commandLineRefusals();
    void fluxPictures_data();
    void fluxPictures();
    void jsonRecordsEveryTraceSetting_data();
    void jsonRecordsEveryTraceSetting();
    void everyTraceOptionThroughTheTable();
    void measured_data();
    void measured();
};

// Exactly the quantities asked for, each with its unit, in the build's length unit; a pot
// adds the split of its power.
void PerformanceTest::rowsAndUnits_data()
{
    QTest::addColumn<QString>("receiver");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QStringList>("units");
    // The first entry here and in headUnits is the CSV's header line, which csvLines keeps. The
    // lists are compared whole, so a row that moves fails the test just as a missing one does.
    const QStringList head = {"quantity", "intercept", "intercept_error", "lost",
                              "escaped",  "shading",   "receiver_power_w"};
    const QStringList tail = {"d90",
                              "d100",
                              "best_receiver_at",
                              "intercept_at_best",
                              "flux_peak_kw_m2",
                              "flux_peak_suns",
                              "flux_peak_cell",
                              "flux_mean_kw_m2",
                              "flux_mean_suns",
                              "rms_slope_error_mrad",
                              "max_sag"};
    const QStringList headUnits = {"unit", "", "", "", "", "", "W"};
    const QStringList tailUnits = {"in", "in",     "in",   "",     "kW/m^2", "suns",
                                   "in", "kW/m^2", "suns", "mrad", "in"};
    QTest::newRow("disc") << "disc" << head + tail << headUnits + tailUnits;
    // The three power rows of a pot stand between the receiver power and d90. Their units are put
    // in at the same place, which keeps the two lists in step.
    QTest::newRow("pot") << "pot"
                         << head + QStringList {"power_bottom_w", "power_side_w", "power_lid_w"} + tail
                         << headUnits + QStringList {"W", "W", "W"} + tailUnits;
}

// The checks rest on the 36 by 9 in dish at its defaults. Its radius of 18 in is split into 8
// pieces, so a chord spans 2.25 in and the sag is 5.0625 / 144 = 0.03516 in. QCOMPARE on doubles
// allows a tiny relative difference, which covers the rounding in such formulas.
void PerformanceTest::rowsAndUnits()
{
    QFETCH(QString, receiver);
    QFETCH(QStringList, keys);
    QFETCH(QStringList, units);
    Request q = request("performance", 36, 9);
    q.set("receiver", receiver.toStdString());
    const Run r = run(q);
    QCOMPARE(r.code, 0);
    QVERIFY(r.err.empty());
    const auto rows = csvLines(r.out);
    QStringList gotKeys, gotUnits;
    // Each line is quantity, value, unit. The loop collects the outer two, and the value column is
    // left to the checks further down.
    for (const QStringList& row : rows) {
        QCOMPARE(row.size(), 3);
        gotKeys << row[0];
        gotUnits << row[2];
    }
    QCOMPARE(gotKeys, keys);
    QCOMPARE(gotUnits, units);
    // Suns are kW/m^2 over the 1 kW/m^2 default irradiance.
    QCOMPARE(value(rows, "flux_peak_suns"), value(rows, "flux_peak_kw_m2"));
    // The rings' sag: a chord of 2.25 in over a parabola of f = 9 in, dr^2 / (16 f).
    QCOMPARE(value(rows, "max_sag"), 2.25 * 2.25 / (16 * 9));
    // The peak is the mean over one cell of the 101-cell map over the 6 in receiver.
    QCOMPARE(value(rows, "flux_peak_cell"), 6.0 / 101);
    if (receiver == "disc") {
        // The default rings dish of 8 pieces on the default 6 in disc: about 70 %.
        const double intercept = value(rows, "intercept");
        // With 200000 rays, one standard error near 0.7 is sqrt(0.7 * 0.3 / 200000), about 0.001,
        // so sampling alone will not push the result out of this window.
        QVERIFY2(intercept > 0.65 && intercept < 0.75, qPrintable(QString::number(intercept)));
    }
}

// Every reflected ray ends on the receiver, on the dish again, or out of the bowl: the three
// shares add up to 1 on every surface and receiver, and a pot's parts add up to its power.
void PerformanceTest::lightAccounted_data()
{
    QTest::addColumn<QString>("surface");
    QTest::addColumn<QString>("receiver");
    QTest::addColumn<QString>("depth");
    // Four surfaces, four receivers and two depths give 32 rows. With a diameter of 40, depth 9
    // puts the focus at 1600 / 144 = 11.1, above the rim, and depth 25 puts it at 1600 / 400 = 4,
    // deep in the bowl.
    for (const char* surface : {"smooth", "rings", "petals", "facets"})
        for (const char* receiver : {"disc", "square", "ball", "pot"})
            for (const char* depth : {"9", "25"})
                QTest::addRow("%s %s d=%s", surface, receiver, depth) << surface << receiver << depth;
}

void PerformanceTest::lightAccounted()
{
    QFETCH(QString, surface);
    QFETCH(QString, receiver);
    QFETCH(QString, depth);
    // The arguments are written out without a Request, so no seed is given and the tool's default
    // applies.
    const Run r =
        tool({"--surface", surface.toStdString(), "--receiver", receiver.toStdString(), "--rays", "20000",
              "--receiver-size", "3", "--format", "csv", "performance", "40", depth.toStdString()});
    QCOMPARE(r.code, 0);
    const auto rows = csvLines(r.out);
    const double intercept = value(rows, "intercept"), lost = value(rows, "lost"),
                 escaped = value(rows, "escaped");
    QVERIFY(intercept >= 0 && lost >= 0 && escaped >= 0);
    // The balance holds in each run and not just on average, so the tolerance covers rounding only
    // and need not change with the ray count.
    QVERIFY2(std::fabs(intercept + lost + escaped - 1) < 1e-12,
             qPrintable(QString("%1 + %2 + %3").arg(intercept).arg(lost).arg(escaped)));
    if (receiver == "pot") {
        const double parts =
            value(rows, "power_bottom_w") + value(rows, "power_side_w") + value(rows, "power_lid_w");
        // The tolerance is relative to the power, and <= lets a pot that receives nothing pass,
        // where both sides are 0.
        QVERIFY(std::fabs(parts - value(rows, "receiver_power_w")) <= 1e-9 * value(rows, "receiver_power_w"));
    }
    // A deep dish (rim 136 degrees) sends light that misses a flat receiver back onto itself.
    if (depth == "25" && (receiver == "disc" || receiver == "square"))
        QVERIFY2(lost > 0, "no light lost on the deep dish");
}

// --receiver-at best traces at the height the best row names, and a receiver placed there by
// hand gets the same intercept.
void PerformanceTest::receiverAtBest()
{
    Request q = request("performance", 36, 9);
    q.set("surface", "petals");
    q.set("rays", "50000");
    const auto rows = csvLines(run(q).out);
    const double at = value(rows, "best_receiver_at"), best = value(rows, "intercept_at_best");
    // Petals focus below the design focus: 12 petals catch more on the 6 in disc lower down.
    QVERIFY2(at < 9 && best > value(rows, "intercept"), qPrintable(QString("%1 %2").arg(at).arg(best)));

    q.set("receiver-at", "best");
    // Only the height changes between the two runs, with rays and seed the same, so the intercepts
    // must agree as numbers and not merely within the sampling error.
    const auto moved = csvLines(run(q).out);
    QCOMPARE(value(moved, "intercept"), best);
    QCOMPARE(value(moved, "best_receiver_at"), at);
    q.format = "json";
    const QJsonObject settings =
        QJsonDocument::fromJson(QByteArray::fromStdString(run(q).out)).object().value("settings").toObject();
    // The settings hold the height that was found, as a number, and not the word "best".
    QCOMPARE(settings.value("receiver_at_in").toDouble(), at);

    q.format = "csv";
    // 17 significant digits bring a double back unchanged. With fewer, the disc could stand at a
    // slightly different height, and a ray close to its edge could change sides.
    q.set("receiver-at", QString::number(at, 'g', 17).toStdString());
    QCOMPARE(value(csvLines(run(q).out), "intercept"), best);
}

// A number may carry an exponent wherever a decimal is taken; what is not a number is named.
void PerformanceTest::exponents_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("same");  // the same request written plainly; empty: refused
    QTest::addColumn<QString>("message");
    QTest::newRow("tiny receiver") << QStringList {"--receiver-size", "1e-9"}
                                   << QStringList {"--receiver-size", "0.000000001"} << QString();
    QTest::newRow("capital, signed") << QStringList {"--receiver-size", "4.5E+0"}
                                     << QStringList {"--receiver-size", "4.5"} << QString();
    QTest::newRow("slope error") << QStringList {"--slope-error", "25e-1"}
                                 << QStringList {"--slope-error", "2.5"} << QString();
    QTest::newRow("build option") << QStringList {"--reflectance", "9e-1"}
                                  << QStringList {"--reflectance", "0.9"} << QString();
    // The text is refused as a whole; reading the 1 and dropping the e would let a typing mistake
    // through.
    QTest::newRow("no exponent digits")
        << QStringList {"--receiver-size", "1e"} << QStringList()
        << "orvanta-build: --receiver-size must be a number above 0 up to 1000000, not \"1e\"\n";
    QTest::newRow("no mantissa")
        << QStringList {"--receiver-size", "e5"} << QStringList()
        << "orvanta-build: --receiver-size must be a number above 0 up to 1000000, not \"e5\"\n";
    // 1e400 is well formed but larger than a double can hold, about 1.8e308. It gets the same
    // message as 2e6, which a double holds easily but the option's range does not.
    QTest::newRow("past the doubles")
        << QStringList {"--receiver-size", "1e400"} << QStringList()
        << "orvanta-build: --receiver-size must be a number above 0 up to 1000000, not \"1e400\"\n";
    QTest::newRow("past the range")
        << QStringList {"--receiver-size", "2e6"} << QStringList()
        << "orvanta-build: --receiver-size must be a number above 0 up to 1000000, not \"2e6\"\n";
}

void PerformanceTest::exponents()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, same);
    QFETCH(QString, message);
    // 2000 rays are enough, because the two outputs are compared byte for byte and not judged for
    // accuracy. The comparison also needs the default seed to be the same in each run.
    const auto runWith = [](const QStringList& options) {
        std::vector<std::string> a = {"--rays", "2000", "--format", "csv"};
        for (const QString& o : options) a.push_back(o.toStdString());
        a.insert(a.end(), {"performance", "36", "9"});
        return tool(a);
    };
    const Run r = runWith(args);
    if (same.isEmpty()) {
        QCOMPARE(r.code, 2);
        QCOMPARE(QString::fromStdString(r.err), message);
        return;
    }
    QCOMPARE(r.code, 0);
    QCOMPARE(r.out, runWith(same).out);
}

// The text table shows each number of the CSV rounded as people read it: the shares and
// the sag to 5 decimals, the rest to 3, the units beside them.
void PerformanceTest::textForPeople()
{
    Request q = request("performance", 36, 9);
    // Both formats come from the same request, so the text must show these very numbers rounded,
    // and not those of another sampling.
    const auto rows = csvLines(run(q).out);
    q.format = "text";
    const Run text = run(q);
    QCOMPARE(text.code, 0);
    const QStringList lines = QString::fromStdString(text.out).split('\n');
    QVERIFY2(
        lines[0].startsWith("Performance: diameter 36 in, depth 9 in, rings, 16 segments, disc receiver, "
                            "200000 rays"),
        qPrintable(lines[0]));
    const struct {
        const char* label;
        const char* key;
        int decimals;
        const char* unit;
    } shown[] = {{"Intercept", "intercept", 5, ""},
                 {"Receiver power", "receiver_power_w", 3, "W"},
                 {"Receiver catching 90 %", "d90", 3, "in"},
                 {"Peak flux", "flux_peak_kw_m2", 3, "kW/m^2"},
                 {"Largest sag", "max_sag", 5, "in"}};
    for (const auto& s : shown) {
        const QString expected = QString::number(value(rows, s.key), 'f', s.decimals);
        const auto line =
            std::find_if(lines.begin(), lines.end(), [&](const QString& l) { return l.startsWith(s.label); });
        // The label is cut off before splitting because it can have spaces of its own, as in
        // "Receiver catching 90 %". What is left gives the number and then the unit. The intercept
        // has no unit, so there is no second word and value(1) returns an empty string.
        QVERIFY2(line != lines.end(), s.label);
        const QStringList words =
            line->mid(static_cast<int>(std::strlen(s.label))).split(' ', Qt::SkipEmptyParts);
        QCOMPARE(words.value(0), expected);
        QCOMPARE(words.value(1), QString(s.unit));
    }
}

// A disc far above a smooth dish that catches all the light shades its own area of the
// aperture: the power is the properties table's less that share.
void PerformanceTest::powerIsTheApertureLessTheShadow()
{
    // The focus of this shallow dish lies at 1600 / 32 = 50 in, far above the rim, which is only 2
    // in up.
    Request q = request("performance", 40, 2);
    q.set("surface", "smooth");
    q.set("receiver-size", "8");
    q.set("rays", "1000000");
    const Run r = run(q);
    QCOMPARE(r.code, 0);
    const auto rows = csvLines(r.out);
    QCOMPARE(value(rows, "intercept"), 1.0);
    // The disc covers 64 / 1600 = 0.04 of the aperture. One standard error of that share at a
    // million rays is sqrt(0.04 * 0.96 / 1e6), about 0.0002, so four of them allow 0.0008.
    const double share = (8.0 * 8) / (40.0 * 40);
    QVERIFY2(std::fabs(value(rows, "shading") - share) < 4 * std::sqrt(share * (1 - share) / 1e6),
             qPrintable(QString::number(value(rows, "shading"))));
    // The table's power has no shadow taken off. The ratio is therefore compared with the run's
    // own sampled shading and not with 0.04, which leaves nothing but rounding to allow for.
    const double full = tables::ComputeProperties(q.settings).powerW;
    QVERIFY(std::fabs(value(rows, "receiver_power_w") / full - (1 - value(rows, "shading"))) < 1e-9);
    // The spot is the table's ideal flat spot.
    const double spot = *tables::ComputeProperties(q.settings).spotFlat;
    // Traced rays may come close to the edge of the ideal spot but not pass it. The upper limit is
    // therefore tight, while the lower one leaves 2 % for an edge that no ray happened to reach.
    QVERIFY(value(rows, "d100") <= spot * (1 + 1e-9));
    QVERIFY(value(rows, "d100") > 0.98 * spot);
}

// The same dish in millimetres traces the same rays: the lengths scale, the rest stays.
void PerformanceTest::sameDishInAnotherUnit()
{
    const auto inches = csvLines(run(request("performance", 36, 9)).out);
    // 36 in is 914.4 mm and 9 in is 228.6 mm. The seed is the same, and the receiver, left at its
    // default of a sixth of the diameter, grows with the dish, so d90 changes by exactly the
    // factor 25.4.
    const auto mm = csvLines(run(request("performance", 914.4, 228.6, tables::LengthUnit::Millimetre)).out);
    QCOMPARE(value(inches, "intercept"), value(mm, "intercept"));
    QVERIFY(std::fabs(value(mm, "d90") / value(inches, "d90") - 25.4) < 1e-6);
    QVERIFY(std::fabs(value(mm, "receiver_power_w") / value(inches, "receiver_power_w") - 1) < 1e-9);
    // A slope error is an angle, so it keeps its value when the lengths are scaled.
    QCOMPARE(value(mm, "rms_slope_error_mrad"), value(inches, "rms_slope_error_mrad"));
}

// The map's cells over the receiver size, centred on the axis; everything that lands on a
// disc that catches the whole spot is in the map, so it sums to the receiver's power.
void PerformanceTest::fluxMapHoldsThePower()
{
    Request q = request("flux", 1000, 100, tables::LengthUnit::Millimetre);
    q.set("surface", "smooth");
    q.set("receiver-size", "40");
    q.set("grid", "21");
    const Run map = run(q);
    QCOMPARE(map.code, 0);
    const auto lines = csvLines(map.out);
    QCOMPARE(lines.size(), std::size_t(1 + 21 * 21));
    QCOMPARE(lines[0], QStringList({"x", "y", "flux"}));
    // The map spans -20 to 20 mm in 21 cells of 40 / 21 = 1.905 mm. The first centre lies half a
    // cell inside the edge, at -19.048.
    QCOMPARE(lines[1][0].toDouble(), -20 + 20.0 / 21);  // the first cell's centre, x and y
    QCOMPARE(lines[1][1].toDouble(), -20 + 20.0 / 21);
    QCOMPARE(lines[2][1].toDouble(), lines[1][1].toDouble());  // x runs first
    double sum = 0;
    const double cell = 0.040 / 21;  // m
    // kW/m^2 times 1000 is W/m^2, and times the cell's area in m^2 it is the cell's power in W.
    // For this the cell is worked out in metres, although x and y are in millimetres. Index 0 is
    // the header and is left out.
    for (std::size_t i = 1; i < lines.size(); ++i) sum += lines[i][2].toDouble() * 1000 * cell * cell;
    // The same request under the other command keeps the ray count and seed, which is what lets
    // the map and the rows agree to 1e-9.
    q.command = "performance";
    const auto rows = csvLines(run(q).out);
    QCOMPARE(value(rows, "intercept"), 1.0);
    QVERIFY2(std::fabs(sum / value(rows, "receiver_power_w") - 1) < 1e-9,
             qPrintable(QString("%1 %2").arg(sum).arg(value(rows, "receiver_power_w"))));
}

// A pot's map is its faces' cells, each at its centre on the pot: the bottom's and lid's on
// a grid over the pot's width, the side wall's all round at the pot's radius. Each face's
// cells hold the power the performance rows give that face (this dish's rim angle of 135
// degrees lights the lid too).
void PerformanceTest::potFluxMapsHoldTheFacesPower()
{
    // The focal length is 1000^2 / (16 * 600) = 104.2 mm against a depth of 600, so the focus lies
    // inside the bowl and light from near the rim comes down on the pot.
    Request q = request("flux", 1000, 600, tables::LengthUnit::Millimetre);
    q.set("surface", "smooth");
    q.set("receiver", "pot");
    q.set("receiver-size", "160");
    q.set("pot-height", "120");
    // The pot is centred on this height. Being 120 tall it reaches from 40 to 160, the z limits
    // checked below, and its radius is half the receiver size, 80.
    q.set("receiver-at", "100");
    q.set("grid", "15");
    const Run map = run(q);
    QCOMPARE(map.code, 0);
    const auto lines = csvLines(map.out);
    QCOMPARE(lines[0], QStringList({"face", "x", "y", "z", "flux"}));
    std::map<QString, double> sum;  // kW/m^2 over the face's cells
    std::map<QString, int> cells;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const QStringList& l = lines[i];
        const double x = l[1].toDouble(), y = l[2].toDouble(), z = l[3].toDouble();
        // Centres of wall cells lie strictly between bottom and lid but exactly on the radius,
        // whereas those of the flat faces lie exactly at the height of their face.
        if (l[0] == "side") {
            QVERIFY(std::fabs(std::hypot(x, y) - 80) < 1e-9);
            QVERIFY(z > 40 && z < 160);
        } else {
            QVERIFY2(l[0] == "bottom" || l[0] == "lid", qPrintable(l[0]));
            QVERIFY(std::fabs(x) < 80 && std::fabs(y) < 80);
            QCOMPARE(z, l[0] == "bottom" ? 40.0 : 160.0);
        }
        sum[l[0]] += l[4].toDouble() * 1000;
        ++cells[l[0]];
    }
    // The faces are round but their grids are square. All 225 cells are listed, including corner
    // cells whose centres, at up to 74.7 in both x and y, lie beyond the radius of 80.
    QCOMPARE(cells["bottom"], 15 * 15);
    QCOMPARE(cells["lid"], 15 * 15);
    const double flatCell = std::pow(0.160 / 15, 2);  // m^2
    // The wall measures pi * 0.16 * 0.12 = 0.0603 m^2 and its cells are equal in area, so each has
    // that divided by their number. The number is counted from the map, so this test does not fix
    // how the wall is divided.
    const double wallCell = 3.14159265358979323846 * 0.160 * 0.120 / cells["side"];
    q.command = "performance";
    const auto rows = csvLines(run(q).out);
    const std::pair<const char*, double> faces[] = {{"power_bottom_w", sum["bottom"] * flatCell},
                                                    {"power_side_w", sum["side"] * wallCell},
                                                    {"power_lid_w", sum["lid"] * flatCell}};
    // Asking for a power above 0 guards the division and also makes sure that each of the three
    // faces is lit; a dark face would prove nothing about its cells.
    for (const auto& [key, mapped] : faces) {
        const double power = value(rows, key);
        QVERIFY2(power > 0 && std::fabs(mapped / power - 1) < 1e-9,
                 qPrintable(QString("%1: %2 in the map, %3 in the rows").arg(key).arg(mapped).arg(power)));
    }
}

// The count found reaches the share; the even count below does not.
void PerformanceTest::segmentsFor()
{
    Request q = request("performance", 36, 9);
    q.set("segments-for", "80");
    // A search answers with three lines: the header, the segment count found and the intercept it
    // gives. The option takes a percentage and the row holds a fraction, so 80 becomes 0.8.
    const Run r = run(q);
    QCOMPARE(r.code, 0);
    const auto rows = csvLines(r.out);
    QCOMPARE(rows.size(), std::size_t(3));
    const double segments = value(rows, "segments");
    QVERIFY(segments >= 4 && std::fmod(segments, 2) == 0);
    QVERIFY(value(rows, "intercept") >= 0.8);

    // The count found should be the first even one to reach the share, so two fewer must miss it.
    // The rays and the seed are those of the search, which keeps a count close to the limit from
    // passing in one run and failing in the next.
    Request below = request("performance", 36, 9);
    below.set("segments", std::to_string(static_cast<int>(segments) - 2));
    QVERIFY(value(csvLines(run(below).out), "intercept") < 0.8);

    // Out of reach: an empty value and the reason in the text.
    q.set("segments-for", "100");
    q.set("receiver-size", "0.01");
    q.set("rays", "20000");
    q.format = "text";
    const Run none = run(q);
    // Finding no count is a result and not an error, so the exit code stays 0.
    QCOMPARE(none.code, 0);
    QVERIFY2(none.out.find("No even segment count up to 1000 puts 100 % on the receiver.")
                 != std::string::npos,
             none.out.c_str());
}

void PerformanceTest::refused_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    QTest::newRow("square rings") << "performance"
                                  << "surface"
                                  << "rings"
                                  << "orvanta-build: --aperture square is for --surface smooth only\n";
    // An empty option marks the row where the test changes the format to pdf instead of setting an
    // option.
    QTest::newRow("drawing of a map") << "flux"
                                      << ""
                                      << ""
                                      << "orvanta-build: flux writes --format csv, json, xlsx, not \"pdf\"\n";
    QTest::newRow("search on a map") << "flux"
                                     << "segments-for"
                                     << "90"
                                     << "orvanta-build: --segments-for is for the performance command\n";
}

void PerformanceTest::refused()
{
    QFETCH(QString, command);
    QFETCH(QString, option);
    QFETCH(QString, value);
    QFETCH(QString, message);
    Request q = request(command.toStdString(), 36, 9);
    q.set("aperture", "square");  // the smooth surface unless another is asked for
    if (option.isEmpty())
        q.format = "pdf";
    else
        q.set(option.toStdString(), value.toStdString());
    const Run r = run(q);
    QCOMPARE(r.code, 2);
    QVERIFY(r.out.empty());
    QCOMPARE(QString::fromStdString(r.err), message);
}

void PerformanceTest::writesTheOutputFile()
{
    QTemporaryDir dir;
    Request q = request("performance", 36, 9);
    // With an output path, nothing goes to standard output, and the file must hold what a second
    // run prints there. That works byte for byte because both requests carry the same seed and ray
    // count.
    q.output = dir.filePath("p.csv").toStdString();
    const Run r = run(q);
    QCOMPARE(r.code, 0);
    QVERIFY(r.out.empty());
    QFile f(dir.filePath("p.csv"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll().toStdString(), run(request("performance", 36, 9)).out);
}

// The published square dish through the tool's own options: decimal dimensions in mm, the
// focal length for the depth, parallel rays. 91.103 % +- 0.005 with our 3 sigma.
void PerformanceTest::publishedCaseFromTheCommandLine()
{
    // The square aperture makes the smooth surface the default.
    const Run r = tool({"--unit",      "mm",     "--focal-length",  "500000",  "--aperture",    "square",
                        "--receiver",  "square", "--receiver-size", "8000",    "--slope-error", "2",
                        "--sun-angle", "0",      "--rays",          "2000000", "--seed",        "9",
                        "--format",    "csv",    "performance",     "10000"});
    QCOMPARE(r.code, 0);
    const auto rows = csvLines(r.out);
    // The intercept is a fraction and the published figure a percentage, hence the factors of 100.
    // The allowance adds three of the run's own standard errors to the published 0.005.
    const double intercept = value(rows, "intercept"), error = value(rows, "intercept_error");
    QVERIFY2(std::fabs(100 * intercept - 91.103) <= 0.005 + 3 * 100 * error,
             qPrintable(QString("%1 +- %2").arg(100 * intercept).arg(100 * error)));
    // A flat dish: no sag, no slope error of its own; the target shades 64 % of the aperture.
    QCOMPARE(value(rows, "max_sag"), 0.0);
    // QCOMPARE's tolerance is relative, so against 0.0 it allows nothing and the value must be
    // exactly 0.
    QCOMPARE(value(rows, "rms_slope_error_mrad"), 0.0);
    // The target covers 8000^2 / 10000^2 = 0.64 of the aperture. One standard error at 2000000
    // rays is about 0.0003, so 0.002 leaves room for several.
    QVERIFY(std::fabs(value(rows, "shading") - 0.64) < 0.002);
}

void PerformanceTest::commandLineRefusals_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::newRow("trace option on a table")
        << QStringList {"--rays", "10", "properties", "36", "9"}
        << "orvanta-build: --rays is for the performance, flux, cook and reaim commands\n";
    // Here 0 is a legal value that only a traced command can use, so the refusal depends on the
    // command. The -1 of the next row suits no command, and its message therefore gives both
    // ranges.
    QTest::newRow("parallel sun on a table")
        << QStringList {"--sun-angle", "0", "properties", "36", "9"}
        << "orvanta-build: --sun-angle \"0\" is parallel rays, for the traced commands; "
           "properties needs a number above 0 to 100\n";
    QTest::newRow("sun below 0 on a trace")
        << QStringList {"--sun-angle", "-1", "performance", "36", "9"}
        << "orvanta-build: --sun-angle must be a number above 0 to 100, or 0 for parallel rays (the traced "
           "commands only), not \"-1\"\n";
    QTest::newRow("unknown surface")
        << QStringList {"--surface", "cone", "performance", "36", "9"}
        << "orvanta-build: --surface must be smooth, rings, petals or facets, not "
           "\"cone\"\n";
    // 2000000000 still fits a signed 32-bit integer, so this row tests the option's own limit and
    // not an overflow while reading.
    QTest::newRow("too many rays")
        << QStringList {"--rays", "2000000000", "performance", "36", "9"}
        << "orvanta-build: --rays must be a whole number from 1 to 1000000000, not "
           "\"2000000000\"\n";
    QTest::newRow("share over 100")
        << QStringList {"--segments-for", "101", "performance", "36", "9"}
        << "orvanta-build: --segments-for must be a number above 0 up to 100, not "
           "\"101\"\n";
    QTest::newRow("flux grid") << QStringList {"--grid", "0", "flux", "36", "9"}
                               << "orvanta-build: --grid must be a whole number from 1 to 2001, not \"0\"\n";
    QTest::newRow("flux receiver") << QStringList {
        "--receiver", "cup", "flux", "36",
        "9"} << "orvanta-build: --receiver must be disc, square, ball or pot, not \"cup\"\n";
    // The command decides which formats it writes; an output name ending in .pdf does not change
    // that.
    QTest::newRow("drawing format")
        << QStringList {"--format", "pdf", "--output", "x.pdf", "performance", "36", "9"}
        << "orvanta-build: performance writes --format text, csv, json or xlsx, not "
           "\"pdf\"\n";
}

void PerformanceTest::commandLineRefusals()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    std::vector<std::string> a;
    for (const QString& s : args) a.push_back(s.toStdString());
    const Run r = tool(a);
    // A refusal means exit code 2 and nothing on standard output. The message is compared whole,
    // newline included, so rewording an option's text calls for a change in the rows above.
    QCOMPARE(r.code, 2);
    QVERIFY(r.out.empty());
    QCOMPARE(QString::fromStdString(r.err), message);
}

// The program as installed: the pictures come from its Qt part.
void PerformanceTest::fluxPictures_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("start");
    // These are the eight signature bytes that a PNG file starts with. The escape \x89 ends before
    // the P, because P is not a hexadecimal digit.
    QTest::newRow("png") << "png" << QByteArray("\x89PNG\r\n\x1a\n");
    QTest::newRow("svg") << "svg" << QByteArray("<?xml");
}

void PerformanceTest::fluxPictures()
{
#ifndef ORVANTA_FLUX_PICTURES
    // In a build without pictures the rows are reported as skipped and not as passed.
    QSKIP("built without the window's libraries");
#else
    QFETCH(QString, format);
    QFETCH(QByteArray, start);
    QTemporaryDir dir;
    const QString file = dir.filePath("flux." + format);
    const test::ToolResult r =
        test::runTool(ORVANTA_BUILD_PATH, {"--format", format, "--output", file, "--rays", "100000", "--grid",
                                           "41", "flux", "36", "9"});
    QCOMPARE(r.exitCode, 0);
    QVERIFY(r.out.isEmpty());
    QVERIFY2(r.err.isEmpty(), r.err.constData());
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QVERIFY2(bytes.startsWith(start), bytes.left(40).constData());
    // Without --output a picture is refused before anything is traced.
    const test::ToolResult none = test::runTool(ORVANTA_BUILD_PATH, {"--format", format, "flux", "36", "9"});
    QCOMPARE(none.exitCode, 2);
#endif
}

// The settings object holds the build's settings and every one of the trace, each key once;
// a length left to the dish is recorded as it follows it.
void PerformanceTest::jsonRecordsEveryTraceSetting_data()
{
    // The expected map names just the settings a row is about, and others may be present. The
    // absent list names keys that must not appear, such as a pot's height when the receiver is a
    // disc.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QVariantMap>("expected");
    QTest::addColumn<QStringList>("absent");
    // 36 x 9 in: f = 36^2 / (16 * 9) = 9 in, the disc 36 / 6 = 6 in across.
    QTest::newRow("defaults") << QStringList {"performance", "36", "9"}
                              << QVariantMap {{"diameter_in", 36},
                                              {"surface", "rings"},
                                              {"aperture", "round"},
                                              {"receiver", "disc"},
                                              {"receiver_size_in", 6},
                                              {"receiver_at_in", 9},
                                              {"tracking_error_deg", 0},
                                              {"slope_error_mrad", 0},
                                              {"sun_angle_mrad", 4.65},
                                              {"rays", 2000},
                                              {"seed", 1},
                                              {"threads", 0},
                                              {"grid", 101}}
                              << QStringList {"pot_height_in", "segments_for"};
    // Lengths carry the unit in their key. In millimetres receiver_size_mm takes the place of
    // receiver_size_in, which must then be absent.
    QTest::newRow("a pot as typed, parallel light") << QStringList {"--unit",
                                                                    "mm",
                                                                    "--surface",
                                                                    "petals",
                                                                    "--receiver",
                                                                    "pot",
                                                                    "--receiver-size",
                                                                    "150",
                                                                    "--pot-height",
                                                                    "100",
                                                                    "--receiver-at",
                                                                    "240",
                                                                    "--tracking-error",
                                                                    "1.5",
                                                                    "--slope-error",
                                                                    "2",
                                                                    "--sun-angle",
                                                                    "0",
                                                                    "--seed",
                                                                    "7",
                                                                    "--grid",
                                                                    "31",
                                                                    "performance",
                                                                    "900",
                                                                    "230"}
                                                    << QVariantMap {{"unit", "mm"},
                                                                    {"surface", "petals"},
                                                                    {"receiver", "pot"},
                                                                    {"receiver_size_mm", 150},
                                                                    {"receiver_at_mm", 240},
                                                                    {"pot_height_mm", 100},
                                                                    {"tracking_error_deg", 1.5},
                                                                    {"slope_error_mrad", 2},
                                                                    {"sun_angle_mrad", 0},
                                                                    {"seed", 7},
                                                                    {"grid", 31}}
                                                    << QStringList {"receiver_size_in"};
    // A pot left to the dish: 6 in across, three quarters of that tall.
    QTest::newRow("flux of a pot") << QStringList {"--receiver", "pot", "--aperture", "square",
                                                   "flux",       "36",  "9"}
                                   << QVariantMap {{"surface", "smooth"},
                                                   {"aperture", "square"},
                                                   {"receiver_size_in", 6},
                                                   {"pot_height_in", 4.5}}
                                   << QStringList {};
    QTest::newRow("a search") << QStringList {"--segments-for", "60", "performance", "36", "9"}
                              << QVariantMap {{"segments_for", 60}, {"segments", 16}} << QStringList {};
}

void PerformanceTest::jsonRecordsEveryTraceSetting()
{
    QFETCH(QStringList, args);
    QFETCH(QVariantMap, expected);
    QFETCH(QStringList, absent);
    // The ray count is set here for each row, which is why the defaults row expects 2000.
    std::vector<std::string> a = {"--format", "json", "--rays", "2000"};
    for (const QString& s : args) a.push_back(s.toStdString());
    const Run r = tool(a);
    QCOMPARE(r.code, 0);
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(r.out), &error);
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
    const QJsonObject settings = doc.object().value("settings").toObject();
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        QVERIFY2(settings.contains(it.key()), qPrintable(it.key()));
        // The maps mix whole numbers and decimals while JSON has a single number type, so numbers
        // are compared as doubles and only strings as text.
        if (it.value().typeId() == QMetaType::QString)
            QCOMPARE(settings.value(it.key()).toString(), it.value().toString());
        else
            QCOMPARE(settings.value(it.key()).toDouble(), it.value().toDouble());
    }
    for (const QString& key : absent) QVERIFY2(!settings.contains(key), qPrintable(key));
    // Each key once: in the settings as written (a parser keeps one of two), and in the rows.
    const QString text = QString::fromStdString(r.out);
    // A parsed object holds one value per key, so a key written twice can be seen in the raw text
    // alone. The slice ends at the first closing brace, which is right as long as the settings
    // hold no nested object and no brace inside a string.
    const qsizetype from = text.indexOf("\"settings\":{");
    const QString object = text.mid(from, text.indexOf('}', from) - from);
    // A quoted word counts as a key only when a colon follows it, so values such as "rings" are
    // passed over.
    const auto keys = QRegularExpression("\"([a-z0-9_]+)\":").globalMatch(object);
    QStringList written;
    // next() moves an iterator on, so the loop uses a copy of the const one.
    for (auto m = keys; m.hasNext();) written << m.next().captured(1);
    // The slice starts with the object's own name, which the pattern matches as well. Left in, it
    // would make the count one too high.
    written.removeFirst();  // "settings"
    QCOMPARE(written.size(), settings.size());
    // Rows without a quantity key are passed over. A quantity that came twice would make the set
    // below smaller than this list.
    QStringList quantities;
    for (const QJsonValue& row : doc.object().value("rows").toArray())
        if (row.toObject().contains("quantity")) quantities << row.toObject().value("quantity").toString();
    QCOMPARE(QSet<QString>(quantities.begin(), quantities.end()).size(), quantities.size());
}

// Every trace option is read through the table: a value of no kind it takes is refused with
// the option named (exit 2), by performance and flux alike, and taken by neither table.
void PerformanceTest::everyTraceOptionThroughTheTable()
{
    // The loop walks the tool's own table, so an option added there is tested without a change
    // here, as long as it refuses "x" and its message has the usual form.
    for (const analysis::TraceOptionInfo& o : analysis::TraceOptionTable()) {
        const std::string option = "--" + std::string(o.key);
        for (const char* command : {"performance", "flux"}) {
            const Run r = tool({option, "x", command, "36", "9"});
            QCOMPARE(r.code, 2);
            QVERIFY(r.out.empty());
            const std::string start = "orvanta-build: " + option + " must be ";
            QVERIFY2(r.err.compare(0, start.size(), start) == 0, r.err.c_str());
            QVERIFY2(r.err.find(", not \"x\"\n") != std::string::npos, r.err.c_str());
        }
        // Where an option takes 1 as a value, the refusal comes from the command, which traces
        // nothing. Only the exit code is looked at, since the reason can differ between options.
        const Run table = tool({option, "1", "hoops", "36", "9"});
        QCOMPARE(table.code, 2);
    }
    // The user's decimal separator, as for the build's options.
    std::ostringstream out, err;
    // The tool's function is called directly because the separator is one of its arguments and not
    // an option. 1,5 has to be read as 1.5, while the JSON keeps the point that its format
    // requires.
    QCOMPARE(tools::RunBuildTool(
                 {"--receiver-size", "1,5", "--rays", "100", "--format", "json", "performance", "36", "9"},
                 ",", out, err),
             0);
    QVERIFY2(out.str().find("\"receiver_size_in\":1.5") != std::string::npos, out.str().c_str());
}

// The 36 x 9 in design (f = 9 in) as a tape measure and a scanner would give it: each traces
// as the smooth design does, the aperture read from the points; files and options that do
// not go together are refused, naming what is wrong.
void PerformanceTest::measured_data()
{
    QTest::addColumn<QString>("points");
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<QString>("refusal");  // empty: traced
    QString profile, depths, ribs, cloud, junk = "0 0\n1 nan\n";
    // With f = 9 the parabola is r^2 / 36, so the profile climbs from 0 at the centre to 324 / 36
    // = 9 at the rim. The depths file has the same points measured down from the rim plane: 9 at
    // the centre and 0 at r = 18.
    for (int i = 0; i <= 18; ++i) {
        const double r = i;
        profile += QString("%1 %2\n").arg(r).arg(r * r / 36, 0, 'g', 17);
        depths += QString("%1,%2\n").arg(r).arg(9 - r * r / 36, 0, 'g', 17);
        ribs += QString("%1 %2 %3\n").arg(r).arg(r * r / 36, 0, 'g', 17).arg(0);
    }
    // The second rib has 13 points 1.5 in apart where the first has 19 points 1 in apart, so the
    // two do not share all their radii. Both end at the rim: 12 * 1.5 = 18 and 2.25 * 144 / 36 =
    // 9.
    for (int i = 0; i <= 12; ++i)
        ribs += QString("%1 %2 %3\n").arg(1.5 * i).arg(2.25 * i * i / 36, 0, 'g', 17).arg(1);
    // The square root spreads the points evenly over the area. The radius runs from 18 / 20 = 0.9
    // at i = 0 to 18 at i = 399, so no point marks the vertex, and the tool has to work out its
    // place from the others.
    for (int i = 0; i < 400; ++i) {
        // A spiral of points out to the rim, the vertex moved to (2, -1, 5).
        const double r = 18 * std::sqrt((i + 1) / 400.0), a = i * 2.39996;
        const double x = r * std::cos(a), y = r * std::sin(a);
        cloud += QString("%1 %2 %3\n")
                     .arg(x + 2, 0, 'g', 17)
                     .arg(y - 1, 0, 'g', 17)
                     .arg(r * r / 36 + 5, 0, 'g', 17);
    }
    QTest::newRow("profile") << profile << QStringList() << "";
    QTest::newRow("depths") << depths << QStringList({"--depths"}) << "";
    // This file opens with a line of column names, which must be accepted and not refused like the
    // junk row's second line.
    QTest::newRow("two ribs") << "r z rib\n" + ribs << QStringList() << "";
    QTest::newRow("cloud") << cloud << QStringList() << "";
    QTest::newRow("cloud, terms") << cloud << QStringList({"--terms", "6"}) << "";
    // Empty points tell the test to write no file and to pass the name missing.txt instead.
    QTest::newRow("no file")
        << "" << QStringList()
        << "orvanta-build: --measured must be a points file that can be read, not \"missing.txt\"\n";
    QTest::newRow("junk") << junk << QStringList() << "line 2";
    QTest::newRow("with a surface")
        << profile << QStringList({"--surface", "rings"})
        << "orvanta-build: --surface is for the design; --measured traces the points\n";
    QTest::newRow("search") << profile << QStringList({"--segments-for", "90"}) << "--segments-for searches";
    QTest::newRow("points table") << profile << QStringList({"--points"})
                                  << "--points is for the check command";
}

void PerformanceTest::measured()
{
    QFETCH(QString, points);
    QFETCH(QStringList, extra);
    QFETCH(QString, refusal);
    QTemporaryDir dir;
    const QString path = points.isEmpty() ? QString("missing.txt") : dir.filePath("dish.txt");
    if (!points.isEmpty()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(points.toUtf8());
    }
    // Both the measured dish and the design are traced with these options, so a difference between
    // them comes from the surface. The 1 in disc is small enough to miss part of the light.
    const std::vector<std::string> common = {"--receiver-size", "1", "--rays", "100000", "--format", "csv"};
    std::vector<std::string> args = common;
    args.insert(args.end(), {"--measured", path.toStdString()});
    for (const QString& e : extra) args.push_back(e.toStdString());
    args.insert(args.end(), {"performance", "36", "9"});
    const Run r = tool(args);
    if (!refusal.isEmpty()) {
        QCOMPARE(r.code, 2);
        QVERIFY(r.out.empty());
        QVERIFY2(r.err.find(refusal.toStdString()) != std::string::npos, r.err.c_str());
        return;
    }
    QCOMPARE(r.code, 0);
    std::vector<std::string> smoothArgs = common;
    smoothArgs.insert(smoothArgs.end(), {"--surface", "smooth", "performance", "36", "9"});
    const Run smooth = tool(smoothArgs);
    const auto rows = csvLines(r.out), design = csvLines(smooth.out);
    const double a = value(rows, "intercept"), b = value(design, "intercept");
    // The errors of two runs combine as the root of their squares, so hypot gives the error of the
    // difference. Three of these plus 1e-4 is the most by which the intercepts may differ.
    const double sigma = std::hypot(value(rows, "intercept_error"), value(design, "intercept_error"));
    // A share close to 0 or 1 would hardly move with the shape of the dish. Keeping the design's
    // between these limits makes sure that the next check can tell a wrong surface.
    QVERIFY2(b > 0.3 && b < 0.97, qPrintable(QString::number(b)));
    QVERIFY2(std::fabs(a - b) <= 3 * sigma + 1e-4, qPrintable(QString("%1 against %2").arg(a).arg(b)));
    // For scale, the rings dish of this size has a sag of 0.035 in, so flat pieces like those
    // would fail here.
    QVERIFY(value(rows, "max_sag") < 1e-3);

    // The flux map of the same dish, and the settings record where the aperture came from.
    std::vector<std::string> flux = args;
    // The arguments end with the command, the diameter and the depth, so the command is third from
    // the end. Extra options have to go in before it for this to hold.
    flux[flux.size() - 3] = "flux";
    QCOMPARE(tool(flux).code, 0);
    std::vector<std::string> json = args;
    // The format is found by its text, so common must contain "csv"; otherwise the index would lie
    // past the end.
    json[std::find(json.begin(), json.end(), "csv") - json.begin()] = "json";
    const Run j = tool(json);
    QCOMPARE(j.code, 0);
    QVERIFY2(j.out.find("\"measured_diameter_in\"") != std::string::npos, j.out.c_str());
}

// No application object is created, so the tests here must do without anything that needs one.
QTEST_APPLESS_MAIN(PerformanceTest)
#include "performance.moc"
