#include <QtTest>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>

#include "DishSettings.h"
#include "DrawingReaders.h"
#include "ToolProcess.h"
#include "tables/BuildSettings.h"
#include "tables/BuildTables.h"

using namespace orvanta::tables;

namespace {

using Run = orvanta::test::ToolResult;

// The tool (or a copy of it), run directly or through a prefix such as setpriv, with extra
// "NAME=value" environment entries.
Run RunTool(const QStringList& args, const QStringList& prefix = {}, const QStringList& env = {},
            const QString& tool = QStringLiteral(ORVANTA_BUILD_PATH))
{
    QStringList all = prefix;
    all << tool << args;
    const QString program = all.takeFirst();
    return orvanta::test::runTool(program, all, QStringLiteral("C.UTF-8"), {}, env);
}

std::vector<double> NumbersAfter(const QString& line, int skip)
{
    std::vector<double> v;
    const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (int i = skip; i < words.size(); ++i) v.push_back(words[i].toDouble());
    return v;
}

// A small tmpfs, unmounted however the test ends.
class SmallDisk {
public:
    explicit SmallDisk(const QByteArray& folder)
        : folder_(folder)
    {
        mounted_ = ::mount("tmpfs", folder.constData(), "tmpfs", 0, "size=256k,mode=0777") == 0;
        error_ = mounted_ ? 0 : errno;
    }
    ~SmallDisk()
    {
        if (mounted_) ::umount2(folder_.constData(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    QByteArray whyNot() const { return QByteArray("no tmpfs here: ") + std::strerror(error_); }

private:
    QByteArray folder_;
    bool mounted_ = false;
    int error_ = 0;
};

}  // namespace

class DrawingCliTest : public QObject {
    Q_OBJECT

private slots:
    void everyDrawingInEveryFormat_data();
    void everyDrawingInEveryFormat();
    void refusedRequestsWriteNothing_data();
    void refusedRequestsWriteNothing();
    void sameBytesEveryRun();
    void dxfMatchesTheTables_data();
    void dxfMatchesTheTables();
    void dxfR12HoldsWhatCuttersRead_data();
    void dxfR12HoldsWhatCuttersRead();
    void drawingToStandardOutput_data();
    void drawingToStandardOutput();
    void failedWritesKeepTheOldFile_data();
    void failedWritesKeepTheOldFile();
    void qtDiagnosticsStayOff_data();
    void qtDiagnosticsStayOff();
};

void DrawingCliTest::everyDrawingInEveryFormat_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("start");
    for (const char* format : {"pdf", "svg", "dxf"}) {
        const QByteArray start = QByteArray(format) == "pdf"   ? "%PDF-"
                                 : QByteArray(format) == "svg" ? "<?xml"
                                                               : "999\ndxflib";
        for (const char* command : {"ribs", "rings", "petals", "template"}) {
            QTest::newRow(
                qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(format), QLatin1String(command))))
                << QString::fromLatin1(format) << QString::fromLatin1(command) << start;
        }
    }
}

void DrawingCliTest::everyDrawingInEveryFormat()
{
    QFETCH(QString, format);
    QFETCH(QString, command);
    QFETCH(QByteArray, start);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("out.") + format);
    const Run run = RunTool({QStringLiteral("--format"), format, QStringLiteral("--output"), path,
                             QStringLiteral("--pieces"), QStringLiteral("8"), QStringLiteral("--seam"),
                             QStringLiteral("0.5"), QStringLiteral("--thickness"), QStringLiteral("0.25"),
                             command, QStringLiteral("36"), QStringLiteral("9")});
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QVERIFY(run.out.isEmpty());
    QVERIFY2(run.err.isEmpty(), run.err.constData());
    QVERIFY(ReadAll(path).startsWith(start));
}

// --output - writes the drawing to standard output, byte for byte the file's.
void DrawingCliTest::drawingToStandardOutput_data()
{
    QTest::addColumn<QString>("format");
    for (const char* format : {"pdf", "svg", "dxf"}) QTest::newRow(format) << QString::fromLatin1(format);
}

