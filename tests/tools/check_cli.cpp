#include <QtTest>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <cmath>
#include <map>
#include <random>

#include "ToolProcess.h"

// orvanta-build check and offset-focus as a user runs them: points files written here from
// paraboloids of known shape, every output read back.

using namespace orvanta;
namespace {

struct Quantity {
    double value = NAN;  // NaN: the value field was empty
    QString unit;
};
using Quantities = std::map<QString, Quantity>;

// A paraboloid of focal length f, its vertex at v, its axis leaning from z toward +x by
// tiltDeg, measured over the disc of radius `reach` about (cx, 0) in its own frame.
struct Dish {
    double f = 250;
    double vx = 0, vy = 0, vz = 0;
    double tiltDeg = 0;
    double reach = 400;
    double cx = 0;  // an offset dish is cut off to one side of the axis
};

struct Point {
    double x, y, z;
};

// Rings of points, evenly spread, each ring turned against the last so that no two share
// an angle; the points of `lifted` (by index) moved up by 50.
std::vector<Point> cloudOf(const Dish& d, int rings, double noise = 0, std::vector<int> lifted = {})
{
    std::mt19937 random(7);
    std::normal_distribution<double> gauss(0, noise > 0 ? noise : 1);
    std::vector<Point> pts;
    const double t = d.tiltDeg * M_PI / 180;
    for (int i = 1; i <= rings; ++i) {
        const double r = d.reach * i / rings;
        const int n = 6 * i;
        for (int k = 0; k < n; ++k) {
            const double a = 2 * M_PI * (k + 0.37 * i) / n;
            const double x = d.cx + r * std::cos(a), y = r * std::sin(a);
            const double z = (x * x + y * y) / (4 * d.f) + (noise > 0 ? gauss(random) : 0);
            // The frame of the axis turned about y: its z to (sin t, 0, cos t).
            pts.push_back({d.vx + x * std::cos(t) + z * std::sin(t), d.vy + y,
                           d.vz - x * std::sin(t) + z * std::cos(t)});
        }
    }
    for (int i : lifted) pts[static_cast<std::size_t>(i)].z += 50;
    return pts;
}

QByteArray textOf(const std::vector<Point>& pts)
{
    QByteArray t = "# x y z\n";
    for (const Point& p : pts)
        t += QByteArray::number(p.x, 'g', 17) + ' ' + QByteArray::number(p.y, 'g', 17) + ' '
             + QByteArray::number(p.z, 'g', 17) + '\n';
    return t;
}

// A tape measure's profile of a dish of diameter D and depth d: depths below a straightedge
// across the rim at radii 0, D/20, ..., D/2, separated by semicolons with decimal commas.
QByteArray depthProfile(double D, double depth)
{
    QByteArray t = "r;depth\n";
    const double f = D * D / (16 * depth);
    for (int i = 0; i <= 10; ++i) {
        const double r = D / 2 * i / 10;
        t += QByteArray::number(r, 'g', 17).replace('.', ',') + "; "
             + QByteArray::number(depth - r * r / (4 * f), 'g', 17).replace('.', ',') + '\n';
    }
    return t;
}

class Files {
public:
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return {};
        return path;
    }
    QString path(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

test::ToolResult run(const QStringList& args, const QByteArray& input = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_ALL", "C");
    p.setProcessEnvironment(env);
    p.start(ORVANTA_BUILD_PATH, args);
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(60000)) return {};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

Quantities fromCsv(const QByteArray& csv)
{
    Quantities q;
    const QList<QByteArray> lines = csv.split('\n');
    if (lines.isEmpty() || lines.front() != "quantity,value,unit\r") return q;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines[i].isEmpty()) continue;
        const QList<QByteArray> f = lines[i].chopped(1).split(',');
        if (f.size() != 3) return {};
        bool ok = false;
        const double v = f[1].toDouble(&ok);
        q[QString::fromUtf8(f[0])] = {ok ? v : NAN, QString::fromUtf8(f[2])};
    }
    return q;
}

Quantities fromJson(const QByteArray& json, QJsonObject* whole = nullptr)
{
    const QJsonObject o = QJsonDocument::fromJson(json).object();
    if (whole) *whole = o;
    Quantities q;
    for (const QJsonValue& row : o.value("rows").toArray()) {
        const QJsonObject r = row.toObject();
        q[r.value("quantity").toString()] = {r.value("value").isNull() ? NAN : r.value("value").toDouble(),
                                             r.value("unit").toString()};
    }
    return q;
}

}  // namespace

