#include "files/SafeFile.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/xattr.h>
#endif

namespace orvanta::files {

namespace {

constexpr int kMaxLinkHops = 40;  // the kernel's own limit before ELOOP
constexpr size_t kWritePiece = 1 << 20;

WriteResult failure(int error)
{
    return {error, std::strerror(error), WriteMethod::Created, std::string()};
}

WriteResult success(WriteMethod method)
{
    return {0, std::string(), method, std::string()};
}

// A close that lost data is a failed write. Linux frees the descriptor even on EINTR,
// so a retry could close someone else's file.
int closeChecked(int fd)
{
    if (::close(fd) == 0 || errno == EINTR) return 0;
    return errno;
}

class Descriptor {
public:
    explicit Descriptor(int fd = -1)
        : m_fd(fd)
    {
    }
    ~Descriptor()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    void reset(int fd)
    {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = fd;
    }
    int close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd >= 0 ? closeChecked(fd) : 0;
    }

private:
    int m_fd;
};

// Writes all of data at offset; a write that makes no progress is a full medium.
int writeAll(int fd, const char* data, size_t size, off_t offset)
{
    while (size > 0) {
        // In pieces, so that a large write reaches the disk, and a kill stops it, in steps.
        const size_t piece = size < kWritePiece ? size : kWritePiece;
        const ssize_t written = ::pwrite(fd, data, piece, offset);
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (written == 0) return ENOSPC;
        data += written;
        size -= static_cast<size_t>(written);
        offset += written;
    }
    return 0;
}

// Some file systems cannot flush on request; their data is as safe as it will get.
int syncData(int fd)
{
    if (::fsync(fd) == 0 || errno == EINVAL) return 0;
    return errno;
}

bool isOutOfRoom(int error)
{
    return error == ENOSPC || error == EDQUOT;
}

// "dir/" for "dir/name", "" for a bare name.
std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

const char* folderArgument(const std::string& folder)
{
    return folder.empty() ? "." : folder.c_str();
}

int readLink(const std::string& path, std::string& contents)
{
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (length < 0) return errno;
        if (static_cast<size_t>(length) < buffer.size()) {
            contents.assign(buffer.data(), static_cast<size_t>(length));
            return 0;
        }
        if (buffer.size() > PATH_MAX) return ENAMETOOLONG;
        buffer.resize(buffer.size() * 2);
    }
}

// The file that finally receives the bytes: symbolic links followed, so the link
// itself stays a link. exists is false when nothing is there yet.
struct Target {
    std::string path;
    bool exists = false;
    struct stat info { };
};

int resolveTarget(std::string path, Target& target)
{
    for (int hops = 0;; ++hops) {
        struct stat info { };
        if (::lstat(path.c_str(), &info) != 0) {
            if (errno != ENOENT) return errno;
            // A missing folder shows when the file is created in it.
            target.path = path;
            target.exists = false;
            return 0;
        }
        if (!S_ISLNK(info.st_mode)) {
            target.path = path;
            target.exists = true;
            target.info = info;
            return 0;
        }
        if (hops >= kMaxLinkHops) return ELOOP;
        std::string link;
        if (const int error = readLink(path, link)) return error;
        if (link.empty()) return ENOENT;
        path = link.front() == '/' ? link : folderOf(path) + link;
    }
}

// The system's entropy where it has any; otherwise the time and the process, which O_EXCL
// makes enough.
std::uint64_t randomSeed()
{
    try {
        std::random_device device;
        return (std::uint64_t {device()} << 32) ^ device();
    } catch (...) {
        const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
        return static_cast<std::uint64_t>(now) ^ (std::uint64_t {static_cast<unsigned>(::getpid())} << 40);
    }
}

#ifdef __linux__
std::vector<std::string> attributeNames(const std::vector<char>& list)
{
    std::vector<std::string> names;
    for (size_t at = 0; at < list.size();) {
        const size_t end = std::strlen(list.data() + at);
        names.emplace_back(list.data() + at, end);
        at += end + 1;
    }
    return names;
}

