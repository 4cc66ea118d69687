#pragma once

// Runs a command-line tool of this tree as a user would, under a chosen locale.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace orvanta::test {

struct ToolResult {
    int exitCode = -1;  // -1: did not finish or crashed
    QByteArray out;
    QByteArray err;
};

// A PDF names the moment it was made (twice: made and modified); nothing else may differ
// between two makings of one drawing.
inline QByteArray WithoutPdfDates(QByteArray bytes)
{
    for (const char* key : {"/CreationDate (", "/ModDate ("}) {
        const auto at = bytes.indexOf(key);
        if (at >= 0) bytes.remove(at, bytes.indexOf(')', at) - at);
    }
    return bytes;
}

// Where a locale made for the tests lives; empty while none was made.
inline QString& madeLocalePath()
{
    static QString path;
    return path;
}

// extraEnv: "NAME=value" entries set for this run only.
inline ToolResult runTool(const QString& program, const QStringList& args, const QString& lcAll = "C",
                          const QString& stdoutFile = {}, const QStringList& extraEnv = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_ALL", lcAll);
    if (!madeLocalePath().isEmpty()) env.insert("LOCPATH", madeLocalePath());
    for (const QString& entry : extraEnv) {
        const qsizetype equals = entry.indexOf(QLatin1Char('='));
        env.insert(entry.left(equals), entry.mid(equals + 1));
    }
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

// A HOME and an XDG_RUNTIME_DIR for a second user that a test runs a tool as, and a copy
// of the tool that user can reach: made in the system's temporary folder (the build tree
// may lie in a folder only its owner can enter), owned by that user, removed with the
// object.
class OtherUserHome {
public:
    OtherUserHome(uid_t uid, gid_t gid)
        : m_dir(QDir::tempPath() + QStringLiteral("/orvanta-user-XXXXXX"))
    {
        if (!m_dir.isValid() || ::chmod(QFile::encodeName(m_dir.path()).constData(), 0755) != 0) return;
        for (const char* name : {"home", "runtime"}) {
            const QByteArray path = QFile::encodeName(m_dir.filePath(QString::fromLatin1(name)));
            if (::mkdir(path.constData(), 0700) != 0 || ::chown(path.constData(), uid, gid) != 0) return;
        }
        m_ready = true;
    }
    bool isValid() const { return m_ready; }
    // A copy of the program that user can run, with the helpers beside it that it runs
    // (NAME-*): the build tree may be out of its reach. Empty when it could not be made.
    QString reachableCopy(const QString& program) const
    {
        const QFileInfo info(program);
        QStringList names =
            QDir(info.absolutePath())
                .entryList({info.fileName() + QStringLiteral("-*")}, QDir::Files | QDir::Executable);
        names.prepend(info.fileName());
        for (const QString& name : names) {
            const QString copy = m_dir.filePath(name);
            if (!QFile::exists(copy) && !QFile::copy(info.absolutePath() + QLatin1Char('/') + name, copy))
                return {};
            if (::chmod(QFile::encodeName(copy).constData(), 0755) != 0) return {};
        }
        return m_dir.filePath(info.fileName());
    }
    QString home() const { return m_dir.filePath(QStringLiteral("home")); }
    QString runtime() const { return m_dir.filePath(QStringLiteral("runtime")); }
    // For runTool's extraEnv.
    QStringList environment() const
    {
        return {QStringLiteral("HOME=") + home(), QStringLiteral("XDG_RUNTIME_DIR=") + runtime(),
                QStringLiteral("XDG_CACHE_HOME=") + home() + QStringLiteral("/.cache")};
    }

private:
    QTemporaryDir m_dir;
    bool m_ready = false;
};

}  // namespace orvanta::test