class CheckCliTest : public QObject {
    Q_OBJECT

private slots:
    void fitRows_data();
    void fitRows();
    void pointTable();
    void pictures_data();
    void pictures();
    void refused_data();
    void refused();
    void offsetFocus_data();
    void offsetFocus();
    void offsetCloudFitsTheSameParaboloid();
    void helpNamesTheCommands();

private:
    Files m_files;
};

// Each case: the points, the options, the values expected (key, value, tolerance) and the
// keys that must have no row. The values come from the paraboloid the points were made on.
void CheckCliTest::fitRows_data()
{
    QTest::addColumn<QByteArray>("points");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("design");  // the operands after FILE
    QTest::addColumn<QVariantList>("expected");  // triples: key, value, tolerance
    QTest::addColumn<QStringList>("absent");

    const auto triples = [](std::initializer_list<std::tuple<const char*, double, double>> list) {
        QVariantList v;
        for (const auto& [k, x, tol] : list) v << QString(k) << x << tol;
        return v;
    };
    const QStringList tiltKeys = {"tilt_x_deg", "tilt_y_deg", "tilt_shift_correlation_x",
                                  "tilt_shift_correlation_y"};
    const QStringList designKeys = {"design_focal_length", "design_rms_deviation", "design_peak_deviation",
                                    "best_receiver_at"};

    Dish exact;
    exact.f = 250;
    exact.vx = 12;
    exact.vy = -7;
    exact.vz = 30;
    QTest::newRow("cloud, axis z, exact")
        << textOf(cloudOf(exact, 8)) << QStringList {"--unit", "mm"} << QStringList()
        << triples({{"points", 216, 0},
                    {"focal_length", 250, 1e-7},
                    {"vertex_x", 12, 1e-7},
                    {"vertex_y", -7, 1e-7},
                    {"vertex_z", 30, 1e-7},
                    {"rms_vertical", 0, 1e-8},
                    {"outliers", 0, 0},
                    {"focal_length_major", 250, 1e-6},
                    {"focal_length_minor", 250, 1e-6}})
        << (tiltKeys + designKeys + QStringList {"ribs"});

    Dish leaning = exact;
    leaning.tiltDeg = 4;
    QTest::newRow("cloud, tilted, exact")
        << textOf(cloudOf(leaning, 8)) << QStringList {"--unit", "mm", "--tilt"} << QStringList()
        << triples({{"focal_length", 250, 1e-6},
                    {"tilt_x_deg", 4, 1e-6},
                    {"tilt_y_deg", 0, 1e-6},
                    {"vertex_x", 12, 1e-5},
                    {"vertex_z", 30, 1e-5},
                    {"rms_vertical", 0, 1e-7}})
        << designKeys;

    // Noise of 0.5 mm on 216 points: f within a few of its own standard errors.
    Dish noisy;
    noisy.f = 300;
    QTest::newRow("cloud, noisy, f within its error")
        << textOf(cloudOf(noisy, 8, 0.5)) << QStringList {"--unit", "mm"} << QStringList()
        << triples({{"focal_length", 300, 2}, {"rms_vertical", 0.5, 0.1}}) << tiltKeys;

    // One point 50 mm high: flagged; dropped, the fit is the surface's again.
    QTest::newRow("cloud, one outlier dropped")
        << textOf(cloudOf(exact, 8, 0, {40})) << QStringList {"--unit", "mm", "--drop-outliers"}
        << QStringList()
        << triples({{"outliers", 1, 0}, {"focal_length", 250, 1e-7}, {"rms_vertical", 0, 1e-8}}) << tiltKeys;

    // A 900 mm dish 168.75 mm deep (f = 900^2 / (16 * 168.75) = 300 mm) measured with a
    // straightedge, held against its own design and against a deeper one.
    QTest::newRow("profile of depths against its design")
        << depthProfile(900, 168.75) << QStringList {"--unit", "mm", "--depths"}
        << QStringList {"900", "168.75"}
        << triples({{"points", 11, 0},
                    {"ribs", 1, 0},
                    {"focal_length", 300, 1e-8},
                    {"vertex_x", 0, 0},
                    {"vertex_z", -168.75, 1e-8},
                    {"design_focal_length", 300, 1e-9},
                    {"design_rms_deviation", 0, 1e-8},
                    {"best_receiver_at", 300, 3}})
        << (tiltKeys + QStringList {"vertex_y", "focal_length_major", "ellipse_axis_deg"});
    // The receiver belongs at the measured focus, not the design's.
    QTest::newRow("profile against the design by its focal length")
        << depthProfile(900, 168.75) << QStringList {"--unit", "mm", "--depths", "--focal-length", "250"}
        << QStringList {"900"}
        << triples({{"focal_length", 300, 1e-8},
                    {"design_focal_length", 250, 1e-9},
                    {"best_receiver_at", 300, 3}})
        << tiltKeys;
}

