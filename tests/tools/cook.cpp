// orvanta-build cook and reaim: the rows in every format, the pot's figures against the closed
// forms of a constant loss coefficient, the re-aim interval against the tracing of the drift
// it names, the curves, the pictures, the refusals and the failed writes.
#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <cmath>

#include "BuildRun.h"
#include "ToolProcess.h"
#include "analysis/TraceOptions.h"
#include "tables/BuildSettings.h"

using namespace orvanta;
using test::csvLines;
using test::Run;
using test::value;

namespace {

constexpr double kMetresPerInch = 0.0254;
// Water's specific heat, J/(kg K): 3 kg from 20 to 100 C with 600 W takes 27.9 minutes.
constexpr double kWaterHeat = 4186;
constexpr double kSigma = 5.670374419e-8;

// A small, quick trace of the 36 x 9 in dish, whose pot is 6 in across and 4.5 in high.
std::vector<std::string> traced(const std::string& command, const QStringList& options = {},
                                const std::string& format = "csv")
{
    std::vector<std::string> args = {"--rays", "100000", "--seed", "3", "--format", format};
    for (const QString& o : options) args.push_back(o.toStdString());
    args.insert(args.end(), {command, "36", "9"});
    return args;
}

Run run(const std::string& command, const QStringList& options = {}, const std::string& format = "csv")
{
    return test::buildTool(traced(command, options, format));
}

QStringList keysOf(const std::vector<QStringList>& rows)
{
    QStringList keys;
    for (std::size_t i = 1; i < rows.size(); ++i) keys << rows[i].value(0);
    return keys;
}

// The pot's outer surface, side, bottom and lid, in m^2, of its lengths in inches.
double potArea(double diameterIn, double heightIn)
{
    const double d = diameterIn * kMetresPerInch, h = heightIn * kMetresPerInch;
    return kPi * d * h + 2 * kPi * d * d / 4;
}

QJsonObject json(const Run& r)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(r.out), &error);
    return error.error == QJsonParseError::NoError ? doc.object() : QJsonObject();
}

const QStringList kCookKeys = {"absorbed_power_w", "time_to_90c_min",          "time_to_boil_min",
                               "loss_at_boil_w",   "stagnation_temperature_c", "standard_cooking_power_w"};
const QStringList kReaimKeys = {"reaim_minutes", "aimed_intercept", "kept_intercept", "declination_deg"};

}  // namespace

class CookTest : public QObject {
    Q_OBJECT

private slots:
    void rowsInEveryFormat_data();
    void rowsInEveryFormat();
    void cookAgainstConstantLosses_data();
    void cookAgainstConstantLosses();
    void neverBoils_data();
    void neverBoils();
    void reaimIsWhereTheDriftTakesTheLight();
    void reaimAtTheSolstice();
    void reaimWithoutAnInterval_data();
    void reaimWithoutAnInterval();
    void curves_data();
    void curves();
    void refusals_data();
    void refusals();
    void everyScopedOptionIsRefusedElsewhere();
    void pictures_data();
    void pictures();
    void failedWrites_data();
    void failedWrites();
};

// Exactly the rows asked for, each with its unit, in CSV, JSON and the text for people; the
// JSON's settings hold the trace's and the command's own.
void CookTest::rowsInEveryFormat_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QStringList>("units");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QStringList>("settings");
    QTest::newRow("cook") << "cook" << kCookKeys << QStringList {"W", "min", "min", "W", "C", "W"}
                          << QStringList {"Absorbed power",         "Time to 90 C",
                                          "Time to the boil",       "Loss at the boil",
                                          "Stagnation temperature", "Standard cooking power"}
                          << QStringList {
                                 "receiver", "pot_height_in",       "absorptance", "emissivity", "wind_m_s",
                                 "water_l",  "start_temperature_c", "ambient_c",   "boil_c",     "rays",
                                 "seed"};
    QTest::newRow("reaim") << "reaim" << kReaimKeys << QStringList {"min", "", "", "deg"}
                           << QStringList {"Re-aim after", "Intercept when aimed", "Intercept kept",
                                           "Sun's declination"}
                           << QStringList {"receiver", "receiver_size_in", "keep_percent", "declination_deg",
                                           "rays"};
}

