#include "files/SafeFile.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <string>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

using orvanta::files::CheckWritable;
using orvanta::files::WriteFileSafely;
using orvanta::files::WriteMethod;

Q_DECLARE_METATYPE(WriteMethod)

namespace {

constexpr mode_t kTestUmask = 027;
constexpr qint64 kRoomLeft = 20 * 1024;
constexpr char kAttribute[] = "user.orvanta.note";

QByteArray pattern(int size, char seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed + i % 23);
    return bytes;
}

bool writeRaw(const QByteArray& path, const QByteArray& bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    const bool whole = ::write(fd, bytes.constData(), static_cast<size_t>(bytes.size())) == bytes.size();
    return ::close(fd) == 0 && whole;
}

QByteArray readRaw(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY);
    if (fd < 0) return QByteArray("<unreadable>");
    QByteArray bytes;
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<int>(got));
    ::close(fd);
    return bytes;
}

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

qint64 freeBytes(const QByteArray& folder)
{
    struct statvfs room { };
    if (::statvfs(folder.constData(), &room) != 0) return -1;
    return static_cast<qint64>(room.f_bavail) * static_cast<qint64>(room.f_frsize);
}

struct Outcome {
    int error = -1;
    WriteMethod method = WriteMethod::Created;
    bool reasonNamed = false;  // the reason starts with the system's text for the error
    bool noBackup = false;  // the reason says no backup could be made
    char earlierBackup[512] = {};  // the backup the reason says an interrupted save left
    char notice[512] = {};
};

// Saves, or with check only asks whether the save could go ahead.
Outcome runWriter(const QByteArray& path, const QByteArray& bytes, bool check = false)
{
    const std::string name(path.constData(), static_cast<size_t>(path.size()));
    const auto result =
        check ? CheckWritable(name)
              : WriteFileSafely(name, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    Outcome outcome;
    outcome.error = result.error;
    outcome.method = result.method;
    outcome.reasonNamed =
        result.ok() ? result.reason.empty() : result.reason.rfind(std::strerror(result.error), 0) == 0;
    outcome.noBackup = result.reason.find("no backup") != std::string::npos;
    const std::string told = "an interrupted save left the old file as " + result.backup;
    if (!result.backup.empty() && result.reason.find(told) != std::string::npos)
        std::strncpy(outcome.earlierBackup, result.backup.c_str(), sizeof outcome.earlierBackup - 1);
    std::strncpy(outcome.notice, result.notice.c_str(), sizeof outcome.notice - 1);
    return outcome;
}

// Root passes every permission check, so those rows write from a child process that has
// become an ordinary user for good; a lowered file-size limit also stays in the child.
// env: "NAME=value" entries the child sets before it writes (its own HOME and cache folder).
struct ChildLimits {
    bool asOtherUser = false;
    uid_t uid = 0;
    gid_t gid = 0;
    rlim_t fileSize = RLIM_INFINITY;
    QByteArrayList env;
};

// In a forked child only: takes on the limits for good.
bool becomeChild(const ChildLimits& limits)
{
    for (const QByteArray& entry : limits.env) {
        const int equals = entry.indexOf('=');
        if (::setenv(entry.left(equals).constData(), entry.mid(equals + 1).constData(), 1) != 0) return false;
    }
    if (limits.asOtherUser
        && (::setgroups(0, nullptr) != 0 || ::setgid(limits.gid) != 0 || ::setuid(limits.uid) != 0))
        return false;
    if (limits.fileSize != RLIM_INFINITY) {
        // A write past the limit then fails with EFBIG instead of ending the process.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit lowered {limits.fileSize, limits.fileSize};
        if (::setrlimit(RLIMIT_FSIZE, &lowered) != 0) return false;
    }
    return true;
}

Outcome runWriterInChild(const ChildLimits& limits, const QByteArray& path, const QByteArray& bytes,
                         bool check = false)
{
    int channel[2];
    if (::pipe(channel) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        Outcome outcome;
        if (becomeChild(limits)) outcome = runWriter(path, bytes, check);
        const bool sent = ::write(channel[1], &outcome, sizeof outcome) == sizeof outcome;
        ::_exit(sent ? 0 : 1);
    }
    ::close(channel[1]);
    Outcome outcome;
    if (child < 0 || ::read(channel[0], &outcome, sizeof outcome) != sizeof outcome) outcome = {};
    ::close(channel[0]);
    if (child > 0) ::waitpid(child, nullptr, 0);
    return outcome;
}

// A small tmpfs for the full-disk and read-only-medium rows, unmounted however the row ends.
class SmallMedium {
public:
    explicit SmallMedium(const QByteArray& folder)
        : m_folder(folder)
    {
        m_mounted = ::mount("tmpfs", folder.constData(), "tmpfs", 0, "size=64k,mode=0777") == 0;
        m_error = m_mounted ? 0 : errno;
    }
    ~SmallMedium()
    {
        if (m_mounted) ::umount2(m_folder.constData(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }
    QByteArray whyNot() const
    {
        return QByteArray("a tmpfs cannot be mounted here: ") + std::strerror(m_error);
    }
    bool makeReadOnly()
    {
        return ::mount("tmpfs", m_folder.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k") == 0;
    }

private:
    QByteArray m_folder;
    bool m_mounted = false;
    int m_error = 0;
};

class UmaskScope {
public:
    explicit UmaskScope(mode_t mask)
        : m_old(::umask(mask))
    {
    }
    ~UmaskScope() { ::umask(m_old); }

private:
    mode_t m_old;
};

// A writer in a child process, started once it has taken on its limits; go, when valid,
// holds it back until it reads a byte from it (every child inherits the other end too, so
// closing it would never reach them). The outcome comes back on the
// returned descriptor.
struct Writer {
    pid_t pid = -1;
    int outcome = -1;
};

Writer startWriter(const ChildLimits& limits, const QByteArray& path, const QByteArray& bytes, int go = -1)
{
    int ready[2];
    int result[2];
    if (::pipe(ready) != 0) return {};
    if (::pipe(result) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        ::close(result[0]);
        const bool ok = becomeChild(limits);
        const bool told = ::write(ready[1], "r", 1) == 1;
        ::close(ready[1]);
        char start;
        if (go >= 0 && ::read(go, &start, 1) != 1) ::_exit(2);
        Outcome outcome;
        if (ok && told) outcome = runWriter(path, bytes);
        const bool sent = ::write(result[1], &outcome, sizeof outcome) == sizeof outcome;
        ::_exit(sent && outcome.error == 0 ? 0 : 1);
    }
    ::close(ready[1]);
    ::close(result[1]);
    char byte;
    if (child < 0 || ::read(ready[0], &byte, 1) != 1) {
        ::close(ready[0]);
        ::close(result[0]);
        return {};
    }
    ::close(ready[0]);
    return {child, result[0]};
}

Outcome finishWriter(const Writer& writer)
{
    Outcome outcome;
    if (writer.outcome < 0 || ::read(writer.outcome, &outcome, sizeof outcome) != sizeof outcome)
        outcome = {};
    if (writer.outcome >= 0) ::close(writer.outcome);
    if (writer.pid > 0) ::waitpid(writer.pid, nullptr, 0);
    return outcome;
}

QStringList matching(const QString& folder, const QString& pattern)
{
    return QDir(folder).entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// A save in a child that the test traces, killed with SIGKILL as it enters its killAt-th
// system call: a kill at any step of the save, the same step on every run. calls counts
// the calls it entered (with a killAt past the end: how many a whole save makes).
struct TracedSave {
    bool killed = false;
    int calls = 0;
    Outcome outcome;
};

TracedSave tracedSave(const ChildLimits& limits, const QByteArray& path, const QByteArray& bytes, int killAt)
{
    TracedSave traced;
    int result[2];
    if (::pipe(result) != 0) return traced;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(result[0]);
        const bool ok = becomeChild(limits);
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(3);
        ::raise(SIGSTOP);
        Outcome outcome;
        if (ok) outcome = runWriter(path, bytes);
        const bool sent = ::write(result[1], &outcome, sizeof outcome) == sizeof outcome;
        ::_exit(sent ? 0 : 1);
    }
    ::close(result[1]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) {
        ::close(result[0]);
        traced.calls = -1;
        return traced;
    }
    ::ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    long deliver = 0;
    for (;;) {
        ::ptrace(PTRACE_SYSCALL, child, nullptr, reinterpret_cast<void*>(deliver));
        deliver = 0;
        if (::waitpid(child, &status, 0) != child || WIFEXITED(status) || WIFSIGNALED(status)) break;
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            deliver = WSTOPSIG(status);  // a signal of its own: passed on
            continue;
        }
        __ptrace_syscall_info info {};
        if (::ptrace(PTRACE_GET_SYSCALL_INFO, child, reinterpret_cast<void*>(sizeof info), &info) <= 0
            || info.op != PTRACE_SYSCALL_INFO_ENTRY)
            continue;
        if (++traced.calls == killAt) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            traced.killed = true;
            break;
        }
    }
    if (!traced.killed && ::read(result[0], &traced.outcome, sizeof traced.outcome) != sizeof traced.outcome)
        traced.outcome = {};
    ::close(result[0]);
    return traced;
}

// The files named as backups, and the temporaries, in the folders a save may put them.
QStringList filesIn(const QStringList& folders, const QString& pattern)
{
    QStringList found;
    for (const QString& folder : folders)
        for (const QString& name : matching(folder, pattern)) found << folder + QLatin1Char('/') + name;
    return found;
}

}  // namespace

class SafeFileTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void savesKeepingTheFile_data();
    void savesKeepingTheFile();
    void refusalsKeepTheOldFile_data();
    void refusalsKeepTheOldFile();
    void killedWritersLeaveTheOldBytes_data();
    void killedWritersLeaveTheOldBytes();
    void concurrentWritersGiveOneWholeFile_data();
    void concurrentWritersGiveOneWholeFile();
    void aHeldLockRefusesTheSave_data();
    void aHeldLockRefusesTheSave();
    void newFilesLockNothingElse_data();
    void newFilesLockNothingElse();
    void killsLeaveOneWholeBackup_data();
    void killsLeaveOneWholeBackup();
    void longNamesSaveAndSweep_data();
    void longNamesSaveAndSweep();
    void pathsThatAreNoPlainFile_data();
    void pathsThatAreNoPlainFile();

private:
    void leaveRoom();

    bool m_root = false;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SmallMedium> m_medium;
    QByteArray m_folder;  // "f" in a fresh temporary folder that a second user can reach
    QByteArray m_home;  // the second user's home, beside "f" and owned by it
    QByteArrayList m_childEnv;  // what a child writer sets: its HOME and cache folder
    uid_t m_otherUid = 0;
    gid_t m_otherGid = 0;
};

