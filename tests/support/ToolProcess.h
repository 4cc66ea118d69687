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

inline ToolResult runTool(const QString& program, const QStringList& args,
                          const QString& lcAll = "C", const QString& stdoutFile = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_ALL", lcAll);
    if (!madeLocalePath().isEmpty())
        env.insert("LOCPATH", madeLocalePath());
    p.setProcessEnvironment(env);
    if (!stdoutFile.isEmpty())
        p.setStandardOutputFile(stdoutFile);
    p.start(program, args);
    if (!p.waitForFinished(30000))
        return {};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

// A locale whose decimal separator is a comma: an installed one, or one made from the
// system's locale sources with localedef; empty when neither is possible.
inline QString commaLocale()
{
    QProcess probe;
    probe.start("locale", {"-a"});
    probe.waitForFinished();
    const QString available = QString::fromLocal8Bit(probe.readAllStandardOutput());
    for (const char* name : {"de_DE.utf8", "fr_FR.utf8", "de_DE.UTF-8"})
        if (available.contains(name, Qt::CaseInsensitive))
            return name;
    static QTemporaryDir dir;
    if (!dir.isValid() || !QDir("/usr/share/i18n/locales").exists("de_DE"))
        return {};
    const QString name = "de_DE.UTF-8";
    if (!QDir(dir.path()).exists(name)) {
        QProcess make;
        make.start("localedef", {"-i", "de_DE", "-f", "UTF-8", dir.filePath(name)});
        if (!make.waitForFinished(60000) || make.exitCode() != 0)
            return {};
    }
    madeLocalePath() = dir.path();
    return name;
}

}  // namespace orvanta::test