void CheckCliTest::fitRows()
{
    QFETCH(QByteArray, points);
    QFETCH(QStringList, args);
    QFETCH(QStringList, design);
    QFETCH(QVariantList, expected);
    QFETCH(QStringList, absent);
    const QString file = m_files.write("fit.txt", points);
    QVERIFY(!file.isEmpty());

    const test::ToolResult csv = run(args + QStringList {"--format", "csv", "check", file} + design);
    QVERIFY2(csv.exitCode == 0, csv.err.constData());
    const test::ToolResult json = run(args + QStringList {"--format", "json", "check", file} + design);
    QVERIFY2(json.exitCode == 0, json.err.constData());
    QJsonObject whole;
    const Quantities fromJ = fromJson(json.out, &whole);
    const Quantities fromC = fromCsv(csv.out);
    QVERIFY(!fromC.empty());
    // Both formats say the same, to the last digit.
    QCOMPARE(fromJ.size(), fromC.size());
    for (const auto& [key, q] : fromC) {
        QVERIFY2(fromJ.count(key), qPrintable(key));
        QCOMPARE(fromJ.at(key).value, q.value);
        QCOMPARE(fromJ.at(key).unit, q.unit);
    }
    QCOMPARE(whole.value("table").toString(), QString("check"));
    QCOMPARE(whole.value("unit").toString(), QString("mm"));
    QVERIFY(!whole.contains("segments"));  // no dish's settings for measured points
    QCOMPARE(whole.value("settings").toObject().value("file").toString(), file);

    for (qsizetype i = 0; i < expected.size(); i += 3) {
        const QString key = expected[i].toString();
        const double value = expected[i + 1].toDouble(), tolerance = expected[i + 2].toDouble();
        QVERIFY2(fromC.count(key), qPrintable("no row " + key));
        const Quantity& q = fromC.at(key);
        QVERIFY2(std::fabs(q.value - value) <= tolerance,
                 qPrintable(QString("%1 = %2, expected %3").arg(key).arg(q.value, 0, 'g', 17).arg(value)));
        if (key == "focal_length" || key.startsWith("vertex") || key.startsWith("rms"))
            QCOMPARE(q.unit, QString("mm"));
    }
    for (const QString& key : absent) QVERIFY2(!fromC.count(key), qPrintable("a row " + key));

    // The text for people: the same rows, the title naming the file.
    const test::ToolResult text = run(args + QStringList {"check", file} + design);
    QCOMPARE(text.exitCode, 0);
    QVERIFY(text.out.startsWith("Check: " + file.toUtf8() + ", "));
    QVERIFY(text.out.contains("\nFocal length  "));
}