void SafeFileTest::initTestCase()
{
    m_root = ::geteuid() == 0;
    if (const passwd* nobody = ::getpwnam("nobody")) {
        m_otherUid = nobody->pw_uid;
        m_otherGid = nobody->pw_gid;
    }
}

// Every row names its setup and whether a second user saves; the rows on a nearly full
// disk or a read-only medium get a small tmpfs of their own.
void SafeFileTest::init()
{
    QFETCH(QString, setup);
    QFETCH(bool, asOtherUser);
    if (asOtherUser && (!m_root || m_otherUid == 0))
        QSKIP("needs root and the user \"nobody\" to save as a second user");

    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(::chmod(QFile::encodeName(m_dir->path()).constData(), 0755) == 0);
    m_folder = QFile::encodeName(m_dir->filePath(QStringLiteral("f")));
    QVERIFY(::mkdir(m_folder.constData(), 0755) == 0);
    // Every child writer gets a home of its own, never the build tree's.
    m_home = QFile::encodeName(m_dir->filePath(QStringLiteral("home")));
    QVERIFY(::mkdir(m_home.constData(), 0700) == 0);
    if (asOtherUser) QVERIFY(::chown(m_home.constData(), m_otherUid, m_otherGid) == 0);
    m_childEnv = {"HOME=" + m_home, "XDG_CACHE_HOME=" + m_home + "/.cache"};

    if (setup.startsWith(QLatin1String("nearly full")) || setup == QLatin1String("read-only medium")) {
        if (!m_root) QSKIP("mounting a small tmpfs needs root");
        m_medium = std::make_unique<SmallMedium>(m_folder);
        if (!m_medium->mounted()) QSKIP(m_medium->whyNot().constData());
    }
}

void SafeFileTest::cleanup()
{
    m_medium.reset();
    m_dir.reset();
}

// Fills the medium up to 20 KiB: no room for a second copy beside a 30,000-byte file.
void SafeFileTest::leaveRoom()
{
    const qint64 filler = freeBytes(m_folder) - kRoomLeft;
    QVERIFY(filler > 0);
    QVERIFY(writeRaw(m_folder + "/filler", QByteArray(static_cast<int>(filler), 'f')));
    QCOMPARE(freeBytes(m_folder), kRoomLeft);
}