// The names of the extended attributes (ACLs among them) of a path or a descriptor;
// false when they could not be read.
template <typename List>
bool listAttributes(List list, std::vector<std::string>& names)
{
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t size = list(nullptr, 0);
        if (size < 0) return errno == ENOTSUP;  // none on this file system
        std::vector<char> buffer(static_cast<size_t>(size));
        const ssize_t read = size == 0 ? 0 : list(buffer.data(), buffer.size());
        if (read >= 0) {
            buffer.resize(static_cast<size_t>(read));
            names = attributeNames(buffer);
            return true;
        }
        if (errno != ERANGE) return false;
    }
    return false;
}

// Gives the copy the old file's extended attributes and no others.
bool copyAttributes(const std::string& oldPath, int copy)
{
    std::vector<std::string> oldNames;
    std::vector<std::string> copyNames;
    if (!listAttributes([&](char* b, size_t n) { return ::listxattr(oldPath.c_str(), b, n); }, oldNames)
        || !listAttributes([&](char* b, size_t n) { return ::flistxattr(copy, b, n); }, copyNames))
        return false;
    for (const std::string& name : copyNames) {
        bool inOld = false;
        for (const std::string& old : oldNames) inOld = inOld || old == name;
        if (!inOld && ::fremovexattr(copy, name.c_str()) != 0) return false;
    }
    for (const std::string& name : oldNames) {
        const ssize_t size = ::getxattr(oldPath.c_str(), name.c_str(), nullptr, 0);
        if (size < 0) return false;
        std::vector<char> value(static_cast<size_t>(size));
        const ssize_t read = ::getxattr(oldPath.c_str(), name.c_str(), value.data(), value.size());
        if (read < 0 || ::fsetxattr(copy, name.c_str(), value.data(), static_cast<size_t>(read), 0) != 0)
            return false;
    }
    return true;
}
#endif

// Makes the copy the old file's twin in owner, group, mode (and attributes). False when
// that is not allowed; the caller then rewrites the old file instead.
bool giveIdentity(int copy, const Target& old)
{
    struct stat info { };
    if (::fstat(copy, &info) != 0) return false;
    if ((info.st_uid != old.info.st_uid || info.st_gid != old.info.st_gid)
        && ::fchown(copy, old.info.st_uid, old.info.st_gid) != 0)
        return false;
    // After the chown, which clears set-id bits.
    if (::fchmod(copy, old.info.st_mode & 07777) != 0) return false;
#ifdef __linux__
    if (!copyAttributes(old.path, copy)) return false;
#endif
    // An unprivileged chmod drops set-group-id silently; only the result tells.
    if (::fstat(copy, &info) != 0) return false;
    return info.st_uid == old.info.st_uid && info.st_gid == old.info.st_gid
           && (info.st_mode & 07777) == (old.info.st_mode & 07777);
}