// The point table: one row a point with the file's line; with the outlier dropped the fit
// is the true surface, so the lifted point's vertical residual is the lift.
void CheckCliTest::pointTable()
{
    Dish d;
    const std::vector<Point> pts = cloudOf(d, 5, 0, {17});
    const QString file = m_files.write("points.txt", textOf(pts));
    const test::ToolResult csv =
        run({"--unit", "cm", "--drop-outliers", "--format", "csv", "--points", "check", file});
    QVERIFY2(csv.exitCode == 0, csv.err.constData());
    QList<QByteArray> lines = csv.out.split('\n');
    QCOMPARE(lines.front(),
             QByteArray("line,x_cm,y_cm,z_cm,fitted_z_cm,vertical_cm,normal_cm,half_path_cm,outlier\r"));
    lines.removeAll(QByteArray());
    QCOMPARE(lines.size() - 1, qsizetype(pts.size()));
    int flagged = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> f = lines[i].chopped(1).split(',');
        QCOMPARE(f.size(), 9);
        QCOMPARE(f[0].toInt(), int(i) + 1);  // below the comment line
        const Point& p = pts[static_cast<std::size_t>(i - 1)];
        QCOMPARE(f[1].toDouble(), p.x);
        QCOMPARE(f[3].toDouble(), p.z);
        const double vertical = f[5].toDouble(), normal = f[6].toDouble();
        if (i - 1 == 17) {
            QCOMPARE(f[8], QByteArray("1"));
            QVERIFY2(std::fabs(vertical - 50) < 1e-6, f[5].constData());
            // Off the vertex the normal residual is the shorter, by the surface's slope.
            QVERIFY(normal > 0 && normal < vertical);
            ++flagged;
        } else {
            QCOMPARE(f[8], QByteArray("0"));
            QVERIFY2(std::fabs(vertical) < 1e-7, f[5].constData());
            QVERIFY(std::fabs(f[4].toDouble() - p.z) < 1e-7);
        }
    }
    QCOMPARE(flagged, 1);

    const test::ToolResult json = run({"--unit", "cm", "--format", "json", "--points", "check", file});
    QCOMPARE(json.exitCode, 0);
    const QJsonObject o = QJsonDocument::fromJson(json.out).object();
    QCOMPARE(o.value("table").toString(), QString("check_points"));
    const QJsonArray rows = o.value("rows").toArray();
    QCOMPARE(rows.size(), qsizetype(pts.size()));
    QCOMPARE(rows[17].toObject().value("outlier").toInt(), 1);
    QCOMPARE(rows[0].toObject().value("line").toInt(), 2);
}

void CheckCliTest::pictures_data()
{
    QTest::addColumn<QByteArray>("points");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("ids");  // that the SVG holds
    QTest::addColumn<QStringList>("notIds");
    Dish d;
    QTest::newRow("cloud") << textOf(cloudOf(d, 6, 0.3, {5})) << QStringList {"--tilt"} << 126
                           << QStringList {"points", "rim", "vertex", "bar", "diverging"}
                           << QStringList {"fit", "design", "residuals"};
    QTest::newRow("profile with its design")
        << depthProfile(900, 168.75) << QStringList {"--depths", "900", "150"} << 11
        << QStringList {"points", "fit", "design", "residuals"} << QStringList {"rim", "bar"};
    QTest::newRow("profile alone") << depthProfile(900, 168.75) << QStringList {"--depths"} << 11
                                   << QStringList {"points", "fit", "residuals"} << QStringList {"design"};
}

void CheckCliTest::pictures()
{
#ifndef ORVANTA_FLUX_PICTURES
    QSKIP("built without the window's libraries");
#else
    QFETCH(QByteArray, points);
    QFETCH(QStringList, args);
    QFETCH(int, count);
    QFETCH(QStringList, ids);
    QFETCH(QStringList, notIds);
    const QString file = m_files.write("map.txt", points);
    QStringList options, design;
    for (const QString& a : args) (a.startsWith("--") ? options : design) << a;

    const QString png = m_files.path("map.png");
    const test::ToolResult p = run(
        options + QStringList {"--unit", "mm", "--format", "png", "--output", png, "check", file} + design);
    QVERIFY2(p.exitCode == 0, p.err.constData());
    QVERIFY(p.out.isEmpty());
    QFile pf(png);
    QVERIFY(pf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pf.readAll();
    QVERIFY(bytes.startsWith("\x89PNG\r\n\x1a\n"));
    QCOMPARE(bytes.mid(12, 4), QByteArray("IHDR"));
    const auto be32 = [&](int at) {
        return (quint32(quint8(bytes[at])) << 24) | (quint32(quint8(bytes[at + 1])) << 16)
               | (quint32(quint8(bytes[at + 2])) << 8) | quint32(quint8(bytes[at + 3]));
    };
    QCOMPARE(be32(16), 640u);
    QCOMPARE(be32(20), 560u);

    // The SVG through standard input and output.
    const test::ToolResult s =
        run(options + QStringList {"--unit", "mm", "--format", "svg", "--output", "-", "check", "-"} + design,
            points);
    QVERIFY2(s.exitCode == 0, s.err.constData());
    QXmlStreamReader xml(s.out);
    QStringList seen;
    int inPoints = 0, depth = 0, pointsDepth = -1;
    QString bottomLabel;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            ++depth;
            const QString id = xml.attributes().value("id").toString();
            if (!id.isEmpty()) seen << id;
            if (id == "points") pointsDepth = depth;
            if (xml.name() == u"circle" && pointsDepth > 0 && depth == pointsDepth + 1) ++inPoints;
        } else if (xml.isEndElement()) {
            if (depth == pointsDepth) pointsDepth = -1;
            --depth;
        }
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QCOMPARE(inPoints, count);
    for (const QString& id : ids) QVERIFY2(seen.contains(id), qPrintable("no " + id));
    for (const QString& id : notIds) QVERIFY2(!seen.contains(id), qPrintable("a " + id));
    QVERIFY(s.out.contains(", mm<"));  // the axes name the unit
#endif
}