void CookTest::rowsInEveryFormat()
{
    QFETCH(QString, command);
    QFETCH(QStringList, keys);
    QFETCH(QStringList, units);
    QFETCH(QStringList, labels);
    QFETCH(QStringList, settings);

    const Run csv = run(command.toStdString());
    QCOMPARE(csv.code, 0);
    QVERIFY(csv.err.empty());
    const auto rows = csvLines(csv.out);
    QCOMPARE(rows.front(), QStringList({"quantity", "value", "unit"}));
    QCOMPARE(keysOf(rows), keys);
    QStringList csvUnits;
    for (std::size_t i = 1; i < rows.size(); ++i) csvUnits << rows[i].value(2);
    QCOMPARE(csvUnits, units);

    const QJsonObject doc = json(run(command.toStdString(), {}, "json"));
    QCOMPARE(doc.value("table").toString(), command);
    QStringList jsonKeys;
    for (const QJsonValue& row : doc.value("rows").toArray()) {
        const QJsonObject o = row.toObject();
        jsonKeys << o.value("quantity").toString();
        // The same trace: the same numbers as the CSV's.
        QCOMPARE(o.value("value").toDouble(), value(rows, o.value("quantity").toString()));
    }
    QCOMPARE(jsonKeys, keys);
    const QJsonObject recorded = doc.value("settings").toObject();
    for (const QString& key : settings) QVERIFY2(recorded.contains(key), qPrintable(key));
    QCOMPARE(recorded.value("rays").toDouble(), 100000.0);

    const Run text = run(command.toStdString(), {}, "text");
    QCOMPARE(text.code, 0);
    const QStringList lines = QString::fromStdString(text.out).split('\n');
    QVERIFY2(lines[0].startsWith((command == "cook" ? "Cooking" : "Re-aim")
                                 + QString(": diameter 36 in, depth 9 in, rings, 16 segments, ")
                                 + (command == "cook" ? "pot" : "disc") + " receiver, 100000 rays"),
             qPrintable(lines[0]));
    for (int i = 0; i < labels.size(); ++i) {
        const auto line = std::find_if(lines.begin(), lines.end(),
                                       [&](const QString& l) { return l.startsWith(labels[i]); });
        QVERIFY2(line != lines.end(), qPrintable(labels[i]));
        // Rounded as people read it, the unit beside it.
        const QStringList words = line->mid(labels[i].size()).split(' ', Qt::SkipEmptyParts);
        const double v = value(rows, keys[i]);
        QVERIFY2(std::abs(words.value(0).toDouble() - v) <= 0.5e-1 * (1 + 1e-9), qPrintable(*line));
        QCOMPARE(words.value(1), units[i]);
    }
}

// With no radiation (--emissivity 0) the pot loses UA (T - Ta), UA = h A, and every figure has
// a closed form: t = (m c / UA) ln((T_inf - T0) / (T_inf - T1)), T_inf = Ta + P / UA. The pot
// is the receiver: 6 x 4.5 in, or as sized.
void CookTest::cookAgainstConstantLosses_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<double>("litres");
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("ambient");
    QTest::addColumn<double>("boil");
    QTest::addColumn<double>("h");  // W/(m^2 K)
    QTest::addColumn<double>("area");
    QTest::addColumn<double>("absorptance");
    QTest::addColumn<double>("irradiance");
    const double pot = potArea(6, 4.5);
    QTest::newRow("defaults, still air")
        << QStringList {} << 2.0 << 20.0 << 25.0 << 100.0 << 5.7 << pot << 0.9 << 1000.0;
    QTest::newRow("wind of 3 m/s") << QStringList {"--wind", "3"} << 2.0 << 20.0 << 25.0 << 100.0 << 17.1
                                   << pot << 0.9 << 1000.0;
    QTest::newRow("a litre, warm") << QStringList {"--water", "1", "--start-temperature", "60"} << 1.0 << 60.0
                                   << 25.0 << 100.0 << 5.7 << pot << 0.9 << 1000.0;
    QTest::newRow("a hot day, high up") << QStringList {"--ambient", "40", "--boil", "92"} << 2.0 << 20.0
                                        << 40.0 << 92.0 << 5.7 << pot << 0.9 << 1000.0;
    QTest::newRow("a dull pot, weak sun") << QStringList {"--absorptance", "0.6", "--irradiance", "800"}
                                          << 2.0 << 20.0 << 25.0 << 100.0 << 5.7 << pot << 0.6 << 800.0;
    QTest::newRow("a taller, wider pot")
        << QStringList {"--receiver-size", "8", "--pot-height", "5", "--water", "3.5"} << 3.5 << 20.0 << 25.0
        << 100.0 << 5.7 << potArea(8, 5) << 0.9 << 1000.0;
}