// Each row prepares the folder "f" and its file "dish.txt" (30,000 bytes, unless "new"),
// then writes 26,149 bytes to it, as the user and on the medium the row names.
void SafeFileTest::savesKeepingTheFile_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("asOtherUser");
    QTest::addColumn<WriteMethod>("method");

    QTest::newRow("new file") << "new" << false << WriteMethod::Created;
    QTest::newRow("new file through a dangling link") << "dangling link" << false << WriteMethod::Created;
    QTest::newRow("replaced by rename") << "plain" << false << WriteMethod::Replaced;
    QTest::newRow("another user's file replaced by root")
        << "owned by other" << false << WriteMethod::Replaced;
    QTest::newRow("extended attribute kept") << "attribute" << false << WriteMethod::Replaced;
    QTest::newRow("written through a link") << "link" << false << WriteMethod::Replaced;
    QTest::newRow("hard link") << "hard link" << false << WriteMethod::InPlace;
    QTest::newRow("folder forbids a new file") << "locked folder" << true << WriteMethod::InPlace;
    // Taken for the old file of an interrupted save; this user cannot remove it, and is told.
    QTest::newRow("folder forbids a new file, another user's backup beside")
        << "locked folder, backup" << true << WriteMethod::InPlace;
    QTest::newRow("owner cannot be kept") << "owned by root" << true << WriteMethod::InPlace;
    QTest::newRow("group cannot be kept") << "group root" << true << WriteMethod::InPlace;
    QTest::newRow("sticky folder, another user's file") << "sticky" << true << WriteMethod::InPlace;
    QTest::newRow("nearly full disk, fits in place") << "nearly full" << false << WriteMethod::InPlace;
    QTest::newRow("nearly full disk, old file smaller")
        << "nearly full, grows" << false << WriteMethod::InPlace;
}

void SafeFileTest::savesKeepingTheFile()
{
    QFETCH(QString, setup);
    QFETCH(bool, asOtherUser);
    QFETCH(WriteMethod, method);

    const QByteArray folder = m_folder;
    const QByteArray path = folder + "/dish.txt";
    const QByteArray sibling = folder + "/other.txt";

    const bool grows = setup == QLatin1String("nearly full, grows");
    const QByteArray oldBytes = pattern(grows ? 22000 : 30000, 'a');
    const QByteArray newBytes = pattern(26149, 'A');
    QByteArray realFile = path;  // the file that receives the bytes
    if (setup == QLatin1String("link") || setup == QLatin1String("dangling link")) {
        realFile = folder + "/real.txt";
        QVERIFY(::symlink("real.txt", path.constData()) == 0);
    }
    if (setup != QLatin1String("new") && setup != QLatin1String("dangling link"))
        QVERIFY(writeRaw(realFile, oldBytes));
    if (setup == QLatin1String("plain")) QVERIFY(::chmod(path.constData(), 0604) == 0);
    if (setup == QLatin1String("hard link")) QVERIFY(::link(path.constData(), sibling.constData()) == 0);
    if (setup == QLatin1String("attribute") && ::setxattr(path.constData(), kAttribute, "kept", 4, 0) != 0)
        QSKIP("this file system keeps no user attributes");
    if (setup == QLatin1String("owned by other"))
        QVERIFY(::chown(path.constData(), m_otherUid, m_otherGid) == 0);
    if (setup.startsWith(QLatin1String("locked folder")))
        QVERIFY(::chown(path.constData(), m_otherUid, m_otherGid) == 0);
    const QByteArray earlierBackup = path + ".orvanta-backup";
    if (setup == QLatin1String("locked folder, backup")) QVERIFY(writeRaw(earlierBackup, "older bytes"));
    if (setup == QLatin1String("owned by root") || setup == QLatin1String("sticky")) {
        QVERIFY(::chmod(path.constData(), 0666) == 0);
        QVERIFY(::chmod(folder.constData(), setup == QLatin1String("sticky") ? 01777 : 0777) == 0);
    }
    if (setup == QLatin1String("group root")) {
        QVERIFY(::chown(path.constData(), m_otherUid, 0) == 0);
        QVERIFY(::chmod(path.constData(), 0664) == 0);
        QVERIFY(::chmod(folder.constData(), 0777) == 0);
    }
    if (m_medium) leaveRoom();
    if (QTest::currentTestFailed()) return;

    struct stat before { };
    const bool existed = ::stat(realFile.constData(), &before) == 0;
    const QStringList entriesBefore = entries(QFile::decodeName(folder));

    // Asked first, the check agrees and leaves the folder as it was.
    const ChildLimits childLimits {true, m_otherUid, m_otherGid, RLIM_INFINITY, m_childEnv};
    const Outcome checked =
        asOtherUser ? runWriterInChild(childLimits, path, newBytes, true) : runWriter(path, newBytes, true);
    QCOMPARE(checked.error, 0);
    QCOMPARE(entries(QFile::decodeName(folder)), entriesBefore);

    Outcome outcome;
    {
        UmaskScope mask(kTestUmask);
        outcome = asOtherUser ? runWriterInChild({true, m_otherUid, m_otherGid, RLIM_INFINITY, m_childEnv},
                                                 path, newBytes)
                              : runWriter(path, newBytes);
    }
    QCOMPARE(outcome.error, 0);
    QVERIFY(outcome.reasonNamed);
    QCOMPARE(outcome.method, method);
    QCOMPARE(readRaw(realFile), newBytes);
    const bool backupStays = setup == QLatin1String("locked folder, backup");
    QCOMPARE(QByteArray(outcome.notice),
             backupStays ? "an interrupted save left the old file as " + earlierBackup : QByteArray());
    if (backupStays) QCOMPARE(readRaw(earlierBackup), QByteArray("older bytes"));

    QStringList expectedEntries = entriesBefore;
    if (!existed) {
        expectedEntries << QFile::decodeName(realFile.mid(folder.size() + 1));
        expectedEntries.sort();
    }
    QCOMPARE(entries(QFile::decodeName(folder)), expectedEntries);  // no temporary file left

    struct stat after { };
    QVERIFY(::stat(realFile.constData(), &after) == 0);
    QVERIFY(S_ISREG(after.st_mode));
    if (setup.contains(QLatin1String("link")) && setup != QLatin1String("hard link")) {
        struct stat link { };
        QVERIFY(::lstat(path.constData(), &link) == 0);
        QVERIFY2(S_ISLNK(link.st_mode), "the link was replaced by a file");
    }
    if (!existed) {
        QCOMPARE(after.st_mode & 07777, 0666 & ~kTestUmask);
        return;
    }
    QCOMPARE(after.st_mode & 07777, before.st_mode & 07777);
    QCOMPARE(after.st_uid, before.st_uid);
    QCOMPARE(after.st_gid, before.st_gid);
    QCOMPARE(after.st_nlink, before.st_nlink);
    QCOMPARE(after.st_ino == before.st_ino, method == WriteMethod::InPlace);
    if (setup == QLatin1String("hard link")) QCOMPARE(readRaw(sibling), newBytes);
    if (setup == QLatin1String("attribute")) {
        char value[16] = {};
        QCOMPARE(::getxattr(path.constData(), kAttribute, value, sizeof value), ssize_t(4));
        QCOMPARE(QByteArray(value), QByteArray("kept"));
    }
}

