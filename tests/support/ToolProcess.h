#pragma once

// Runs a command-line tool of this tree as a user would, under a chosen locale.
#include <QProcess>
#include <QString>
#include <QStringList>

namespace orvanta::test {

struct ToolResult {
    int exitCode = -1;  // -1: did not finish or crashed
    QByteArray out;
    QByteArray err;
};

inline ToolResult runTool(const QString& program, const QStringList& args,
                          const QString& lcAll = "C", const QString& stdoutFile = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_ALL", lcAll);
    p.setProcessEnvironment(env);
    if (!stdoutFile.isEmpty())
        p.setStandardOutputFile(stdoutFile);
    p.start(program, args);
    if (!p.waitForFinished(30000))
        return {};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

// An installed locale whose decimal separator is a comma; empty when there is none.
inline QString commaLocale()
{
    QProcess probe;
    probe.start("locale", {"-a"});
    probe.waitForFinished();
    const QString available = QString::fromLocal8Bit(probe.readAllStandardOutput());
    for (const char* name : {"de_DE.utf8", "fr_FR.utf8", "de_DE.UTF-8"})
        if (available.contains(name, Qt::CaseInsensitive))
            return name;
    return {};
}

}  // namespace orvanta::test