void CookTest::cookAgainstConstantLosses()
{
    QFETCH(QStringList, options);
    QFETCH(double, litres);
    QFETCH(double, start);
    QFETCH(double, ambient);
    QFETCH(double, boil);
    QFETCH(double, h);
    QFETCH(double, area);
    QFETCH(double, absorptance);
    QFETCH(double, irradiance);
    const Run r = run("cook", QStringList {"--emissivity", "0"} + options);
    QCOMPARE(r.code, 0);
    const auto rows = csvLines(r.out);

    // The power is the pot's share of the same trace, as performance traces it.
    QStringList traceOptions = {"--receiver", "pot"};
    for (int i = 0; i + 1 < options.size(); i += 2)
        if (options[i] == "--receiver-size" || options[i] == "--pot-height" || options[i] == "--irradiance")
            traceOptions << options[i] << options[i + 1];
    const double onPot = value(csvLines(run("performance", traceOptions).out), "receiver_power_w");
    const double p = value(rows, "absorbed_power_w");
    QVERIFY2(std::abs(p - absorptance * onPot) < 1e-9 * p, qPrintable(QString("%1 %2").arg(p).arg(onPot)));

    const double ua = h * area, capacity = litres * kWaterHeat, top = ambient + p / ua;
    QVERIFY(top > boil);
    const auto minutes = [&](double to) { return capacity / ua * std::log((top - start) / (top - to)) / 60; };
    QVERIFY2(std::abs(value(rows, "time_to_boil_min") - minutes(boil)) < 1e-3,
             qPrintable(QString("%1 %2").arg(value(rows, "time_to_boil_min")).arg(minutes(boil))));
    // Never sooner than with no losses at all.
    QVERIFY(value(rows, "time_to_boil_min") > capacity * (boil - start) / p / 60);
    if (boil >= 90)
        QVERIFY(std::abs(value(rows, "time_to_90c_min") - minutes(90)) < 1e-3);
    else
        QVERIFY(std::isnan(value(rows, "time_to_90c_min")));
    QVERIFY(std::abs(value(rows, "loss_at_boil_w") - ua * (boil - ambient)) < 1e-9 * ua * boil);
    QVERIFY(std::abs(value(rows, "stagnation_temperature_c") - top) < 1e-6);
    // 50 K above ambient, normalised to 700 W/m^2.
    const double standard = (p - ua * 50) * 700 / irradiance;
    QVERIFY2(std::abs(value(rows, "standard_cooking_power_w") - standard) < 1e-9 * p,
             qPrintable(QString::number(value(rows, "standard_cooking_power_w"))));
}

// A pot as wide as half the dish loses more than the light brings it below the boil: no time
// to the boil, the reason beside it, and the plateau where the losses take the absorbed power.
void CookTest::neverBoils_data()
{
    QTest::addColumn<QString>("format");
    QTest::newRow("csv") << "csv";
    QTest::newRow("json") << "json";
    QTest::newRow("text") << "text";
}

void CookTest::neverBoils()
{
    QFETCH(QString, format);
    const QStringList big = {"--receiver-size", "18"};
    const Run r = run("cook", big, format.toStdString());
    QCOMPARE(r.code, 0);
    const auto rows = csvLines(run("cook", big).out);
    const double p = value(rows, "absorbed_power_w"), plateau = value(rows, "stagnation_temperature_c");
    // 18 x 13.5 in: convection of 5.7 W/(m^2 K) and radiation of 0.9 to 25 C take it all.
    const double area = potArea(18, 13.5), t = plateau + 273.15, ta = 298.15;
    QVERIFY(
        std::abs(5.7 * area * (plateau - 25) + 0.9 * kSigma * area * (t * t * t * t - ta * ta * ta * ta) - p)
        < 1e-6 * p);
    QVERIFY(plateau < 90);
    const std::string reason = "It never boils: the losses take all of the " + std::to_string(std::lround(p))
                               + " W at " + QString::number(plateau, 'f', 1).toStdString()
                               + " C, below the boil.";
    if (format == "csv") {
        QVERIFY2(r.out.find("\r\ntime_to_90c_min,,min\r\ntime_to_boil_min,,min\r\n") != std::string::npos,
                 r.out.c_str());
    } else if (format == "json") {
        const QJsonObject doc = json(r);
        for (const QJsonValue& row : doc.value("rows").toArray()) {
            const QString key = row.toObject().value("quantity").toString();
            QCOMPARE(row.toObject().value("value").isNull(),
                     key == "time_to_boil_min" || key == "time_to_90c_min");
        }
        QCOMPARE(doc.value("notes").toArray().first().toString().toStdString(), reason);
    } else {
        const QStringList lines = QString::fromStdString(r.out).split('\n');
        for (const QString label : {"Time to 90 C", "Time to the boil"}) {
            const auto line = std::find_if(lines.begin(), lines.end(),
                                           [&](const QString& l) { return l.startsWith(label); });
            QVERIFY(line != lines.end());
            QCOMPARE(line->mid(label.size()).split(' ', Qt::SkipEmptyParts), QStringList({"none", "min"}));
        }
        QVERIFY2(r.out.find(reason) != std::string::npos, r.out.c_str());
    }
}