// A file that is no points file, or points that make no dish: exit 2, one line naming the
// file and the line at fault, nothing on standard output and no output file.
void CheckCliTest::refused_data()
{
    QTest::addColumn<QByteArray>("points");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("message");  // a part of it
    QTest::newRow("empty") << QByteArray() << "csv"
                           << "no points: the file is empty";
    QTest::newRow("comments only") << QByteArray("# x y z\n\n") << "text"
                                   << "no points";
    QTest::newRow("one point") << QByteArray("1 2 3\n") << "json"
                               << "only 1 point (line 1)";
    QTest::newRow("NaN") << QByteArray("0 0 0\n1 0 1\nnan 2 3\n") << "csv"
                         << "line 3: 'nan' is not a finite";
    QTest::newRow("binary junk") << QByteArray("0 0 0\n\x01\x02\xff\xfe junk\n", 17) << "png"
                                 << "line 2: binary";
    QTest::newRow("words") << QByteArray("x y z\n1 2 3\nabout five\n") << "svg"
                           << "line 3:";
    QTest::newRow("a fourth column") << QByteArray("1 2 3\n4 5 6 7\n") << "text"
                                     << "line 2: 4 values";
    QByteArray line;
    for (int i = 0; i < 10; ++i) line += QByteArray::number(i) + " " + QByteArray::number(2 * i) + " 1\n";
    QTest::newRow("all on a line") << line << "csv"
                                   << "line";
    QByteArray down;
    for (int i = -5; i <= 5; ++i)
        for (int k = -5; k <= 5; k += 5)
            down += QByteArray::number(i) + " " + QByteArray::number(k) + " "
                    + QByteArray::number(-(i * i + k * k)) + "\n";
    QTest::newRow("curving down") << down << "text"
                                  << "curve downward";
}

void CheckCliTest::refused()
{
    QFETCH(QByteArray, points);
    QFETCH(QString, format);
    QFETCH(QString, message);
    const QString file = m_files.write("hostile.txt", points);
    const QString output = m_files.path("hostile.out");
    QFile::remove(output);
    const test::ToolResult r = run({"--format", format, "--output", output, "check", file});
    QCOMPARE(r.exitCode, 2);
    QVERIFY(r.out.isEmpty());
    QVERIFY(!QFile::exists(output));
    const QString err = QString::fromUtf8(r.err);
    QVERIFY2(err.startsWith("orvanta-build: " + file + ": "), qPrintable(err));
    QVERIFY2(err.contains(message), qPrintable(err));
    QCOMPARE(err.count('\n'), 1);
    // From standard input to standard output alike.
    const test::ToolResult piped =
        run({"--format", format == "png" || format == "svg" ? "csv" : format, "check", "-"}, points);
    QCOMPARE(piped.exitCode, 2);
    QVERIFY(piped.out.isEmpty());
    QVERIFY2(piped.err.startsWith("orvanta-build: standard input: "), piped.err.constData());
}