void DrawingCliTest::drawingToStandardOutput()
{
    QFETCH(QString, format);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("out.") + format);
    const QStringList request {QStringLiteral("--pieces"), QStringLiteral("3"), QStringLiteral("rings"),
                               QStringLiteral("36"), QStringLiteral("9")};
    const Run file = RunTool(QStringList {"--format", format, "--output", path} + request);
    QVERIFY2(file.exitCode == 0, file.err.constData());
    const Run piped = RunTool(QStringList {"--format", format, "--output", "-"} + request);
    QVERIFY2(piped.exitCode == 0, piped.err.constData());
    QVERIFY(piped.err.isEmpty());
    QVERIFY(piped.out.size() > 100);
    QCOMPARE(orvanta::test::WithoutPdfDates(piped.out), orvanta::test::WithoutPdfDates(ReadAll(path)));
}

void DrawingCliTest::refusedRequestsWriteNothing_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::newRow("more than 500 pages")
        << QStringList {"--unit", "mm", "--paper", "a4", "template", "32766", "100"}
        << "pages of a4 paper, more than 500";
    QTest::newRow("more than 500 pages of the largest paper")
        << QStringList {"--paper", "a0", "template", "32766", "100"}
        << "pages of a0 paper, more than 500: too large to print at true size; save it as SVG or DXF";
    QTest::newRow("a table that is no drawing")
        << QStringList {"hoops", "36", "9"} << "ribs, rings, petals or template";
    QTest::newRow("no output") << QStringList {"--output", "", "ribs", "36", "9"} << "";
}

void DrawingCliTest::refusedRequestsWriteNothing()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("out.pdf"));
    QStringList all = {QStringLiteral("--format"), QStringLiteral("pdf")};
    if (!args.contains(QStringLiteral("--output"))) all << QStringLiteral("--output") << path;
    const Run run = RunTool(all + args);
    QVERIFY2(run.exitCode == 2 || (message.isEmpty() && run.exitCode == 1), run.err.constData());
    QVERIFY(run.out.isEmpty());
    QVERIFY2(run.err.contains(message.toUtf8()), run.err.constData());
    QCOMPARE(run.err.count('\n'), 1);
    QVERIFY(!QFile::exists(path));
    QVERIFY(QDir(dir.path()).isEmpty());
}

void DrawingCliTest::sameBytesEveryRun()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const char* format : {"svg", "dxf", "pdf"}) {
        QByteArray first;
        for (int i = 0; i < 2; ++i) {
            const QString path = dir.filePath(QStringLiteral("t%1.%2").arg(i).arg(QLatin1String(format)));
            QCOMPARE(RunTool({QStringLiteral("--format"), QLatin1String(format), QStringLiteral("--output"),
                              path, QStringLiteral("template"), QStringLiteral("36"), QStringLiteral("9")})
                         .exitCode,
                     0);
            const QByteArray bytes = orvanta::test::WithoutPdfDates(ReadAll(path));
            if (i == 0)
                first = bytes;
            else
                QVERIFY2(bytes == first, format);
        }
    }
}

void DrawingCliTest::dxfMatchesTheTables_data()
{
    QTest::addColumn<double>("diameter");
    QTest::addColumn<double>("depth");
    QTest::addColumn<int>("segments");
    QTest::addColumn<double>("thickness");
    QTest::newRow("36 x 9") << 36.0 << 9.0 << 16 << 0.0;
    QTest::newRow("36 x 9 with a sheet") << 36.0 << 9.0 << 16 << 0.5;
    QTest::newRow("deep 10 x 30") << 10.0 << 30.0 << 40 << 0.0;
    QTest::newRow("3 m dish") << 118.0 << 20.0 << 100 << 0.0;
}