// Each row's save must fail with the system's reason and leave the folder as it was,
// the old file's bytes included.
void SafeFileTest::refusalsKeepTheOldFile_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QByteArray>("name");  // relative to the folder "f"
    QTest::addColumn<bool>("asOtherUser");
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("checkedFirst");  // the check before the work refuses it too

    QTest::newRow("name of a folder") << "folder" << QByteArray("sub") << false << EISDIR << true;
    QTest::newRow("missing folder") << "" << QByteArray("gone/dish.txt") << false << ENOENT << true;
    QTest::newRow("folder is a file") << "" << QByteArray("dish.txt/dish.txt") << false << ENOTDIR << true;
    QTest::newRow("a socket") << "socket" << QByteArray("socket") << false << EINVAL << true;
    QTest::newRow("link loop") << "loop" << QByteArray("loop") << false << ELOOP << true;
    QTest::newRow("NUL in the path") << "" << QByteArray("dish.txt\0x", 10) << false << EINVAL << true;
    QTest::newRow("name too long") << "" << QByteArray(256, 'n') << false << ENAMETOOLONG << true;
    QTest::newRow("read-only file") << "read-only file" << QByteArray("dish.txt") << true << EACCES << true;
    QTest::newRow("read-only folder, new file")
        << "locked folder" << QByteArray("new.txt") << true << EACCES << true;
    QTest::newRow("read-only file in a read-only folder")
        << "locked all" << QByteArray("dish.txt") << true << EACCES << true;
    QTest::newRow("nearly full disk, no room even in place")
        << "nearly full" << QByteArray("dish.txt") << false << ENOSPC << false;
    QTest::newRow("nearly full disk, new file")
        << "nearly full" << QByteArray("new.txt") << false << ENOSPC << false;
    QTest::newRow("in place, no folder takes a backup")
        << "no backup" << QByteArray("dish.txt") << true << EACCES << false;
    QTest::newRow("in place, past the file-size limit")
        << "size limit" << QByteArray("dish.txt") << false << EFBIG << false;
    QTest::newRow("read-only medium")
        << "read-only medium" << QByteArray("dish.txt") << false << EROFS << true;
}

void SafeFileTest::refusalsKeepTheOldFile()
{
    QFETCH(QString, setup);
    QFETCH(QByteArray, name);
    QFETCH(bool, asOtherUser);
    QFETCH(int, error);
    QFETCH(bool, checkedFirst);

    const QByteArray folder = m_folder;
    const QByteArray oldPath = folder + "/dish.txt";

    const QByteArray oldBytes = pattern(30000, 'a');
    QVERIFY(writeRaw(oldPath, oldBytes));
    // Larger than the old file and the room left together, or than the size limit.
    const bool large = setup == QLatin1String("nearly full") || setup == QLatin1String("size limit");
    const QByteArray newBytes = pattern(large ? 60000 : 26149, 'A');
    if (setup == QLatin1String("folder")) QVERIFY(::mkdir(folder + "/sub", 0755) == 0);
    int socketFd = -1;
    if (setup == QLatin1String("socket")) {
        socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const QByteArray socketPath = folder + "/socket";
        QVERIFY(socketPath.size() < int(sizeof address.sun_path));
        std::memcpy(address.sun_path, socketPath.constData(), static_cast<size_t>(socketPath.size()));
        QVERIFY(::bind(socketFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0);
    }
    if (setup == QLatin1String("loop")) QVERIFY(::symlink("loop", folder + "/loop") == 0);
    if (setup == QLatin1String("read-only file")) {
        QVERIFY(::chown(oldPath.constData(), m_otherUid, m_otherGid) == 0);
        QVERIFY(::chmod(oldPath.constData(), 0444) == 0);
        QVERIFY(::chmod(folder.constData(), 0777) == 0);
    }
    if (setup == QLatin1String("size limit"))  // a second link makes it a rewrite in place
        QVERIFY(::link(oldPath.constData(), folder + "/other.txt") == 0);
    if (setup == QLatin1String("locked all")) QVERIFY(::chmod(oldPath.constData(), 0444) == 0);
    // The second user may write the file but create nothing: not beside it, not in its
    // cache folder, not in its temporary folder.
    const QByteArray closed = folder + "/closed";
    if (setup == QLatin1String("no backup")) {
        QVERIFY(::chown(oldPath.constData(), m_otherUid, m_otherGid) == 0);
        QVERIFY(::mkdir(closed.constData(), 0755) == 0);
    }
    if (setup == QLatin1String("nearly full")) leaveRoom();
    if (QTest::currentTestFailed()) return;
    if (setup == QLatin1String("read-only medium")) QVERIFY(m_medium->makeReadOnly());

    const QStringList entriesBefore = entries(QFile::decodeName(folder));
    const QByteArray path = folder + "/" + name;
    ChildLimits limits {asOtherUser, m_otherUid, m_otherGid, RLIM_INFINITY, m_childEnv};
    if (setup == QLatin1String("size limit")) limits.fileSize = 40000;
    if (setup == QLatin1String("no backup")) limits.env = {"XDG_CACHE_HOME=" + closed, "TMPDIR=" + closed};
    const bool inChild = asOtherUser || setup == QLatin1String("size limit");
    const Outcome checked =
        inChild ? runWriterInChild(limits, path, newBytes, true) : runWriter(path, newBytes, true);
    QCOMPARE(checked.error, checkedFirst ? error : 0);
    QVERIFY(checked.reasonNamed);
    QCOMPARE(entries(QFile::decodeName(folder)), entriesBefore);

    const Outcome outcome = inChild ? runWriterInChild(limits, path, newBytes) : runWriter(path, newBytes);
    if (socketFd >= 0) ::close(socketFd);

    QCOMPARE(outcome.error, error);
    QVERIFY2(outcome.reasonNamed, "the reason is not the system's text");
    QCOMPARE(outcome.noBackup, setup == QLatin1String("no backup"));
    QCOMPARE(entries(QFile::decodeName(folder)), entriesBefore);
    QCOMPARE(readRaw(oldPath), oldBytes);
}

// Each row saves 8 MB over a 6 MB "dish.pdf" from a child process and kills it with
// SIGKILL at kKillPoints moments spread over the time a whole save takes, and on round after
// round (a loaded machine stretches the saves) until kEnoughKills came while the child was still
// saving and, for an in-place row, at least one came while the target was damaged. After every
// kill the file must hold the old or the new bytes, whole, or, while an in-place rewrite
// was under way, the backup the row names must hold the old bytes (or, where an earlier
// interrupted save left a backup, that backup's), whole and private. Temporaries and
// backups a kill leaves are gone after the next save.
void SafeFileTest::killedWritersLeaveTheOldBytes_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("asOtherUser");
    QTest::addColumn<QString>("backupIn");  // "" for none, "beside" or "cache"

    QTest::newRow("rename") << "plain" << false << "";
    QTest::newRow("in place, hard link") << "hard link" << false << "beside";
    QTest::newRow("in place, folder forbids a new file") << "locked folder" << true << "cache";
    QTest::newRow("in place, an earlier backup beside") << "earlier backup" << false << "beside";
}