// The published examples: W 460, H 500, d 43 mm gives f = 460^3 / (16 * 43 * 500) =
// 282.95 mm; W 90, H 100, d 8.5 cm gives 53.6 cm; a centred dish (W = H) 1.8 m across and
// 29 cm deep has f = 180^2 / (16 * 29) = 69.8 cm, with no tilt and its feed on the axis.
void CheckCliTest::offsetFocus_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<double>("f");
    QTest::addColumn<double>("tolerance");
    QTest::addColumn<QString>("unit");
    QTest::newRow("460 500 43 mm") << QStringList {"--unit", "mm", "460", "500", "43"} << 282.95 << 0.005
                                   << "mm";
    QTest::newRow("90 100 8.5 cm") << QStringList {"--unit", "cm", "90", "100", "8.5"} << 53.6 << 0.05
                                   << "cm";
    QTest::newRow("centred 180 180 29 cm")
        << QStringList {"--unit", "cm", "180", "180", "29"} << 69.8 << 0.05 << "cm";
}

void CheckCliTest::offsetFocus()
{
    QFETCH(QStringList, args);
    QFETCH(double, f);
    QFETCH(double, tolerance);
    QFETCH(QString, unit);
    const QStringList options = args.mid(0, 2), tapes = args.mid(2);
    const test::ToolResult csv = run(options + QStringList {"--format", "csv", "offset-focus"} + tapes);
    QVERIFY2(csv.exitCode == 0, csv.err.constData());
    const test::ToolResult json = run(options + QStringList {"--format", "json", "offset-focus"} + tapes);
    QCOMPARE(json.exitCode, 0);
    QJsonObject whole;
    const Quantities c = fromCsv(csv.out), j = fromJson(json.out, &whole);
    QCOMPARE(c.size(), std::size_t(11));
    for (const auto& [key, q] : c) {
        QVERIFY2(j.count(key), qPrintable(key));
        QCOMPARE(j.at(key).value, q.value);
    }
    QVERIFY(std::fabs(c.at("focal_length").value - f) <= tolerance);
    QCOMPARE(c.at("focal_length").unit, unit);
    QCOMPARE(whole.value("table").toString(), QString("offset_focus"));
    QCOMPARE(whole.value("settings").toObject().value("width_" + unit).toDouble(), tapes[0].toDouble());
    // A point of a paraboloid is as far from the focus as from the directrix: the lower rim
    // point, lower_rim_from_axis off the axis, lies focus_to_lower_rim from the focus.
    const double x1 = c.at("lower_rim_from_axis").value, fl = c.at("focal_length").value;
    QVERIFY(std::fabs(std::hypot(x1, x1 * x1 / (4 * fl) - fl) - c.at("focus_to_lower_rim").value)
            < 1e-9 * fl);
    if (tapes[0] == tapes[1]) {
        QCOMPARE(c.at("rim_tilt_deg").value, 0.0);
        QVERIFY(std::fabs(c.at("feed_aim_deg").value) < 1e-9);
        // A centred dish's own f/D.
        QVERIFY(std::fabs(c.at("f_over_d_equivalent").value - fl / tapes[0].toDouble()) < 1e-9);
    } else {
        QVERIFY(c.at("rim_tilt_deg").value > 0);
        QVERIFY(c.at("feed_aim_deg").value
                > c.at("feed_half_angle_deg").value);  // the feed looks off the axis
    }
    const test::ToolResult text = run(options + QStringList {"offset-focus"} + tapes);
    QCOMPARE(text.exitCode, 0);
    QVERIFY(text.out.startsWith("Offset dish: width " + tapes[0].toUtf8()));

    // Swapped width and length, a missing tape, a zero: refused, naming what is wrong.
    const test::ToolResult swapped =
        run(options + QStringList {"offset-focus", tapes[1], tapes[0], tapes[2]});
    if (tapes[0] != tapes[1]) {
        QCOMPARE(swapped.exitCode, 2);
        QVERIFY(swapped.err.contains("measure W across, H along"));
    }
    const test::ToolResult missing = run(options + QStringList {"offset-focus", tapes[0], tapes[1]});
    QCOMPARE(missing.exitCode, 2);
    QVERIFY(missing.err.contains("expected W H d"));
    const test::ToolResult zero = run(options + QStringList {"offset-focus", tapes[0], tapes[1], "0"});
    QCOMPARE(zero.exitCode, 2);
    QVERIFY2(zero.err.startsWith("orvanta-build: d must be"), zero.err.constData());
    QVERIFY(zero.out.isEmpty());
}