void DrawingCliTest::dxfMatchesTheTables()
{
    QFETCH(double, diameter);
    QFETCH(double, depth);
    QFETCH(int, segments);
    QFETCH(double, thickness);
    BuildSettings s = Dish(diameter, depth, segments);
    s.thickness = thickness;
    s.pieces = 4;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString ribs = dir.filePath(QStringLiteral("ribs.dxf"));
    const QString rings = dir.filePath(QStringLiteral("rings.dxf"));
    const QStringList common = {QStringLiteral("--format"),    QStringLiteral("dxf"),
                                QStringLiteral("--segments"),  QString::number(segments),
                                QStringLiteral("--thickness"), QString::number(thickness),
                                QStringLiteral("--pieces"),    QStringLiteral("4")};
    const QStringList dims = {QString::number(diameter), QString::number(depth)};
    QCOMPARE(RunTool(common + QStringList {"--output", ribs, "ribs"} + dims).exitCode, 0);
    QCOMPARE(RunTool(common + QStringList {"--output", rings, "rings"} + dims).exitCode, 0);

    // The rib's cut outline passes through the table's joints, or the offset points with a
    // sheet, then closes along a base line under the vertex.
    const QStringList ribLines = ReadDxf(ribs);
    QString cut;
    for (const auto& line : ribLines) {
        QVERIFY2(!line.startsWith(QLatin1String("error")), qPrintable(line));
        if (line.startsWith(QLatin1String("POLY CUT")) && cut.isEmpty()) cut = line;
    }
    QVERIFY(ribLines.contains(QStringLiteral("units 1")));
    std::vector<std::pair<double, double>> expected;
    if (thickness > 0) {
        for (const auto& p : ComputeOffset(s))
            if (p.point >= s.halfPieces()) expected.push_back({p.xOffset, p.yOffset});
    } else {
        const auto pieces = ComputeRibs(s);
        expected.push_back({pieces.front().r1, pieces.front().y1});
        for (const auto& p : pieces) expected.push_back({p.r2, p.y2});
    }
    const std::vector<double> v = NumbersAfter(cut, 3);
    QCOMPARE(v.size(), 2 * expected.size() + 4);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        QVERIFY(std::abs(v[2 * i] - expected[i].first) <= 1e-9);
        QVERIFY(std::abs(v[2 * i + 1] - expected[i].second) <= 1e-9);
    }
    const std::size_t n = 2 * expected.size();
    QVERIFY(std::abs(v[n] - expected.back().first) <= 1e-9
            && std::abs(v[n + 2] - expected.front().first) <= 1e-9);
    QVERIFY(v[n + 1] == v[n + 3] && v[n + 1] < expected.front().second);

    // Each ring's edges are two true arcs about one apex, with the table's radii and angle.
    const auto table = ComputeRings(s);
    std::vector<std::vector<double>> arcs;
    for (const auto& line : ReadDxf(rings)) {
        QVERIFY2(!line.startsWith(QLatin1String("error")), qPrintable(line));
        if (line.startsWith(QLatin1String("ARC CUT"))) arcs.push_back(NumbersAfter(line, 2));
    }
    // Ring 1 is a full cone: one arc; every other ring has two.
    QCOMPARE(arcs.size(), 2 * table.size() - 1);
    std::size_t k = 0;
    for (const auto& ring : table) {
        const int count = ring.innerRadius > 0 ? 2 : 1;
        for (int i = 0; i < count; ++i, ++k) {
            const auto& a = arcs[k];  // cx cy r start end
            QVERIFY(std::abs(a[2] - (i == 0 ? ring.outerRadius : ring.innerRadius)) <= 1e-9);
            double sweep = a[4] - a[3];
            if (sweep < 0) sweep += 360;
            QVERIFY2(std::abs(sweep - ring.pieceAngleDeg) <= 1e-9,
                     qPrintable(QString::number(sweep, 'g', 17)));
            QVERIFY(std::abs(a[0] - arcs[k - i][0]) <= 1e-9 && std::abs(a[1] - arcs[k - i][1]) <= 1e-9);
        }
    }
}

void DrawingCliTest::dxfR12HoldsWhatCuttersRead_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("insunits");  // of the R2000 file
    QTest::newRow("template in inches") << QStringList {"template", "36", "9"} << 1;
    QTest::newRow("ribs with a sheet, mm")
        << QStringList {"--unit", "mm", "--thickness", "12", "ribs", "900", "230"} << 4;
    QTest::newRow("rings in 3 pieces, cm")
        << QStringList {"--unit", "cm", "--pieces", "3", "rings", "90", "23"} << 5;
    QTest::newRow("petals with a seam") << QStringList {"--seam", "0.25", "petals", "36", "9"} << 1;
}