void SafeFileTest::killedWritersLeaveTheOldBytes()
{
    QFETCH(QString, setup);
    QFETCH(bool, asOtherUser);
    QFETCH(QString, backupIn);
    constexpr int kKillPoints = 40;
    constexpr int kEnoughKills = 20;
    constexpr int kMaxKills = 200;

    const QByteArray path = m_folder + "/dish.pdf";
    const QByteArray oldBytes = pattern(6 << 20, 'a');
    const QByteArray newBytes = pattern(8 << 20, 'A');
    const QByteArray earlier = pattern(1000, '0');
    const QByteArray earlierPath = path + ".orvanta-backup";
    QVERIFY(writeRaw(path, oldBytes));
    if (setup != QLatin1String("plain"))
        QVERIFY(::link(path.constData(), (m_folder + "/other.pdf").constData()) == 0);
    if (setup == QLatin1String("locked folder")) {
        QVERIFY(::unlink((m_folder + "/other.pdf").constData()) == 0);
        QVERIFY(::chown(path.constData(), m_otherUid, m_otherGid) == 0);
    }
    if (setup == QLatin1String("earlier backup")) QVERIFY(writeRaw(earlierPath, earlier));

    const QString folder = QFile::decodeName(m_folder);
    const QString cache = QFile::decodeName(m_home) + QStringLiteral("/.cache/orvanta");
    const QString backupFolder = backupIn == QLatin1String("cache") ? cache : folder;
    const QString backupPattern = backupIn == QLatin1String("cache")
                                      ? QStringLiteral("dish.pdf~*.orvanta-backup")
                                      : QStringLiteral("dish.pdf.orvanta-backup");
    // An earlier backup is taken for the old file: the target may be damaged.
    const QByteArray backedUp = setup == QLatin1String("earlier backup") ? earlier : oldBytes;
    const ChildLimits limits {asOtherUser, m_otherUid, m_otherGid, RLIM_INFINITY, m_childEnv};

    // How long a whole save takes here, the slowest of three.
    qint64 wholeSave = 0;
    for (int i = 0; i < 3; ++i) {
        QVERIFY(writeRaw(path, oldBytes));
        QElapsedTimer timer;
        const Writer writer = startWriter(limits, path, newBytes);
        QVERIFY(writer.pid > 0);
        timer.start();
        const Outcome outcome = finishWriter(writer);
        wholeSave = std::max(wholeSave, timer.nsecsElapsed());
        QCOMPARE(outcome.error, 0);
        QCOMPARE(readRaw(path), newBytes);
    }

    int kills = 0, killedRunning = 0, leftOld = 0, leftNew = 0, leftToBackup = 0, leftTemporaries = 0;
    const auto enough = [&] {
        return killedRunning >= kEnoughKills && (backupIn.isEmpty() || leftToBackup > 0);
    };
    for (; kills < kKillPoints || (kills < kMaxKills && !enough()); ++kills) {
        const int point = kills % kKillPoints;
        QVERIFY(writeRaw(path, oldBytes));
        if (setup == QLatin1String("earlier backup"))
            QVERIFY(writeRaw(earlierPath, earlier) && ::chmod(earlierPath.constData(), 0600) == 0);
        const Writer writer = startWriter(limits, path, newBytes);
        QVERIFY(writer.pid > 0);
        const qint64 delay = wholeSave * (2 * point + 1) / (2 * kKillPoints);
        const timespec pause {static_cast<time_t>(delay / 1000000000), static_cast<long>(delay % 1000000000)};
        ::nanosleep(&pause, nullptr);
        ::kill(writer.pid, SIGKILL);
        int status = 0;
        QCOMPARE(::waitpid(writer.pid, &status, 0), writer.pid);
        ::close(writer.outcome);
        if (WIFSIGNALED(status)) ++killedRunning;

        const QByteArray now = readRaw(path);
        const QStringList backups = matching(backupFolder, backupPattern);
        if (now == oldBytes) {
            ++leftOld;
        } else if (now == newBytes) {
            ++leftNew;
        } else {
            QVERIFY2(!backupIn.isEmpty(),
                     qPrintable(QStringLiteral("kill %1 left a damaged file").arg(point)));
            QCOMPARE(backups.size(), 1);
            const QByteArray backup = QFile::encodeName(backupFolder + QLatin1Char('/') + backups.first());
            QCOMPARE(readRaw(backup), backedUp);
            struct stat info { };
            QVERIFY(::stat(backup.constData(), &info) == 0);
            QCOMPARE(info.st_mode & 0777, mode_t(0600));
            ++leftToBackup;
        }
        // Never overwritten; removed only by a save that went through.
        if (setup == QLatin1String("earlier backup") && now != newBytes)
            QCOMPARE(readRaw(earlierPath), earlier);
        for (const QString& backup : backups)
            QVERIFY(QFile::remove(backupFolder + QLatin1Char('/') + backup));
        if (!matching(folder, QStringLiteral(".dish.pdf.orvanta-*.tmp")).isEmpty()) ++leftTemporaries;
    }
    QVERIFY(writeRaw(path, oldBytes));
    QCOMPARE(finishWriter(startWriter(limits, path, newBytes)).error, 0);
    QCOMPARE(readRaw(path), newBytes);
    QCOMPARE(matching(folder, QStringLiteral(".dish.pdf.orvanta-*.tmp")), QStringList());
    QCOMPARE(matching(backupFolder, backupPattern), QStringList());

    qInfo("%d kills over %.1f ms: %d while saving; left the old file %d, the new %d, the old bytes in the "
          "backup %d; %d left a temporary",
          kills, wholeSave / 1e6, killedRunning, leftOld, leftNew, leftToBackup, leftTemporaries);
    QVERIFY2(enough(), "the kills never came while the file was being saved");
}

// Two children save different bytes to one file at the same moment, kRounds times: both
// succeed, one after the other, and the file is one of them, whole.
void SafeFileTest::concurrentWritersGiveOneWholeFile_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("asOtherUser");

    QTest::newRow("rename") << "plain" << false;
    QTest::newRow("in place, hard link") << "hard link" << false;
    QTest::newRow("both create it") << "new" << false;
}