// The interval is where the traced intercept at the sun's drift falls below the share kept:
// at its end it is still kept, a little later it is not.
void CookTest::reaimIsWhereTheDriftTakesTheLight()
{
    const Run r = run("reaim", {"--keep", "95"});
    QCOMPARE(r.code, 0);
    const auto rows = csvLines(r.out);
    const double minutes = value(rows, "reaim_minutes"), aimed = value(rows, "aimed_intercept");
    QVERIFY2(minutes > 1 && minutes < 120, qPrintable(QString::number(minutes)));
    QCOMPARE(value(rows, "kept_intercept"), 0.95 * aimed);
    QCOMPARE(value(rows, "declination_deg"), 0.0);
    // At declination 0 the sun keeps to the equator: it drifts 15 degrees of hour angle an hour.
    const auto interceptAt = [&](double m) {
        return value(csvLines(run("performance", {"--tracking-error", QString::number(m / 4, 'f', 12)}).out),
                     "intercept");
    };
    QCOMPARE(interceptAt(0), aimed);
    QVERIFY(interceptAt(minutes * 0.999) >= 0.95 * aimed);
    QVERIFY(interceptAt(minutes * 1.05) < 0.95 * aimed);
}

// At the June solstice (declination 23.45 by the day's formula) the sun moves more slowly
// across the sky, so the same drift takes 1 / cos(23.45 deg) as long, near enough for small
// angles: asin(sin(x) / cos d) against x / cos d.
void CookTest::reaimAtTheSolstice()
{
    const auto equinox = csvLines(run("reaim").out);
    const Run june = run("reaim", {"--date", "2027-06-21"}, "json");
    QCOMPARE(june.code, 0);
    const QJsonObject doc = json(june);
    QCOMPARE(doc.value("settings").toObject().value("date").toString(), QString("2027-06-21"));
    double minutes = 0, declination = 0;
    for (const QJsonValue& row : doc.value("rows").toArray()) {
        const QJsonObject o = row.toObject();
        if (o.value("quantity") == "reaim_minutes") minutes = o.value("value").toDouble();
        if (o.value("quantity") == "declination_deg") declination = o.value("value").toDouble();
    }
    QVERIFY2(std::abs(declination - 23.45) < 0.01, qPrintable(QString::number(declination)));
    const double ratio = minutes / value(equinox, "reaim_minutes");
    QVERIFY2(std::abs(ratio - 1 / std::cos(23.45 * M_PI / 180)) < 0.005, qPrintable(QString::number(ratio)));
}

// No interval to give: a receiver that keeps the share for the whole sweep, which ends where
// the drift reaches the tracer's largest tracking error (45 degrees, three hours at the
// equinox), and one that no light reaches.
void CookTest::reaimWithoutAnInterval_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("note");
    QTest::newRow("kept all the sweep")
        << QStringList {"--keep", "1", "--receiver-size", "30"}
        << "The intercept keeps 1 % of the aimed one for all of the 180 minutes swept.";
    QTest::newRow("no light when aimed") << QStringList {"--receiver-at", "30", "--receiver-size", "0.5"}
                                         << "No light reaches the receiver even when the dish is aimed.";
}

void CookTest::reaimWithoutAnInterval()
{
    QFETCH(QStringList, options);
    QFETCH(QString, note);
    const Run r = run("reaim", options, "json");
    QCOMPARE(r.code, 0);
    const QJsonObject doc = json(r);
    QVERIFY(doc.value("rows").toArray().first().toObject().value("value").isNull());
    QCOMPARE(doc.value("notes").toArray().first().toString(), note);
    const auto points = csvLines(run("reaim", QStringList {"--curve"} + options).out);
    QCOMPARE(points.back()[0].toDouble(), 180.0);
}