void DrawingCliTest::dxfR12HoldsWhatCuttersRead()
{
    QFETCH(QStringList, args);
    QFETCH(int, insunits);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString r2000 = dir.filePath(QStringLiteral("r2000.dxf"));
    const QString r12 = dir.filePath(QStringLiteral("r12.dxf"));
    QCOMPARE(RunTool(QStringList {"--format", "dxf", "--output", r2000} + args).exitCode, 0);
    QCOMPARE(
        RunTool(QStringList {"--format", "dxf", "--dxf-version", "r12", "--output", r12} + args).exitCode, 0);

    // The R2000 drawing as R12 has it: the labels left out, each circle a full arc.
    const auto entities = [](const QStringList& lines, QStringList* info) {
        QStringList out;
        for (const QString& line : lines) {
            const QString kind = line.section(QLatin1Char(' '), 0, 0);
            if (kind == QLatin1String("ARC") || kind == QLatin1String("LINE")
                || kind == QLatin1String("POLY"))
                out << line;
            else if (kind == QLatin1String("CIRCLE"))
                out << QStringLiteral("ARC") + line.mid(6) + QStringLiteral(" 0.0 360.0");
            else if (kind != QLatin1String("TEXT") && kind != QLatin1String("PEN"))
                *info << line;
        }
        return out;
    };
    QStringList newInfo;
    QStringList oldInfo;
    const QStringList written = entities(ReadDxf(r12), &newInfo);
    const QStringList wanted = entities(ReadDxf(r2000), &oldInfo);
    QVERIFY(!written.isEmpty());
    QVERIFY2(written == wanted, qPrintable(written.join('\n')));
    for (const QString& line : newInfo)
        QVERIFY2(!line.startsWith(QLatin1String("error")) && !line.startsWith(QLatin1String("fix")),
                 qPrintable(line));
    QVERIFY(newInfo.contains(QStringLiteral("version AC1009")));
    QVERIFY(oldInfo.contains(QStringLiteral("version AC1015")));
    const QString types = newInfo.filter(QRegularExpression(QStringLiteral("^types "))).value(0);
    for (const QString& type : types.split(QLatin1Char(' ')).mid(1))
        QVERIFY2(QStringList({"LINE", "ARC", "POLYLINE"}).contains(type), qPrintable(types));
    // R12 has no unit variable: its numbers, those of R2000, are in the unit asked for.
    QVERIFY(oldInfo.contains(QStringLiteral("units %1").arg(insunits)));
    QVERIFY(!ReadAll(r12).contains("$INSUNITS"));
}

void DrawingCliTest::failedWritesKeepTheOldFile_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("reason");
    QTest::newRow("name is a folder") << "folder"
                                      << "Is a directory";
    QTest::newRow("unwritable folder") << "unwritable"
                                       << "Permission denied";
    // Worded as every tool and the window word a full disk.
    QTest::newRow("full disk") << "full"
                               << "Error Number 61 : Disk full";
    QTest::newRow("another program saving it") << "locked"
                                               << "another program is saving this file";
}