void SafeFileTest::concurrentWritersGiveOneWholeFile()
{
    QFETCH(QString, setup);
    constexpr int kRounds = 10;

    const QByteArray path = m_folder + "/dish.pdf";
    const QByteArray sibling = m_folder + "/other.pdf";
    const QByteArray first = pattern(3 << 20, 'A');
    const QByteArray second = pattern(4 << 20, 'a');
    QVERIFY(writeRaw(path, pattern(1000, '0')));
    if (setup == QLatin1String("hard link")) QVERIFY(::link(path.constData(), sibling.constData()) == 0);
    const QStringList entriesBefore = entries(QFile::decodeName(m_folder));
    const bool created = setup == QLatin1String("new");
    const ChildLimits limits {false, 0, 0, RLIM_INFINITY, m_childEnv};

    int firstWon = 0;
    for (int round = 0; round < kRounds; ++round) {
        if (created) QVERIFY(::unlink(path.constData()) == 0);
        int go[2];
        QVERIFY(::pipe(go) == 0);
        const Writer a = startWriter(limits, path, first, go[0]);
        const Writer b = startWriter(limits, path, second, go[0]);
        ::close(go[0]);
        const bool started = ::write(go[1], "gg", 2) == 2;  // both start now
        ::close(go[1]);
        QVERIFY(started);
        const Outcome outcomeA = finishWriter(a);
        const Outcome outcomeB = finishWriter(b);
        QCOMPARE(outcomeA.error, 0);
        QCOMPARE(outcomeB.error, 0);
        const QByteArray now = readRaw(path);
        QVERIFY2(now == first || now == second, "the two saves mixed");
        if (now == first) ++firstWon;
        if (setup == QLatin1String("hard link")) QCOMPARE(readRaw(sibling), now);
        QCOMPARE(entries(QFile::decodeName(m_folder)), entriesBefore);
    }
    qInfo("%d rounds: the first writer's bytes %d times, the second's %d", kRounds, firstWon,
          kRounds - firstWon);
}

// While another program holds the lock, a save waits a few seconds, then fails and leaves
// the file (or its absence) as it was.
void SafeFileTest::aHeldLockRefusesTheSave_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("asOtherUser");

    QTest::newRow("existing file") << "plain" << false;
}

void SafeFileTest::aHeldLockRefusesTheSave()
{
    QFETCH(QString, setup);
    const QByteArray path = m_folder + "/dish.pdf";
    const QByteArray oldBytes = pattern(1000, 'a');
    const bool exists = setup == QLatin1String("plain");
    if (exists) QVERIFY(writeRaw(path, oldBytes));

    const int held = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(held >= 0);
    QVERIFY(::flock(held, LOCK_EX) == 0);
    QElapsedTimer timer;
    timer.start();
    const auto result = WriteFileSafely(path.toStdString(), "new bytes");
    const qint64 waited = timer.elapsed();
    ::close(held);

    QCOMPARE(result.error, EWOULDBLOCK);
    QVERIFY2(result.reason.find("another program is saving this file") != std::string::npos,
             result.reason.c_str());
    QVERIFY2(waited >= 2000, qPrintable(QString::number(waited)));
    QCOMPARE(readRaw(path), oldBytes);
    QCOMPARE(entries(QFile::decodeName(m_folder)), QStringList {"dish.pdf"});

    // Once the lock is free, the same save goes through.
    QVERIFY(WriteFileSafely(path.toStdString(), "new bytes").ok());
    QCOMPARE(readRaw(path), QByteArray("new bytes"));
}

// A save of a new file holds no lock on its folder: not even one an older save (or another
// program) holds there, or on a file beside, keeps it waiting.
void SafeFileTest::newFilesLockNothingElse_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("asOtherUser");

    QTest::newRow("folder and a sibling locked") << "" << false;
}

void SafeFileTest::newFilesLockNothingElse()
{
    const QByteArray sibling = m_folder + "/first.pdf";
    QVERIFY(writeRaw(sibling, "being saved"));
    const int folderLock = ::open(m_folder.constData(), O_RDONLY | O_CLOEXEC);
    const int siblingLock = ::open(sibling.constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(folderLock >= 0 && siblingLock >= 0);
    QVERIFY(::flock(folderLock, LOCK_EX) == 0);
    QVERIFY(::flock(siblingLock, LOCK_EX) == 0);
    const auto result = WriteFileSafely((m_folder + "/second.pdf").toStdString(), "second");
    ::close(folderLock);
    ::close(siblingLock);
    QVERIFY2(result.ok(), result.reason.c_str());
    QCOMPARE(result.method, WriteMethod::Created);
    QCOMPARE(readRaw(m_folder + "/second.pdf"), QByteArray("second"));
    QCOMPARE(entries(QFile::decodeName(m_folder)), QStringList({"first.pdf", "second.pdf"}));
}

// Each row saves a small file 50 times, each save killed at another step of its system
// calls (spread over a whole save), the damage of one kill left for the next save to
// meet, and a save that goes through after every fifth. After every kill there is at most
// one backup in all the places one may go, whole and private: the bytes the file held
// whole since the last save that went through; a damaged file always has it. After each
// save that goes through, no backup and no temporary is left anywhere. Then a save that
// fails names the backup an interrupted one left.
void SafeFileTest::killsLeaveOneWholeBackup_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("asOtherUser");
    QTest::addColumn<QString>("backupIn");  // "" for none, "beside", "cache" or "temporary"

    QTest::newRow("rename") << "plain" << false << "";
    QTest::newRow("in place, hard link") << "hard link" << false << "beside";
    QTest::newRow("in place, folder forbids a new file") << "locked folder" << true << "cache";
    QTest::newRow("in place, no cache folder") << "no cache" << true << "temporary";
}