// --curve: minutes and the value a row a point, from the start to the figure the rows give.
void CookTest::curves_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("endKey");  // the row the curve's end (cook) or middle (reaim) is
    QTest::newRow("cook") << "cook"
                          << "temperature_c"
                          << "time_to_boil_min";
    QTest::newRow("reaim") << "reaim"
                           << "intercept"
                           << "reaim_minutes";
}

void CookTest::curves()
{
    QFETCH(QString, command);
    QFETCH(QString, column);
    QFETCH(QString, endKey);
    const auto rows = csvLines(run(command.toStdString()).out);
    const Run curve = run(command.toStdString(), {"--curve"});
    QCOMPARE(curve.code, 0);
    const auto points = csvLines(curve.out);
    QCOMPARE(points.front(), QStringList({"minutes", column}));
    QVERIFY(points.size() > 10);
    QCOMPARE(points[1][0].toDouble(), 0.0);
    for (std::size_t i = 2; i < points.size(); ++i)
        QVERIFY(points[i][0].toDouble() > points[i - 1][0].toDouble());
    const double end = value(rows, endKey);
    if (command == "cook") {
        QCOMPARE(points[1][1].toDouble(), 20.0);
        QCOMPARE(points.back()[0].toDouble(), end);
        QCOMPARE(points.back()[1].toDouble(), 100.0);
        for (std::size_t i = 2; i < points.size(); ++i)
            QVERIFY(points[i][1].toDouble() > points[i - 1][1].toDouble());
    } else {
        // Out to twice the interval: the fall past the share kept shows.
        QCOMPARE(points[1][1].toDouble(), value(rows, "aimed_intercept"));
        QVERIFY(std::abs(points.back()[0].toDouble() - 2 * end) < 1e-9 * end);
        QVERIFY(points.back()[1].toDouble() < value(rows, "kept_intercept"));
    }
    // JSON and text carry the same points.
    const QJsonObject doc = json(run(command.toStdString(), {"--curve"}, "json"));
    QCOMPARE(doc.value("table").toString(), command + "_curve");
    const QJsonArray array = doc.value("rows").toArray();
    QCOMPARE(static_cast<std::size_t>(array.size()), points.size() - 1);
    QCOMPARE(array.last().toObject().value(column).toDouble(), points.back()[1].toDouble());
    const Run text = run(command.toStdString(), {"--curve"}, "text");
    QCOMPARE(text.code, 0);
    QCOMPARE(static_cast<std::size_t>(QString::fromStdString(text.out).count('\n')), points.size() + 1);
}

void CookTest::refusals_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    const auto cook = [](QStringList a) {
        return a << "cook"
                 << "36"
                 << "9";
    };
    const auto reaim = [](QStringList a) {
        return a << "reaim"
                 << "36"
                 << "9";
    };
    QTest::newRow("another receiver")
        << cook({"--receiver", "disc"}) << "cook traces a pot: --receiver must be pot, not \"disc\"";
    QTest::newRow("more water than the pot holds")
        << cook({"--water", "2.5"})
        << "--water must be at most the 2.08 L the pot holds (--receiver-size, --pot-height), not 2.5";
    QTest::newRow("starts at the boil") << cook({"--start-temperature", "95", "--boil", "95"})
                                        << "--start-temperature must be below --boil (95 C), not 95";
    QTest::newRow("no absorptance") << cook({"--absorptance", "0"})
                                    << "--absorptance must be a number above 0 up to 1, not \"0\"";
    QTest::newRow("emissivity over 1")
        << cook({"--emissivity", "1.5"}) << "--emissivity must be a number from 0 to 1, not \"1.5\"";
    QTest::newRow("wind against") << cook({"--wind", "-1"})
                                  << "--wind must be a number from 0 to 50, not \"-1\"";
    QTest::newRow("boil too low") << cook({"--boil", "40"})
                                  << "--boil must be a number from 50 to 150, not \"40\"";
    QTest::newRow("ambient too hot") << cook({"--ambient", "70"})
                                     << "--ambient must be a number from -50 to 60, not \"70\"";
    QTest::newRow("no water") << cook({"--water", "0"})
                              << "--water must be a number above 0 up to 1000, not \"0\"";
    QTest::newRow("keep nothing") << reaim({"--keep", "0"})
                                  << "--keep must be a number above 0 up to 100, not \"0\"";
    QTest::newRow("no such day") << reaim({"--date", "2027-02-29"})
                                 << "--date must be a date YYYY-MM-DD, not \"2027-02-29\"";
    QTest::newRow("a date on cook") << cook({"--date", "2027-06-21"}) << "--date is for the reaim command";
    QTest::newRow("water on reaim") << reaim({"--water", "1"}) << "--water is for the cook command";
    QTest::newRow("the drift is the tracking error")
        << reaim({"--tracking-error", "1"})
        << "--tracking-error is for the performance, flux and cook commands";
    QTest::newRow("a search on cook")
        << cook({"--segments-for", "90"}) << "--segments-for is for the performance command";
    QTest::newRow("a curve of performance")
        << QStringList {"--curve", "performance", "36", "9"} << "--curve is for the cook and reaim commands";
    QTest::newRow("a curve with a value") << cook({"--curve=yes"}) << "--curve takes no value";
    // Without the pictures' program the text is listed, as it is a table for people.
    QTest::newRow("a drawing of a pot") << cook({"--format", "pdf", "--output", "x.pdf"})
                                        << "cook writes --format text, csv, json, xlsx, not \"pdf\"";
}