void DrawingCliTest::failedWritesKeepTheOldFile()
{
    QFETCH(QString, setup);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                  | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                                  | QFileDevice::ExeOther));
    const QString folder = dir.filePath(QStringLiteral("f"));
    QVERIFY(QDir().mkdir(folder));
    const QString path = folder + QStringLiteral("/dish.pdf");
    const QByteArray old("the old file, which must survive");
    QStringList prefix;
    QStringList env;
    std::unique_ptr<SmallDisk> disk;
    std::unique_ptr<orvanta::test::OtherUserHome> home;
    int lock = -1;  // held, as a second writer would, for the whole run
    QString tool = QStringLiteral(ORVANTA_BUILD_PATH);

    if (setup == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(path));
        QVERIFY(WriteAll(path + QStringLiteral("/inside.txt"), old));
    } else if (setup == QLatin1String("unwritable")) {
        const passwd* nobody = ::getpwnam("nobody");
        if (::geteuid() != 0 || nobody == nullptr)
            QSKIP("needs root and the user \"nobody\" to write as a second user");
        QVERIFY(WriteAll(path, old));
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner
                                                  | QFileDevice::ReadOther | QFileDevice::ExeOther));
        home = std::make_unique<orvanta::test::OtherUserHome>(nobody->pw_uid, nobody->pw_gid);
        QVERIFY(home->isValid());
        env = home->environment();
        tool = home->reachableCopy(tool);
        QVERIFY(!tool.isEmpty());
        prefix = {QStringLiteral("setpriv"), QStringLiteral("--reuid=%1").arg(nobody->pw_uid),
                  QStringLiteral("--regid=%1").arg(nobody->pw_gid), QStringLiteral("--clear-groups"),
                  QStringLiteral("--")};
    } else if (setup == QLatin1String("locked")) {
        QVERIFY(WriteAll(path, old));
        lock = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(lock >= 0 && ::flock(lock, LOCK_EX) == 0);
    } else {
        if (::geteuid() != 0) QSKIP("mounting a small tmpfs needs root");
        disk = std::make_unique<SmallDisk>(QFile::encodeName(folder));
        if (!disk->mounted()) QSKIP(disk->whyNot().constData());
        QVERIFY(WriteAll(path, old));
        // Leave less room than any drawing needs, however small the PDF becomes.
        struct statvfs fs { };
        QVERIFY(::statvfs(QFile::encodeName(folder).constData(), &fs) == 0);
        const qint64 room = qint64(fs.f_bavail) * qint64(fs.f_frsize) - 4096;
        if (room > 0) QVERIFY(WriteAll(folder + QStringLiteral("/.filler"), QByteArray(int(room), 'f')));
    }

    const Run run = RunTool({QStringLiteral("--format"), QStringLiteral("pdf"), QStringLiteral("--output"),
                             path, QStringLiteral("template"), QStringLiteral("36"), QStringLiteral("9")},
                            prefix, env, tool);
    if (lock >= 0) ::close(lock);
    QCOMPARE(run.exitCode, 1);
    QVERIFY(run.out.isEmpty());
    QVERIFY2(run.err.contains(reason.toUtf8()) && run.err.contains(path.toUtf8()), run.err.constData());
    QCOMPARE(run.err.count('\n'), 1);
    if (setup == QLatin1String("folder")) {
        QVERIFY(QFileInfo(path).isDir());
        QCOMPARE(ReadAll(path + QStringLiteral("/inside.txt")), old);
    } else {
        QCOMPARE(ReadAll(path), old);
        // No temporary file left beside it.
        const QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(left.size(), setup == QLatin1String("full") ? 2 : 1);
    }
}

// A runtime folder Qt cannot make: its complaint reaches stderr only when asked for, and
// the tool's own message is then the whole of stderr.
void DrawingCliTest::qtDiagnosticsStayOff_data()
{
    QTest::addColumn<bool>("intoFolder");
    QTest::addColumn<bool>("debug");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("saved") << false << false << 0;
    QTest::newRow("refused write") << true << false << 1;
    QTest::newRow("Qt's messages asked for") << false << true << 0;
}

void DrawingCliTest::qtDiagnosticsStayOff()
{
    QFETCH(bool, intoFolder);
    QFETCH(bool, debug);
    QFETCH(int, exitCode);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("dish.pdf"));
    if (intoFolder) QVERIFY(QDir().mkdir(path));
    QStringList env = {QStringLiteral("XDG_RUNTIME_DIR=") + dir.filePath(QStringLiteral("missing/runtime"))};
    if (debug) env << QStringLiteral("ORVANTA_QT_DEBUG=1");
    const Run run = RunTool({QStringLiteral("--format"), QStringLiteral("pdf"), QStringLiteral("--output"),
                             path, QStringLiteral("template"), QStringLiteral("36"), QStringLiteral("9")},
                            {}, env);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY(run.out.isEmpty());
    if (debug)
        QVERIFY2(run.err.contains("runtime"), run.err.constData());
    else if (intoFolder)
        QCOMPARE(run.err, "orvanta-build: cannot write " + path.toUtf8()
                              + ": Error Number 75 : Path/File access error (Is a directory)\n");
    else
        QCOMPARE(run.err, QByteArray());
}

QTEST_GUILESS_MAIN(DrawingCliTest)
#include "drawing_cli.moc"
