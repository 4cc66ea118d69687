#pragma once

// Runs a command-line tool of this tree as a user would, under a chosen locale.
#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace orvanta::test {

struct ToolResult {
    int exitCode = -1;  // -1: did not finish or crashed
    QByteArray out;
    QByteArray err;
};

// Where a locale made for the tests lives; empty while none was made.
inline QString& madeLocalePath()
{
    static QString path;
    return path;
}

inline ToolResult runTool(const QString& program, const QStringList& args, const QString& lcAll = "C",
                          const QString& stdoutFile = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_ALL", lcAll);
    if (!madeLocalePath().isEmpty()) env.insert("LOCPATH", madeLocalePath());
    p.setProcessEnvironment(env);
    if (!stdoutFile.isEmpty()) p.setStandardOutputFile(stdoutFile);
    p.start(program, args);
    if (!p.waitForFinished(30000)) return {};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

// Makes the UTF-8 locale "<source>.UTF-8" from the system's locale sources with localedef
// in a folder of the test run; returns the folder for LOCPATH, empty when it cannot.
inline QString makeLocale(const QString& source)
{
    static QTemporaryDir dir;
    if (!dir.isValid() || !QDir("/usr/share/i18n/locales").exists(source)) return {};
    const QString name = source + ".UTF-8";
    if (!QDir(dir.path()).exists(name)) {
        QProcess make;
        make.start("localedef", {"-i", source, "-f", "UTF-8", dir.filePath(name)});
        if (!make.waitForFinished(60000) || make.exitStatus() != QProcess::NormalExit
            || !QDir(dir.path()).exists(name))
            return {};
    }
    return dir.path();
}

// A locale whose decimal separator is a comma: an installed one, or one made for the run;
// empty when neither is possible.
inline QString commaLocale()
{
    QProcess probe;
    probe.start("locale", {"-a"});
    probe.waitForFinished();
    const QString available = QString::fromLocal8Bit(probe.readAllStandardOutput());
    for (const char* name : {"de_DE.utf8", "fr_FR.utf8", "de_DE.UTF-8"})
        if (available.contains(name, Qt::CaseInsensitive)) return name;
    madeLocalePath() = makeLocale("de_DE");
    return madeLocalePath().isEmpty() ? QString() : QString("de_DE.UTF-8");
}

}  // namespace orvanta::test