// An offset dish measured as a cloud with its rim level (z square to the rim plane): the
// tilted fit finds the paraboloid the three tapes give, its axis leaning by the rim's tilt.
// The tapes are taken off the generated points' geometry, not from the formula.
void CheckCliTest::offsetCloudFitsTheSameParaboloid()
{
    Dish d;
    d.f = 300;
    d.cx = 350;  // the disc seen along the axis: centre 350 off it, radius 250
    d.reach = 250;
    // The rim points on the long axis and the surface between them, in the axis's frame.
    const double x1 = d.cx - d.reach, x2 = d.cx + d.reach;
    const auto z = [&](double x) { return x * x / (4 * d.f); };
    const double length = std::hypot(x2 - x1, z(x2) - z(x1));
    const double slope = (z(x2) - z(x1)) / (x2 - x1);
    double depth = 0;
    for (int i = 0; i <= 20000; ++i) {
        const double x = x1 + (x2 - x1) * i / 20000;
        depth = std::max(depth, ((z(x1) + slope * (x - x1)) - z(x)) / std::hypot(1.0, slope));
    }
    const double tilt = std::atan(slope) * 180 / M_PI;
    d.tiltDeg = -tilt;  // turned so that the rim plane lies level
    const QString file = m_files.write("offset.txt", textOf(cloudOf(d, 10)));

    const test::ToolResult tapes =
        run({"--format", "csv", "--unit", "mm", "offset-focus", QString::number(2 * d.reach, 'g', 17),
             QString::number(length, 'g', 17), QString::number(depth, 'g', 17)});
    QVERIFY2(tapes.exitCode == 0, tapes.err.constData());
    const Quantities t = fromCsv(tapes.out);
    QVERIFY(std::fabs(t.at("focal_length").value - d.f) < 1e-6);
    QVERIFY(std::fabs(t.at("rim_tilt_deg").value - tilt) < 1e-6);

    const test::ToolResult cloud = run({"--format", "csv", "--unit", "mm", "--tilt", "check", file});
    QVERIFY2(cloud.exitCode == 0, cloud.err.constData());
    const Quantities c = fromCsv(cloud.out);
    QVERIFY2(std::fabs(c.at("focal_length").value - t.at("focal_length").value) < 1e-5,
             qPrintable(QString::number(c.at("focal_length").value, 'g', 17)));
    QVERIFY(std::fabs(std::fabs(c.at("tilt_x_deg").value) - t.at("rim_tilt_deg").value) < 1e-5);
    QVERIFY(std::fabs(c.at("tilt_y_deg").value) < 1e-5);
    // Without the tilt the level rim is taken for a paraboloid about z: a different one.
    const test::ToolResult upright = run({"--format", "csv", "--unit", "mm", "check", file});
    QCOMPARE(upright.exitCode, 0);
    QVERIFY(fromCsv(upright.out).at("rms_vertical").value > 1);
}

void CheckCliTest::helpNamesTheCommands()
{
    const test::ToolResult h = run({"--help"});
    QCOMPARE(h.exitCode, 0);
    for (const char* word : {"check FILE [DIAMETER DEPTH]", "offset-focus W H d", "--tilt", "--depths",
                             "--drop-outliers", "--points"})
        QVERIFY2(h.out.contains(word), word);
    // Options of one command are refused by the others, and the build's by check.
    const test::ToolResult tilt = run({"--tilt", "properties", "36", "9"});
    QCOMPARE(tilt.exitCode, 2);
    QCOMPARE(tilt.err, QByteArray("orvanta-build: --tilt is for the check command\n"));
    const test::ToolResult segments = run({"--segments", "8", "check", "x.txt"});
    QCOMPARE(segments.exitCode, 2);
    QCOMPARE(segments.err, QByteArray("orvanta-build: --segments is not an option of check\n"));
    const test::ToolResult value = run({"--tilt=yes", "check", "x.txt"});
    QCOMPARE(value.exitCode, 2);
    const test::ToolResult noFile = run({"check", m_files.path("none.txt")});
    QCOMPARE(noFile.exitCode, 2);
    QVERIFY(noFile.err.contains("cannot read"));
}

QTEST_GUILESS_MAIN(CheckCliTest)
#include "check_cli.moc"