// Best effort: the rename is durable once its folder is flushed, but the file already
// holds the new bytes either way, so a folder that cannot be flushed is no failure.
void syncFolder(const std::string& folder)
{
    const int fd = ::open(folderArgument(folder), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// "name" for "dir/name".
std::string nameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

constexpr size_t kNameMax = 255;  // NAME_MAX of the common Linux file systems
constexpr char kTempMiddle[] = ".orvanta-";
constexpr char kTempEnd[] = ".tmp";
constexpr int kTempRandomLetters = 6;
constexpr char kBackupEnd[] = ".orvanta-backup";
constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";

// ".NAME.orvanta-" for the target NAME, cut so that the whole temporary name fits;
// whole is false when the name had to be cut (other targets may then share the prefix).
std::string temporaryPrefix(const std::string& name, bool& whole)
{
    const size_t room = kNameMax - 1 - (sizeof kTempMiddle - 1) - kTempRandomLetters - (sizeof kTempEnd - 1);
    whole = name.size() <= room;
    return "." + name.substr(0, room) + kTempMiddle;
}

bool isTemporaryOf(const std::string& entry, const std::string& prefix)
{
    const size_t end = sizeof kTempEnd - 1;
    if (entry.size() != prefix.size() + kTempRandomLetters + end
        || entry.compare(0, prefix.size(), prefix) != 0
        || entry.compare(entry.size() - end, end, kTempEnd) != 0)
        return false;
    for (size_t i = prefix.size(); i < prefix.size() + kTempRandomLetters; ++i)
        if (std::strchr(kLetters, entry[i]) == nullptr || entry[i] == '\0') return false;
    return true;
}

std::string randomLetters(int count)
{
    static thread_local std::mt19937_64 random(randomSeed());
    std::uniform_int_distribution<int> pick(0, sizeof kLetters - 2);
    std::string letters;
    for (int i = 0; i < count; ++i) letters += kLetters[pick(random)];
    return letters;
}

// Removes what an interrupted save of the same target left beside it. Called only while
// holding the target's lock, so no save of that target is writing one right now.
void removeStaleTemporaries(const std::string& folder, const std::string& name)
{
    bool whole = false;
    const std::string prefix = temporaryPrefix(name, whole);
    if (!whole) return;
    DIR* dir = ::opendir(folderArgument(folder));
    if (dir == nullptr) return;
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(dir))
        if (isTemporaryOf(entry->d_name, prefix)) stale.emplace_back(entry->d_name);
    ::closedir(dir);
    for (const std::string& entry : stale) {
        const std::string path = folder + entry;
        struct stat info { };
        if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) ::unlink(path.c_str());
    }
}

// A temporary file beside the target, removed again unless it was renamed into place.
class TemporaryFile {
public:
    ~TemporaryFile() { discard(); }

    // Created with mode 0666 so the umask and the folder's default ACL apply as to any
    // new file. The name is random and O_EXCL, so nobody can plant it beforehand.
    int create(const std::string& folder, const std::string& targetName)
    {
        bool whole = false;
        const std::string prefix = folder + temporaryPrefix(targetName, whole);
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string path = prefix + randomLetters(kTempRandomLetters) + kTempEnd;
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
            if (fd >= 0) {
                m_fd.reset(fd);
                m_path = std::move(path);
                return 0;
            }
            if (errno != EEXIST) return errno;
        }
        return EEXIST;
    }

    int fd() const { return m_fd.get(); }
    const std::string& path() const { return m_path; }
    int close() { return m_fd.close(); }
    void keep() { m_path.clear(); }
    void discard()
    {
        m_fd.reset(-1);
        if (!m_path.empty()) ::unlink(m_path.c_str());
        m_path.clear();
    }

private:
    Descriptor m_fd;
    std::string m_path;
};

// The exclusive lock every save holds on its target (or, for a file not there yet, on its
// folder) from the first look at the file to the last byte.
constexpr auto kLockWait = std::chrono::seconds(3);
constexpr auto kLockPoll = std::chrono::milliseconds(20);

// Waits for the lock; EWOULDBLOCK once kLockWait has passed. File systems that cannot lock
// leave the save unlocked, as it was before.
int lockExclusively(int fd)
{
    const auto deadline = std::chrono::steady_clock::now() + kLockWait;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
        if (errno == EINTR) continue;
        if (errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL) return 0;
        if (errno != EWOULDBLOCK) return errno;
        if (std::chrono::steady_clock::now() >= deadline) return EWOULDBLOCK;
        std::this_thread::sleep_for(kLockPoll);
    }
}