void SafeFileTest::killsLeaveOneWholeBackup()
{
    QFETCH(QString, setup);
    QFETCH(bool, asOtherUser);
    QFETCH(QString, backupIn);
    constexpr int kLeastKills = 50;

    const QByteArray path = m_folder + "/dish.pdf";
    QVERIFY(writeRaw(path, pattern(20000, 'a')));
    if (setup == QLatin1String("hard link"))
        QVERIFY(::link(path.constData(), (m_folder + "/other.pdf").constData()) == 0);
    if (asOtherUser) QVERIFY(::chown(path.constData(), m_otherUid, m_otherGid) == 0);
    ChildLimits limits {asOtherUser, m_otherUid, m_otherGid, RLIM_INFINITY, m_childEnv};
    const QByteArray temporary = m_home + "/tmp";
    QVERIFY(::mkdir(temporary.constData(), 0700) == 0);
    if (asOtherUser) QVERIFY(::chown(temporary.constData(), m_otherUid, m_otherGid) == 0);
    limits.env << "TMPDIR=" + temporary;
    if (setup == QLatin1String("no cache")) {
        const QByteArray closed = m_folder + "/closed";
        QVERIFY(::mkdir(closed.constData(), 0755) == 0);
        limits.env << "XDG_CACHE_HOME=" + closed;
    }
    const QString home = QFile::decodeName(m_home);
    const QStringList places = {QFile::decodeName(m_folder), home + QStringLiteral("/.cache/orvanta"),
                                QFile::decodeName(temporary)};
    const auto backups = [&] { return filesIn(places, QStringLiteral("*.orvanta-backup")); };
    const auto temporaries = [&] { return filesIn(places, QStringLiteral(".*.orvanta-*.tmp")); };

    QByteArray saved = pattern(24000, 'b');
    const TracedSave whole = tracedSave(limits, path, saved, INT_MAX);
    QVERIFY2(whole.calls > 10, "the save could not be traced");
    QCOMPARE(whole.outcome.error, 0);
    QCOMPARE(readRaw(path), saved);
    QList<QByteArray> wholeSince = {saved};  // what the file held whole since the last save that went through

    // Each step of a whole save at least once, on a whole file or on one a kill damaged.
    const int kills = std::max(kLeastKills, whole.calls);
    int damaged = 0, inBackup = 0;
    for (int kill = 0; kill < kills; ++kill) {
        // Growing and shrinking.
        const QByteArray bytes = pattern(12000 + (kill * 3571) % 20000, static_cast<char>('A' + kill % 20));
        const int step = 1 + kill % whole.calls;
        const TracedSave traced = tracedSave(limits, path, bytes, step);
        QVERIFY(traced.calls > 0);
        const QByteArray now = readRaw(path);
        if (now == bytes) wholeSince << bytes;
        const QStringList left = backups();
        QVERIFY2(left.size() <= 1, qPrintable(left.join(QLatin1Char(' '))));
        for (const QString& backup : left) {
            QVERIFY2(backupIn == QLatin1String("beside")  ? backup.startsWith(places[0])
                     : backupIn == QLatin1String("cache") ? backup.startsWith(places[1])
                                                          : backup.startsWith(places[2]),
                     qPrintable(backup));
            QVERIFY2(wholeSince.contains(readRaw(QFile::encodeName(backup))),
                     qPrintable(QStringLiteral("kill %1 at step %2 left a backup that is not whole")
                                    .arg(kill)
                                    .arg(step)));
            struct stat info { };
            QVERIFY(::stat(QFile::encodeName(backup).constData(), &info) == 0);
            QCOMPARE(info.st_mode & 0777, mode_t(0600));
            ++inBackup;
        }
        if (!wholeSince.contains(now)) {
            ++damaged;
            QVERIFY2(!backupIn.isEmpty(), qPrintable(QStringLiteral("kill %1 damaged the file").arg(kill)));
            QVERIFY2(left.size() == 1,
                     qPrintable(QStringLiteral("kill %1 at step %2 left a damaged file and no backup")
                                    .arg(kill)
                                    .arg(step)));
        }
        if (kill % 5 == 4) {
            saved = pattern(18000 + kill, 'c');
            const Outcome outcome = runWriterInChild(limits, path, saved);
            QCOMPARE(outcome.error, 0);
            QCOMPARE(readRaw(path), saved);
            QCOMPARE(backups(), QStringList());
            QCOMPARE(temporaries(), QStringList());
            wholeSince = {saved};
        }
    }
    qInfo("%d kills at steps of a %d-call save: %d left the file damaged, %d a backup", kills, whole.calls,
          damaged, inBackup);
    if (backupIn.isEmpty()) return;

    // Damaged once more (each step killed after a save that went through), then a save
    // that fails at its first byte (the file-size limit).
    QByteArray left;
    for (int step = 1; step < whole.calls && left.isEmpty(); ++step) {
        saved = pattern(20000 + step, 'c');
        QCOMPARE(runWriterInChild(limits, path, saved).error, 0);
        wholeSince = {saved};
        const QByteArray bytes = pattern(30000 + step, static_cast<char>('d' + step % 7));
        tracedSave(limits, path, bytes, step);
        const QByteArray now = readRaw(path);
        if (now == bytes) wholeSince << bytes;
        if (!wholeSince.contains(now)) left = QFile::encodeName(backups().value(0));
    }
    QVERIFY2(!left.isEmpty(), "no kill damaged the file");
    limits.fileSize = 1000;
    const Outcome failed = runWriterInChild(limits, path, pattern(30000, 'e'));
    QCOMPARE(failed.error, EFBIG);
    QCOMPARE(QByteArray(failed.earlierBackup), left);
    QVERIFY(wholeSince.contains(readRaw(left)));
}

// Names up to the system's 255 bytes save by rename and in place, with their temporaries
// and backups of the same length limit; the debris of saves killed at every few steps goes
// with the next save that goes through.
void SafeFileTest::longNamesSaveAndSweep_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("asOtherUser");
    QTest::addColumn<QByteArray>("name");

    const QByteArray umlauts = QStringLiteral("\u00f6").toUtf8().repeated(127);
    for (const char* setup : {"plain", "hard link"}) {
        for (int length : {235, 236, 240, 241, 255})
            QTest::addRow("%s, %d bytes", setup, length) << setup << false << QByteArray(length, 'n');
        QTest::addRow("%s, 254 bytes of two-byte letters", setup) << setup << false << umlauts;
    }
}

void SafeFileTest::longNamesSaveAndSweep()
{
    QFETCH(QString, setup);
    QFETCH(QByteArray, name);
    const QByteArray path = m_folder + "/" + name;
    QVERIFY(writeRaw(path, pattern(3000, 'a')));
    if (setup == QLatin1String("hard link"))
        QVERIFY(::link(path.constData(), (m_folder + "/l").constData()) == 0);
    const QStringList entriesBefore = entries(QFile::decodeName(m_folder));
    const ChildLimits limits {false, 0, 0, RLIM_INFINITY, m_childEnv};

    const TracedSave whole = tracedSave(limits, path, pattern(4000, 'b'), INT_MAX);
    QCOMPARE(whole.outcome.error, 0);
    QCOMPARE(whole.outcome.method,
             setup == QLatin1String("plain") ? WriteMethod::Replaced : WriteMethod::InPlace);
    int leftSomething = 0;
    for (int step = 1; step < whole.calls; step += 3) {
        tracedSave(limits, path, pattern(5000, 'c'), step);
        if (entries(QFile::decodeName(m_folder)) != entriesBefore) ++leftSomething;
        const Outcome outcome = runWriter(path, pattern(4000, 'd'));
        QCOMPARE(outcome.error, 0);
        QCOMPARE(readRaw(path), pattern(4000, 'd'));
        QCOMPARE(entries(QFile::decodeName(m_folder)), entriesBefore);
    }
    QVERIFY2(leftSomething > 0, "no kill left a temporary or a backup to sweep");
}

