// The orvanta program as started from a shell: its options need no display, and a signal
// that ends it leaves no settings folder behind.
#include <QtTest>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>

#include "orvanta/Version.h"

namespace {

// No display of any kind, as on a console or over ssh.
QProcessEnvironment withoutDisplay()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QLatin1String(name));
    return env;
}

QStringList settingsFolders(const QString& temporary)
{
    return QDir(temporary).entryList({QStringLiteral("Orvanta-*")}, QDir::Dirs | QDir::Hidden);
}

}  // namespace

class ProgramTest : public QObject {
    Q_OBJECT

private slots:
    void optionsNeedNoDisplay_data();
    void optionsNeedNoDisplay();
    void signalsRemoveTheSettingsFolder_data();
    void signalsRemoveTheSettingsFolder();
};

void ProgramTest::optionsNeedNoDisplay_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("out");  // its start
    QTest::addColumn<QByteArray>("err");  // a part of it

    const QByteArray version = QByteArray("orvanta ") + orvanta::kVersion + "\n";
    QTest::newRow("--help") << QStringList {"--help"} << 0 << QByteArray("Usage: orvanta") << QByteArray();
    QTest::newRow("-h") << QStringList {"-h"} << 0 << QByteArray("Usage: orvanta") << QByteArray();
    QTest::newRow("--version") << QStringList {"--version"} << 0 << version << QByteArray();
    QTest::newRow("after a Qt option")
        << QStringList {"-platform", "xcb", "--version"} << 0 << version << QByteArray();
    QTest::newRow("an unknown option") << QStringList {"--bogus"} << 2 << QByteArray()
                                       << QByteArray("orvanta: unknown option --bogus\n\nUsage: orvanta");
    QTest::newRow("an unknown short option")
        << QStringList {"-x"} << 2 << QByteArray() << QByteArray("unknown option -x");
    QTest::newRow("an operand") << QStringList {"dish.txt"} << 2 << QByteArray()
                                << QByteArray("unexpected argument dish.txt");
    QTest::newRow("a Qt option without its value")
        << QStringList {"-style"} << 2 << QByteArray() << QByteArray("-style needs a value");
}

void ProgramTest::optionsNeedNoDisplay()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);
    QProcess p;
    p.setProcessEnvironment(withoutDisplay());
    p.start(QStringLiteral(ORVANTA_PROGRAM_PATH), args);
    QVERIFY(p.waitForFinished(30000));
    const QByteArray gotOut = p.readAllStandardOutput();
    const QByteArray gotErr = p.readAllStandardError();
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), exitCode);
    if (out.isEmpty())
        QCOMPARE(gotOut, QByteArray());
    else
        QVERIFY2(gotOut.startsWith(out), gotOut.constData());
    if (err.isEmpty())
        QCOMPARE(gotErr, QByteArray());
    else
        QVERIFY2(gotErr.contains(err), gotErr.constData());
}

// The program runs on the offscreen platform with a temporary folder of its own; the
// settings folder holds what Qt's file dialog would leave there (a file, and a folder with
// a file) when the signal comes. The signal still ends the program.
void ProgramTest::signalsRemoveTheSettingsFolder_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void ProgramTest::signalsRemoveTheSettingsFolder()
{
    QFETCH(int, signal);
    QTemporaryDir temporary;
    QVERIFY(temporary.isValid());
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TMPDIR"), temporary.path());
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(ORVANTA_PROGRAM_PATH), {});
    QVERIFY(p.waitForStarted());

    // Up once its window has been drawn: the folder is there long before.
    QElapsedTimer waited;
    waited.start();
    while (settingsFolders(temporary.path()).isEmpty() && waited.elapsed() < 20000) QTest::qWait(20);
    QCOMPARE(settingsFolders(temporary.path()).size(), 1);
    QTest::qWait(500);
    const QString folder = temporary.filePath(settingsFolders(temporary.path()).first());
    QVERIFY(QDir(folder).mkdir(QStringLiteral("inner")));
    for (const QString& name : {QStringLiteral("QtProject.conf"), QStringLiteral("inner/state")}) {
        QFile file(folder + QLatin1Char('/') + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[FileDialog]\n");
    }

    QVERIFY(::kill(static_cast<pid_t>(p.processId()), signal) == 0);
    QVERIFY(p.waitForFinished(20000));
    QCOMPARE(p.exitStatus(), QProcess::CrashExit);  // ended by the signal, as before
    QCOMPARE(settingsFolders(temporary.path()), QStringList());
}

QTEST_GUILESS_MAIN(ProgramTest)
#include "program.moc"