// Where a backup may go, in order: the target's own folder, the user's cache folder (made
// private where missing), the temporary folder.
std::vector<std::string> backupFolders(const std::string& targetFolder)
{
    std::vector<std::string> folders {targetFolder};
    const auto makePrivate = [](const std::string& path) {
        if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
        struct stat info { };
        return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    };
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    std::string cacheFolder;
    if (cache != nullptr && cache[0] == '/') {
        cacheFolder = cache;
        if (!makePrivate(cacheFolder)) cacheFolder.clear();
    } else if (home != nullptr && home[0] == '/') {
        cacheFolder = std::string(home) + "/.cache";
        if (!makePrivate(cacheFolder)) cacheFolder.clear();
    }
    if (!cacheFolder.empty() && makePrivate(cacheFolder + "/orvanta"))
        folders.push_back(cacheFolder + "/orvanta/");
    const char* temp = std::getenv("TMPDIR");
    folders.push_back(std::string(temp != nullptr && temp[0] == '/' ? temp : "/tmp") + "/");
    return folders;
}

unsigned long long freeRoom(int fd)
{
    struct statvfs room { };
    if (::fstatvfs(fd, &room) != 0) return ULLONG_MAX;  // unknown: the writes will tell
    return static_cast<unsigned long long>(room.f_bavail) * room.f_frsize;
}

unsigned long long freeRoom(const std::string& folder)
{
    struct statvfs room { };
    if (::statvfs(folderArgument(folder), &room) != 0) return ULLONG_MAX;
    return static_cast<unsigned long long>(room.f_bavail) * room.f_frsize;
}

// A private copy of the old bytes that outlives a crash of the rewrite. Removed when the
// rewrite is done or was undone; kept, and named in the error, when the target may be
// damaged.
class Backup {
public:
    ~Backup()
    {
        if (!m_path.empty() && !m_keep) ::unlink(m_path.c_str());
    }

    // Tries each folder in turn: beside the target as NAME.orvanta-backup (never over a
    // backup an earlier crash left), elsewhere as NAME.XXXXXX.orvanta-backup. A folder on
    // the target's file system must also hold the extra bytes the rewrite adds.
    int create(const std::vector<std::string>& folders, const std::string& name, std::string_view old,
               dev_t targetDevice, unsigned long long extra)
    {
        int lastError = ENOSPC;
        for (size_t i = 0; i < folders.size(); ++i) {
            std::string path = folders[i] + name;
            if (i > 0) path += "." + randomLetters(kTempRandomLetters);
            path += kBackupEnd;
            if (nameOf(path).size() > kNameMax) continue;
            struct stat folderInfo { };
            if (::stat(folderArgument(folders[i]), &folderInfo) != 0) continue;
            const unsigned long long need = old.size() + (folderInfo.st_dev == targetDevice ? extra : 0ULL);
            if (freeRoom(folders[i]) < need) {
                lastError = ENOSPC;
                continue;
            }
            const int error = write(path, old);
            if (error == 0) {
                m_path = std::move(path);
                m_folder = folders[i];
                return 0;
            }
            lastError = error;
        }
        return lastError;
    }

    const std::string& path() const { return m_path; }
    void keep() { m_keep = true; }
    void remove()
    {
        if (m_path.empty()) return;
        ::unlink(m_path.c_str());
        syncFolder(m_folder);
        m_path.clear();
    }

private:
    static int write(const std::string& path, std::string_view old)
    {
        Descriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (!fd.valid()) return errno;
        int error = ::fchmod(fd.get(), 0600) == 0 ? 0 : errno;
        if (error == 0) error = writeAll(fd.get(), old.data(), old.size(), 0);
        if (error == 0) error = syncData(fd.get());
        if (error == 0) error = fd.close();
        if (error != 0) {
            ::unlink(path.c_str());
            return error;
        }
        syncFolder(folderOf(path));  // the backup's name survives a crash too
        return 0;
    }

    std::string m_path;
    std::string m_folder;
    bool m_keep = false;
};

