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
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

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
};

Outcome runWriter(const QByteArray& path, const QByteArray& bytes)
{
    const auto result =
        WriteFileSafely(std::string(path.constData(), static_cast<size_t>(path.size())),
                        std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    Outcome outcome;
    outcome.error = result.error;
    outcome.method = result.method;
    outcome.reasonNamed =
        result.ok() ? result.reason.empty() : result.reason.rfind(std::strerror(result.error), 0) == 0;
    outcome.noBackup = result.reason.find("no backup") != std::string::npos;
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

Outcome runWriterInChild(const ChildLimits& limits, const QByteArray& path, const QByteArray& bytes)
{
    int channel[2];
    if (::pipe(channel) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        Outcome outcome;
        if (becomeChild(limits)) outcome = runWriter(path, bytes);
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
    if (setup == QLatin1String("locked folder"))
        QVERIFY(::chown(path.constData(), m_otherUid, m_otherGid) == 0);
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

    QTest::newRow("name of a folder") << "folder" << QByteArray("sub") << false << EISDIR;
    QTest::newRow("missing folder") << "" << QByteArray("gone/dish.txt") << false << ENOENT;
    QTest::newRow("folder is a file") << "" << QByteArray("dish.txt/dish.txt") << false << ENOTDIR;
    QTest::newRow("not a regular file") << "fifo" << QByteArray("pipe") << false << EINVAL;
    QTest::newRow("link loop") << "loop" << QByteArray("loop") << false << ELOOP;
    QTest::newRow("NUL in the path") << "" << QByteArray("dish.txt\0x", 10) << false << EINVAL;
    QTest::newRow("read-only file") << "read-only file" << QByteArray("dish.txt") << true << EACCES;
    QTest::newRow("read-only folder, new file") << "locked folder" << QByteArray("new.txt") << true << EACCES;
    QTest::newRow("read-only file in a read-only folder")
        << "locked all" << QByteArray("dish.txt") << true << EACCES;
    QTest::newRow("nearly full disk, no room even in place")
        << "nearly full" << QByteArray("dish.txt") << false << ENOSPC;
    QTest::newRow("nearly full disk, new file") << "nearly full" << QByteArray("new.txt") << false << ENOSPC;
    QTest::newRow("in place, no folder takes a backup")
        << "no backup" << QByteArray("dish.txt") << true << EACCES;
    QTest::newRow("in place, past the file-size limit")
        << "size limit" << QByteArray("dish.txt") << false << EFBIG;
    QTest::newRow("read-only medium") << "read-only medium" << QByteArray("dish.txt") << false << EROFS;
}

void SafeFileTest::refusalsKeepTheOldFile()
{
    QFETCH(QString, setup);
    QFETCH(QByteArray, name);
    QFETCH(bool, asOtherUser);
    QFETCH(int, error);

    const QByteArray folder = m_folder;
    const QByteArray oldPath = folder + "/dish.txt";

    const QByteArray oldBytes = pattern(30000, 'a');
    QVERIFY(writeRaw(oldPath, oldBytes));
    // Larger than the old file and the room left together, or than the size limit.
    const bool large = setup == QLatin1String("nearly full") || setup == QLatin1String("size limit");
    const QByteArray newBytes = pattern(large ? 60000 : 26149, 'A');
    if (setup == QLatin1String("folder")) QVERIFY(::mkdir(folder + "/sub", 0755) == 0);
    if (setup == QLatin1String("fifo")) QVERIFY(::mkfifo(folder + "/pipe", 0666) == 0);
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
    const Outcome outcome = asOtherUser || setup == QLatin1String("size limit")
                                ? runWriterInChild(limits, path, newBytes)
                                : runWriter(path, newBytes);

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
// was under way, the backup the row names must hold the old bytes, whole and private.
// Temporaries a kill leaves are gone after the next save.
void SafeFileTest::killedWritersLeaveTheOldBytes_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("asOtherUser");
    QTest::addColumn<QString>("backupIn");  // "" for none, "beside" or "cache"

    QTest::newRow("rename") << "plain" << false << "";
    QTest::newRow("in place, hard link") << "hard link" << false << "beside";
    QTest::newRow("in place, folder forbids a new file") << "locked folder" << true << "cache";
    QTest::newRow("in place, an earlier backup beside") << "earlier backup" << false << "cache";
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
                                      ? QStringLiteral("dish.pdf.*.orvanta-backup")
                                      : QStringLiteral("dish.pdf.orvanta-backup");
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
            QCOMPARE(readRaw(backup), oldBytes);
            struct stat info { };
            QVERIFY(::stat(backup.constData(), &info) == 0);
            QCOMPARE(info.st_mode & 0777, mode_t(0600));
            ++leftToBackup;
        }
        if (setup == QLatin1String("earlier backup")) QCOMPARE(readRaw(earlierPath), earlier);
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
    const ChildLimits limits {false, 0, 0, RLIM_INFINITY, m_childEnv};

    int firstWon = 0;
    for (int round = 0; round < kRounds; ++round) {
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
    QTest::newRow("new file, folder locked") << "new" << false;
}

void SafeFileTest::aHeldLockRefusesTheSave()
{
    QFETCH(QString, setup);
    const QByteArray path = m_folder + "/dish.pdf";
    const QByteArray oldBytes = pattern(1000, 'a');
    const bool exists = setup == QLatin1String("plain");
    if (exists) QVERIFY(writeRaw(path, oldBytes));

    const int held = ::open(exists ? path.constData() : m_folder.constData(), O_RDONLY | O_CLOEXEC);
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
    if (exists)
        QCOMPARE(readRaw(path), oldBytes);
    else
        QVERIFY(::access(path.constData(), F_OK) != 0);
    QCOMPARE(entries(QFile::decodeName(m_folder)), exists ? QStringList {"dish.pdf"} : QStringList());

    // Once the lock is free, the same save goes through.
    QVERIFY(WriteFileSafely(path.toStdString(), "new bytes").ok());
    QCOMPARE(readRaw(path), QByteArray("new bytes"));
}

QTEST_APPLESS_MAIN(SafeFileTest)
#include "safe_file.moc"