// Paths that name an open descriptor are written through it; pipes and devices as streams;
// nothing reached through /proc is replaced. Each row's save and check give the error named.
void SafeFileTest::pathsThatAreNoPlainFile_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("asOtherUser");
    QTest::addColumn<QString>("path");  // %1: the descriptor the row opens, %2: the folder
    QTest::addColumn<int>("error");

    QTest::newRow("/dev/fd of a file opened to append") << "append" << false << "/dev/fd/%1" << 0;
    QTest::newRow("/proc/self/fd of a file opened to append") << "append" << false << "/proc/self/fd/%1" << 0;
    QTest::newRow("a link to /dev/fd") << "append, linked" << false << "%2/out" << 0;
    QTest::newRow("/dev/fd of a pipe") << "pipe" << false << "/dev/fd/%1" << 0;
    QTest::newRow("/dev/fd of a deleted file") << "deleted" << false << "/dev/fd/%1" << 0;
    QTest::newRow("a FIFO with a reader") << "fifo" << false << "%2/fifo" << 0;
    QTest::newRow("/dev/null") << "" << false << "/dev/null" << 0;
    QTest::newRow("a closed descriptor") << "closed" << false << "/dev/fd/%1" << EBADF;
    QTest::newRow("a descriptor open for reading") << "read" << false << "/proc/self/fd/%1" << EBADF;
    QTest::newRow("the program through /proc") << "" << false << "/proc/self/exe" << EINVAL;
    QTest::newRow("the folder through /proc") << "" << false << "/proc/self/cwd/%2/x" << EINVAL;
    QTest::newRow("another process's descriptor") << "parent" << false << "/proc/%1/fd/1" << EINVAL;
}

void SafeFileTest::pathsThatAreNoPlainFile()
{
    QFETCH(QString, setup);
    QFETCH(QString, path);
    QFETCH(int, error);
    const QByteArray log = m_folder + "/log.txt";
    const QByteArray bytes = pattern(3000, 'A');
    const QByteArray earlier("earlier lines\n");

    int fd = -1;
    int readEnd = -1;
    if (setup.startsWith(QLatin1String("append")) || setup == QLatin1String("deleted")
        || setup == QLatin1String("read")) {
        QVERIFY(writeRaw(log, earlier));
        fd = ::open(log.constData(), setup == QLatin1String("read")      ? O_RDONLY
                                     : setup == QLatin1String("deleted") ? O_RDWR
                                                                         : O_WRONLY | O_APPEND);
        QVERIFY(fd >= 0);
        if (setup == QLatin1String("deleted")) QVERIFY(::unlink(log.constData()) == 0);
    }
    if (setup == QLatin1String("append, linked"))
        QVERIFY(::symlink(QByteArray("/dev/fd/" + QByteArray::number(fd)).constData(),
                          (m_folder + "/out").constData())
                == 0);
    if (setup == QLatin1String("pipe")) {
        int ends[2];
        QVERIFY(::pipe(ends) == 0);
        readEnd = ends[0];
        fd = ends[1];
    }
    if (setup == QLatin1String("closed")) fd = 987;
    if (setup == QLatin1String("parent")) fd = ::getppid();
    pid_t reader = -1;
    int fromReader = -1;
    if (setup == QLatin1String("fifo")) {
        QVERIFY(::mkfifo(m_folder + "/fifo", 0600) == 0);
        int channel[2];
        QVERIFY(::pipe(channel) == 0);
        reader = ::fork();
        if (reader == 0) {
            ::close(channel[0]);
            const QByteArray got = readRaw(m_folder + "/fifo");
            const bool sent =
                ::write(channel[1], got.constData(), static_cast<size_t>(got.size())) == got.size();
            ::_exit(sent ? 0 : 1);
        }
        ::close(channel[1]);
        fromReader = channel[0];
    }
    const QString relativeFolder = QDir::current().relativeFilePath(QFile::decodeName(m_folder));
    const QString folderText =
        path.startsWith(QLatin1String("/proc/self/cwd")) ? relativeFolder : QFile::decodeName(m_folder);
    const QByteArray named = QFile::encodeName(QString(path)
                                                   .replace(QLatin1String("%1"), QString::number(fd))
                                                   .replace(QLatin1String("%2"), folderText));
    const QStringList entriesBefore = entries(QFile::decodeName(m_folder));
    struct stat programBefore { };
    QVERIFY(::stat("/proc/self/exe", &programBefore) == 0);

    const Outcome checked = runWriter(named, bytes, true);
    QCOMPARE(checked.error, error);
    QVERIFY(checked.reasonNamed);
    const Outcome outcome = runWriter(named, bytes);
    QCOMPARE(outcome.error, error);
    QVERIFY(outcome.reasonNamed);
    if (error == 0) QCOMPARE(outcome.method, WriteMethod::Streamed);

    QCOMPARE(entries(QFile::decodeName(m_folder)), entriesBefore);  // no "log.txt (deleted)", no copy
    struct stat programAfter { };
    QVERIFY(::stat("/proc/self/exe", &programAfter) == 0);
    QCOMPARE(programAfter.st_mtime, programBefore.st_mtime);
    if (setup.startsWith(QLatin1String("append"))) QCOMPARE(readRaw(log), earlier + bytes);
    if (setup == QLatin1String("read")) QCOMPARE(readRaw(log), earlier);
    if (setup == QLatin1String("deleted")) {
        QByteArray got(bytes.size() + 100, '\0');
        const ssize_t n = ::pread(fd, got.data(), static_cast<size_t>(got.size()), 0);
        QCOMPARE(got.left(static_cast<int>(n)), bytes);  // at its offset, 0, over the earlier lines
    }
    if (setup == QLatin1String("pipe")) {
        ::close(fd);
        fd = -1;
        QByteArray got;
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(readEnd, buffer, sizeof buffer)) > 0) got.append(buffer, static_cast<int>(n));
        QCOMPARE(got, bytes);
    }
    if (reader > 0) {
        QByteArray got;
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(fromReader, buffer, sizeof buffer)) > 0) got.append(buffer, static_cast<int>(n));
        ::waitpid(reader, nullptr, 0);
        ::close(fromReader);
        // The check opened nothing, so the reader saw one writer come and go.
        QCOMPARE(got, bytes);
    }
    if (fd >= 0 && setup != QLatin1String("closed") && setup != QLatin1String("parent")) ::close(fd);
    if (readEnd >= 0) ::close(readEnd);
}

QTEST_APPLESS_MAIN(SafeFileTest)
#include "safe_file.moc"