int readAll(int fd, std::string& bytes, size_t size)
{
    bytes.resize(size);
    size_t done = 0;
    while (done < size) {
        const ssize_t got = ::pread(fd, &bytes[done], size - done, static_cast<off_t>(done));
        if (got < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (got == 0) break;
        done += static_cast<size_t>(got);
    }
    bytes.resize(done);
    return 0;
}

WriteResult failureKeepingBackup(int error, const std::string& backup)
{
    WriteResult result = failure(error);
    result.reason += "; the old file is saved as " + backup;
    result.backup = backup;
    return result;
}

// Rewrites the old file itself, after copying its bytes to a private backup. Bytes beyond
// its current end go first and are flushed: if they do not fit, the file is cut back and
// the old content is whole. Only then is the old content overwritten. Where no backup can
// be made, the old file is not touched.
WriteResult rewriteInPlace(const Target& target, std::string_view bytes)
{
    Descriptor fd(::open(target.path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY));
    if (!fd.valid()) return failure(errno);
    struct stat info { };
    if (::fstat(fd.get(), &info) != 0) return failure(errno);
    if (!S_ISREG(info.st_mode)) return failure(EINVAL);

    const size_t oldSize = static_cast<size_t>(info.st_size);
    std::string old;
    if (const int error = readAll(fd.get(), old, oldSize)) return failure(error);
    if (old.size() != oldSize) return failure(EAGAIN);  // changed under us by a program that does not lock
    const size_t extra = bytes.size() > oldSize ? bytes.size() - oldSize : 0;
    if (freeRoom(fd.get()) < extra) return failure(ENOSPC);

    Backup backup;
    if (const int error = backup.create(backupFolders(folderOf(target.path)), nameOf(target.path), old,
                                        info.st_dev, extra)) {
        WriteResult result = failure(error);
        result.reason += "; no backup of the old file could be made, so it was left as it was";
        return result;
    }

    if (extra > 0) {
        int error = writeAll(fd.get(), bytes.data() + oldSize, extra, static_cast<off_t>(oldSize));
        if (error == 0) error = syncData(fd.get());
        if (error != 0) {
            // Best effort: the write's own error is the one the user needs to see.
            [[maybe_unused]] const int cutBack = ::ftruncate(fd.get(), static_cast<off_t>(oldSize));
            return failure(error);
        }
    }

    const size_t overlap = bytes.size() < oldSize ? bytes.size() : oldSize;
    int error = writeAll(fd.get(), bytes.data(), overlap, 0);
    if (error == 0 && bytes.size() < oldSize && ::ftruncate(fd.get(), static_cast<off_t>(bytes.size())) != 0)
        error = errno;
    if (error == 0) error = syncData(fd.get());
    if (error == 0) error = fd.close();
    if (error != 0) {
        // Put the old bytes back; only if that fails too is the backup the user's copy.
        if (fd.valid() && ::ftruncate(fd.get(), static_cast<off_t>(oldSize)) == 0
            && writeAll(fd.get(), old.data(), old.size(), 0) == 0 && syncData(fd.get()) == 0)
            return failure(error);
        backup.keep();
        return failureKeepingBackup(error, backup.path());
    }
    backup.remove();
    return success(WriteMethod::InPlace);
}

// Writes the whole new content to a temporary file beside the target and renames it
// over. For an existing target, whatever stops the copy from becoming an identical twin
// (no new file allowed, no owner change allowed, no room for two copies, no rename over
// another user's file in a sticky folder) hands over to rewriting in place.
WriteResult writeByRename(const Target& target, std::string_view bytes)
{
    const auto fallBack = [&](int error) {
        if (target.exists) return rewriteInPlace(target, bytes);
        return failure(error);
    };
    const std::string folder = folderOf(target.path);
    if (target.exists && freeRoom(folder) < bytes.size()) return fallBack(ENOSPC);

    TemporaryFile temp;
    if (const int error = temp.create(folder, nameOf(target.path))) {
        if (error == EACCES || error == EPERM || isOutOfRoom(error)) return fallBack(error);
        return failure(error);
    }
    if (target.exists && !giveIdentity(temp.fd(), target)) {
        temp.discard();
        return fallBack(EPERM);
    }

    int error = writeAll(temp.fd(), bytes.data(), bytes.size(), 0);
    if (error == 0) error = syncData(temp.fd());
    if (error == 0) error = temp.close();
    if (error != 0) {
        if (!isOutOfRoom(error)) return failure(error);
        temp.discard();  // frees its room before the old file is rewritten
        return fallBack(error);
    }

    if (::rename(temp.path().c_str(), target.path.c_str()) != 0) {
        error = errno;
        temp.discard();  // a whole second copy, whose room an in-place rewrite may need
        if (error == EACCES || error == EPERM) return fallBack(error);
        return failure(error);
    }
    temp.keep();
    syncFolder(folder);
    return success(target.exists ? WriteMethod::Replaced : WriteMethod::Created);
}

// Checks what stands at the path before anything is opened.
int checkTarget(const Target& target)
{
    if (!target.exists) return 0;
    if (S_ISDIR(target.info.st_mode)) return EISDIR;
    if (!S_ISREG(target.info.st_mode)) return EINVAL;
    // A rename needs only the folder's permission: a file made read-only must refuse
    // the save as an open for writing would.
    if (::faccessat(AT_FDCWD, target.path.c_str(), W_OK, AT_EACCESS) != 0) return errno;
    return 0;
}

// Opens what the lock is taken on: the target itself, or its folder while the target is
// not there. An invalid descriptor means a save without a lock (an unreadable folder).
int openLockable(const Target& target, Descriptor& fd)
{
    if (target.exists) {
        int opened = ::open(target.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK);
        if (opened < 0 && errno == EACCES)
            opened = ::open(target.path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK);
        if (opened < 0) return errno;
        fd.reset(opened);
        return 0;
    }
    fd.reset(::open(folderArgument(folderOf(target.path)), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return 0;
}

// Takes the lock, then looks again: a save that held it may have renamed a new file over
// the one locked, or created the file, so the lock must be on what the path names now.
int lockTarget(const std::string& path, Target& target, Descriptor& lock)
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (const int error = resolveTarget(path, target)) return error;
        if (const int error = checkTarget(target)) return error;
        if (const int error = openLockable(target, lock)) {
            if (error == ENOENT || error == ELOOP) continue;  // replaced between the look and the open
            return error;
        }
        if (!lock.valid()) return 0;
        if (const int error = lockExclusively(lock.get())) return error;

        Target now;
        if (const int error = resolveTarget(path, now)) return error;
        struct stat locked { };
        if (::fstat(lock.get(), &locked) != 0) return errno;
        if (target.exists && now.exists && now.path == target.path && now.info.st_dev == locked.st_dev
            && now.info.st_ino == locked.st_ino) {
            target = now;
            return checkTarget(target);
        }
        if (!target.exists && !now.exists && now.path == target.path) return 0;
        lock.reset(-1);
    }
    return EAGAIN;
}

}  // namespace

std::string WriteResult::detail() const
{
    if (ok()) return std::string();
    const std::string system = std::strerror(error);
    return reason.compare(0, system.size(), system) == 0 ? reason.substr(system.size()) : "; " + reason;
}

WriteResult WriteFileSafely(const std::string& path, std::string_view bytes)
{
    if (path.empty()) return failure(ENOENT);
    if (path.find('\0') != std::string::npos) return failure(EINVAL);

    Target target;
    Descriptor lock;
    if (const int error = lockTarget(path, target, lock)) {
        WriteResult result = failure(error);
        if (error == EWOULDBLOCK)
            result.reason += "; another program is saving this file (still locked after "
                             + std::to_string(std::chrono::seconds(kLockWait).count()) + " s)";
        return result;
    }
    if (lock.valid()) removeStaleTemporaries(folderOf(target.path), nameOf(target.path));
    if (target.exists && target.info.st_nlink > 1) return rewriteInPlace(target, bytes);
    return writeByRename(target, bytes);
}

}  // namespace orvanta::files