void CookTest::refusals()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    std::vector<std::string> a;
    for (const QString& s : args) a.push_back(s.toStdString());
    const Run r = test::buildTool(a);
    QCOMPARE(r.code, 2);
    QVERIFY(r.out.empty());
    QCOMPARE(QString::fromStdString(r.err), "orvanta-build: " + message + "\n");
}

// Each option of cook or reaim is read through the option table: its default as --help states
// it, a bad value refused with the option named, and the other commands refuse it by name.
void CookTest::everyScopedOptionIsRefusedElsewhere()
{
    int scoped = 0;
    for (const analysis::TraceOptionInfo& o : analysis::TraceOptionTable()) {
        if (o.kind == analysis::TraceOptionKind::Number)
            QCOMPARE(QString::fromUtf8(o.defaultText.data(), static_cast<int>(o.defaultText.size())),
                     QString::fromStdString(tables::PlainNumber(o.defaultValue)));
        if (o.commands != "cook" && o.commands != "reaim") continue;
        ++scoped;
        const std::string option = "--" + std::string(o.key);
        const std::string own(o.commands);
        const Run bad = test::buildTool({option, "x", own, "36", "9"});
        QCOMPARE(bad.code, 2);
        QVERIFY2(bad.err.rfind("orvanta-build: " + option + " must be ", 0) == 0, bad.err.c_str());
        for (const char* other : {"performance", "flux", "cook", "reaim", "hoops"}) {
            if (other == own) continue;
            const std::string valid(o.kind == analysis::TraceOptionKind::Date ? "2027-01-01" : o.defaultText);
            const Run r = test::buildTool({option, valid, other, "36", "9"});
            QCOMPARE(r.code, 2);
            QCOMPARE(r.err, "orvanta-build: " + option + " is for the " + own + " command\n");
        }
    }
    QCOMPARE(scoped, 9);
}

// The program as installed: the pictures come from its Qt part. A PNG of the picture's size,
// an SVG that parses, with its axes labelled and its levels marked, the curve drawn through
// every point of --curve.
void CookTest::pictures_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("cook, png") << "cook"
                               << "png" << QStringList {} << QStringList {};
    QTest::newRow("cook, svg") << "cook"
                               << "svg" << QStringList {}
                               << QStringList {"minutes", "water, °C", "boil, 100 °C", "90 °C",
                                               "boils after"};
    QTest::newRow("never boils, svg")
        << "cook"
        << "svg" << QStringList {"--receiver-size", "18"} << QStringList {"boil, 100 °C", "levels off at"};
    QTest::newRow("reaim, png") << "reaim"
                                << "png" << QStringList {} << QStringList {};
    QTest::newRow("reaim, svg") << "reaim"
                                << "svg" << QStringList {}
                                << QStringList {"minutes after aiming", "intercept, %", "90 % of the aimed",
                                                "re-aim after"};
}

