// orvanta-build's --output as a shell user writes it: paths that name a descriptor, a pipe
// or something in /proc, and a path that cannot be written, known before the work.
#include <QtTest>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

// exitCode stays -1 when the script timed out or crashed. A shell exits with 0 to 255, so the
// value cannot be mistaken for a real exit code.
struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs script in sh in folder, the tool as $TOOL; gives up after 30 s, far less than the
// work of the slow rows takes.
Run runScript(const QString& folder, const QString& script)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The C locale keeps the messages of the system and the shell in English, so text compared
    // below does not depend on the user's language.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    // Scripts must write it in quotes, as "$TOOL", since the path may hold spaces.
    env.insert(QStringLiteral("TOOL"), QStringLiteral(ORVANTA_BUILD_PATH));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(folder);
    p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script});
    if (!p.waitForFinished(30000)) {
        p.kill();
        // Waits for the killed shell to end, so that p is not destroyed while it still runs.
        p.waitForFinished();
        return {};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    // The marker makes a file that is absent or cannot be opened differ from an empty one in a
    // comparison.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

}  // namespace

class OutputPathsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void pathsWrittenAsStreams_data();
    void pathsWrittenAsStreams();
    void refusedBeforeTheWork_data();
    void refusedBeforeTheWork();

private:
    QByteArray m_table;  // what "--output -" gives
};

void OutputPathsTest::initTestCase()
{
    QTemporaryDir dir;
    // QtTest runs this slot before the others and runs none of them if it fails, so m_table is set
    // whenever a row is compared with it. Those rows must ask for the same 36 by 9 dish.
    const Run plain = runScript(dir.path(), QStringLiteral("\"$TOOL\" properties 36 9 --output -"));
    QCOMPARE(plain.exitCode, 0);
    QVERIFY(plain.out.startsWith("Dish properties"));
    m_table = plain.out;
}

// Each script leaves what the tool wrote in the file "got" (or on stdout, "stdout"); the
// folder then holds exactly the files named.
void OutputPathsTest::pathsWrittenAsStreams_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QByteArray>("before");  // what "got" held before the tool's bytes
    QTest::addColumn<QStringList>("files");

    const QString tool = QStringLiteral("\"$TOOL\" properties 36 9 --output ");
    // The shell opens got for appending, and the tool is given just a name for that descriptor.
    // Replacing or truncating the file would lose the "earlier" line that the before column
    // expects.
    QTest::newRow("/dev/stdout appended to a log")
        << "printf 'earlier\\n' > got && " + tool + "/dev/stdout >> got" << QByteArray("earlier\n")
        << QStringList {"got"};
    QTest::newRow("/dev/stdout into a pipe")
        << tool + "/dev/stdout | cat > got" << QByteArray() << QStringList {"got"};
    QTest::newRow("/dev/stderr") << tool + "/dev/stderr 2> got" << QByteArray() << QStringList {"got"};
    QTest::newRow("/proc/self/fd/1 appended to a log")
        << "printf 'earlier\\n' > got && " + tool + "/proc/self/fd/1 >> got" << QByteArray("earlier\n")
        << QStringList {"got"};
    // The shell holds descriptor 3 open while the name is removed, so the data lives on without a
    // folder entry. Afterwards cp opens it again through /proc/$$/fd/3, where $$ is the shell, and
    // reads from the first byte.
    QTest::newRow("/dev/fd/3 of a deleted file")
        << "exec 3> gone.txt && rm gone.txt && " + tool + "/dev/fd/3 && cp /proc/$$/fd/3 got" << QByteArray()
        << QStringList {"got"};
    // Opening a FIFO for writing blocks until it has a reader, so cat is started in the background
    // first. The wait lets cat finish copying before got is read.
    QTest::newRow("a FIFO with a reader") << "mkfifo fifo && { cat fifo > got & } && " + tool + "fifo && wait"
                                          << QByteArray() << QStringList {"fifo", "got"};
    // A drawing cannot be compared with m_table, so cmp sets the two drawings against each other
    // inside the script. A difference ends the && chain with a failing exit code; otherwise got is
    // written over with the table, which suits the common check.
    QTest::newRow("a drawing to /dev/stdout") << QStringLiteral(
        "\"$TOOL\" --format svg ribs 36 9 --output - > want && "
        "\"$TOOL\" --format svg ribs 36 9 --output /dev/stdout | cat > got && cmp want got && "
        "rm want && \"$TOOL\" properties 36 9 --output - > got")
                                              << QByteArray() << QStringList {"got"};
}

void OutputPathsTest::pathsWrittenAsStreams()
{
    QFETCH(QString, script);
    QFETCH(QByteArray, before);
    QFETCH(QStringList, files);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // In the pipe row the exit code is that of cat, the last command, so a failure of the tool
    // shows in the contents of got instead.
    const Run run = runScript(dir.path(), script);
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QCOMPARE(readAll(dir.filePath(QStringLiteral("got"))), before + m_table);
    // No copy beside the log, no "gone.txt (deleted)".
    QCOMPARE(
        QDir(dir.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name),
        files);
}

// Each refused path gives exit 1 and the reason, before the work: the slow rows would take
// minutes, and nothing is created.
void OutputPathsTest::refusedBeforeTheWork_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QByteArray>("reason");

    QTest::newRow("a missing folder, a long trace")
        << "\"$TOOL\" performance 36 9 --rays 1000000000 --output gone/flux.csv"
        << QByteArray("cannot write gone/flux.csv: Error Number 76 : Path not found");
    QTest::newRow("a missing folder, a flux picture")
        << "\"$TOOL\" flux 36 9 --rays 1000000000 --format png --output gone/flux.png"
        << QByteArray("cannot write gone/flux.png: Error Number 76 : Path not found");
    QTest::newRow("a folder, a template of many pages")
        << "mkdir sub && \"$TOOL\" --format pdf template 3000 900 --unit mm --output sub"
        << QByteArray("cannot write sub: Error Number 75 : Path/File access error (Is a directory)");
    QTest::newRow("the program itself through /proc")
        << "\"$TOOL\" properties 36 9 --output /proc/self/exe"
        << QByteArray("Bad file name or number; a file reached through /proc is never replaced");
    // 7>&- closes descriptor 7 for the tool, so the row holds even if the test itself inherited
    // one.
    QTest::newRow("a closed descriptor")
        << "\"$TOOL\" properties 36 9 --output /dev/fd/7 7>&-" << QByteArray("no descriptor 7 is open");
}

void OutputPathsTest::refusedBeforeTheWork()
{
    QFETCH(QString, script);
    QFETCH(QByteArray, reason);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QStringList before =
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // Notes the program's time and inode before the script runs: writing into the file would
    // change the first, and putting a new file in its place the second.
    struct stat tool { };
    QVERIFY(::stat(ORVANTA_BUILD_PATH, &tool) == 0);

    const Run run = runScript(dir.path(), script);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(reason), run.err.constData());
    QCOMPARE(run.out, QByteArray());
    QStringList after =
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // The folder row makes sub itself with mkdir, so it does not count as something the tool left.
    after.removeAll(QStringLiteral("sub"));
    QCOMPARE(after, before);
    struct stat toolAfter { };
    QVERIFY(::stat(ORVANTA_BUILD_PATH, &toolAfter) == 0);
    QCOMPARE(toolAfter.st_mtime, tool.st_mtime);
    QCOMPARE(toolAfter.st_ino, tool.st_ino);
}

// This variant creates a core application object and needs no display.
QTEST_GUILESS_MAIN(OutputPathsTest)
#include "output_paths.moc"