void CookTest::pictures()
{
#ifndef ORVANTA_FLUX_PICTURES
    QSKIP("built without the window's libraries");
#else
    QFETCH(QString, command);
    QFETCH(QString, format);
    QFETCH(QStringList, options);
    QFETCH(QStringList, texts);
    QTemporaryDir dir;
    const QString file = dir.filePath(command + "." + format);
    const QStringList common = QStringList {"--rays", "100000", "--seed", "3"} + options;
    const test::ToolResult r = test::runTool(
        ORVANTA_BUILD_PATH, common + QStringList {"--format", format, "--output", file, command, "36", "9"});
    QCOMPARE(r.exitCode, 0);
    QVERIFY(r.out.isEmpty());
    QVERIFY2(r.err.isEmpty(), r.err.constData());
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    if (format == "png") {
        QVERIFY(bytes.startsWith("\x89PNG\r\n\x1a\n"));
        QCOMPARE(bytes.mid(12, 4), QByteArray("IHDR"));
        const auto word = [&](int at) {
            return (static_cast<quint32>(static_cast<uchar>(bytes[at])) << 24)
                   | (static_cast<uchar>(bytes[at + 1]) << 16) | (static_cast<uchar>(bytes[at + 2]) << 8)
                   | static_cast<uchar>(bytes[at + 3]);
        };
        QCOMPARE(word(16), 640u);
        QCOMPARE(word(20), 480u);
    } else {
        QXmlStreamReader xml(bytes);
        QStringList written;
        int curvePoints = -1;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("text")) written << xml.readElementText();
            if (xml.isStartElement() && xml.attributes().value("class") == QLatin1String("curve"))
                curvePoints = static_cast<int>(xml.attributes().value("d").count(QLatin1Char('L'))) + 1;
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        for (const QString& t : texts)
            QVERIFY2(std::any_of(written.begin(), written.end(),
                                 [&](const QString& w) { return w.startsWith(t); }),
                     qPrintable(t + " in " + written.join('|')));
        const Run curve = run(command.toStdString(), QStringList {"--curve"} + options);
        QCOMPARE(static_cast<std::size_t>(curvePoints), csvLines(curve.out).size() - 1);
    }
    // Without --output a picture is refused before anything is traced.
    const test::ToolResult none = test::runTool(ORVANTA_BUILD_PATH, {"--format", format, command, "36", "9"});
    QCOMPARE(none.exitCode, 2);
    QVERIFY(none.err.contains("needs --output FILE"));
#endif
}

// A full disk and a folder in the file's place, worded as for every other command (and as the
// window words them).
void CookTest::failedWrites_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("picture");
    QTest::newRow("cook rows") << QStringList {"cook"} << false;
    QTest::newRow("reaim curve") << QStringList {"--curve", "reaim"} << false;
    QTest::newRow("cook picture") << QStringList {"--format", "svg", "--output", "-", "cook"} << true;
    QTest::newRow("reaim picture") << QStringList {"--format", "png", "--output", "-", "reaim"} << true;
}

void CookTest::failedWrites()
{
    QFETCH(QStringList, args);
    QFETCH(bool, picture);
#ifdef ORVANTA_FLUX_PICTURES
    Q_UNUSED(picture);
#else
    if (picture) QSKIP("built without the window's libraries");
#endif
    if (!QFileInfo::exists("/dev/full")) QSKIP("no /dev/full");
    const QStringList common = {"--rays", "20000"};
    const test::ToolResult full =
        test::runTool(ORVANTA_BUILD_PATH, common + args + QStringList {"36", "9"}, "C", "/dev/full");
    QCOMPARE(full.exitCode, 1);
    QCOMPARE(full.err, QByteArray("orvanta-build: cannot write the output: Error Number 61 : Disk full\n"));

    QTemporaryDir dir;
    const QString folder = dir.filePath("taken");
    QVERIFY(QDir().mkdir(folder));
    QStringList toFile = args;
    const auto dash = toFile.indexOf("-");
    if (dash >= 0)
        toFile[dash] = folder;
    else
        toFile = QStringList {"--output", folder} + toFile;
    const test::ToolResult taken =
        test::runTool(ORVANTA_BUILD_PATH, common + toFile + QStringList {"36", "9"});
    QCOMPARE(taken.exitCode, 1);
    QVERIFY2(taken.err.startsWith("orvanta-build: cannot write " + folder.toUtf8()
                                  + ": Error Number 75 : Path/File access error (Is a directory)"),
             taken.err.constData());
}

QTEST_APPLESS_MAIN(CookTest)
#include "cook.moc"
