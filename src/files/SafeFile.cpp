#include "files/SafeFile.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/magic.h>
#include <sys/xattr.h>
#endif

namespace orvanta::files {

namespace {

constexpr int kMaxLinkHops = 40;  // the kernel's own limit before ELOOP
constexpr size_t kWritePiece = 1 << 20;

WriteResult failure(int error)
{
    return {error, std::strerror(error), WriteMethod::Created, std::string(), std::string()};
}

WriteResult failure(int error, const std::string& why)
{
    WriteResult result = failure(error);
    result.reason += "; " + why;
    return result;
}

WriteResult success(WriteMethod method)
{
    return {0, std::string(), method, std::string(), std::string()};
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
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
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

// Writes all of data where the stream stands (a pipe, a terminal, a file opened to
// append); a descriptor left non-blocking is waited on.
int writeStream(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const size_t piece = size < kWritePiece ? size : kWritePiece;
        const ssize_t written = ::write(fd, data, piece);
        if (written < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                pollfd ready {fd, POLLOUT, 0};
                if (::poll(&ready, 1, -1) < 0 && errno != EINTR) return errno;
                continue;
            }
            return errno;
        }
        if (written == 0) return ENOSPC;
        data += written;
        size -= static_cast<size_t>(written);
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

// "name" for "dir/name".
std::string nameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

const char* folderArgument(const std::string& folder)
{
    return folder.empty() ? "." : folder.c_str();
}

bool lstatOk(const std::string& path, struct stat& info)
{
    return ::lstat(path.c_str(), &info) == 0;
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

constexpr size_t kNameMax = 255;  // NAME_MAX of the common Linux file systems
constexpr char kTempMiddle[] = ".orvanta-";
constexpr char kTempEnd[] = ".tmp";
constexpr int kTempRandomLetters = 6;
constexpr char kBackupEnd[] = ".orvanta-backup";
constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr size_t kHashLength = 16;

std::string randomLetters(int count)
{
    static thread_local std::mt19937_64 random(randomSeed());
    std::uniform_int_distribution<int> pick(0, sizeof kLetters - 2);
    std::string letters;
    for (int i = 0; i < count; ++i) letters += kLetters[pick(random)];
    return letters;
}

// FNV-1a: the same text gives the same letters in every run and on every machine.
std::string hashText(const std::string& text)
{
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ULL;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string letters(kHashLength, '0');
    for (size_t i = 0; i < kHashLength; ++i) letters[kHashLength - 1 - i] = kHex[(hash >> (4 * i)) & 15];
    return letters;
}

// The name as it is when it has room, else its start (never split inside a UTF-8
// character) and "~" with a hash of the whole name: still one name per target.
std::string fitName(const std::string& name, size_t room)
{
    if (name.size() <= room) return name;
    size_t keep = room - 1 - kHashLength;
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
    return name.substr(0, keep) + "~" + hashText(name);
}

// ".NAME.orvanta-" for files named after NAME: with its six letters and ".tmp" it fits.
std::string temporaryPrefix(const std::string& name)
{
    const size_t room = kNameMax - 1 - (sizeof kTempMiddle - 1) - kTempRandomLetters - (sizeof kTempEnd - 1);
    return "." + fitName(name, room) + kTempMiddle;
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

bool lockUnsupported(int error)
{
    return error == ENOLCK || error == EOPNOTSUPP || error == EINVAL;
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes the temporaries named after name in folder that no writer holds: each writer
// keeps its own locked, so only those of an interrupted save go.
void removeStaleTemporaries(const std::string& folder, const std::string& name)
{
    const std::string prefix = temporaryPrefix(name);
    DIR* dir = ::opendir(folderArgument(folder));
    if (dir == nullptr) return;
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(dir))
        if (isTemporaryOf(entry->d_name, prefix)) stale.emplace_back(entry->d_name);
    ::closedir(dir);
    for (const std::string& entry : stale) {
        const std::string path = folder + entry;
        Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
        struct stat opened { };
        struct stat named { };
        if (!fd.valid() || ::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) continue;
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;  // a save is writing it
        if (lstatOk(path, named) && sameFile(named, opened)) ::unlink(path.c_str());
    }
}

// A temporary file named after a target (or a backup), removed again unless it was
// renamed into place. Its writer holds a lock on it until then, so that no other save
// takes it for the debris of an interrupted one.
class TemporaryFile {
public:
    ~TemporaryFile() { discard(); }

    int create(const std::string& folder, const std::string& name, mode_t mode)
    {
        const std::string prefix = folder + temporaryPrefix(name);
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string path = prefix + randomLetters(kTempRandomLetters) + kTempEnd;
            Descriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode));
            if (!fd.valid()) {
                if (errno == EEXIST) continue;
                return errno;
            }
            // The lock lives on a second descriptor, so that closing the written one (to
            // see its errors) does not free it.
            Descriptor lock(::fcntl(fd.get(), F_DUPFD_CLOEXEC, 0));
            if (!lock.valid()) {
                const int error = errno;
                ::unlink(path.c_str());
                return error;
            }
            if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0 && !lockUnsupported(errno)) {
                continue;  // a sweep holds it and removes it: take another name
            }
            // A sweep may have removed it between the open and the lock.
            struct stat opened { };
            struct stat named { };
            if (::fstat(fd.get(), &opened) != 0 || !lstatOk(path, named) || !sameFile(opened, named))
                continue;
            m_fd.reset(fd.release());
            m_lock.reset(lock.release());
            m_path = std::move(path);
            return 0;
        }
        return EEXIST;
    }

    int fd() const { return m_fd.get(); }
    const std::string& path() const { return m_path; }
    int close() { return m_fd.close(); }
    void keep()
    {
        m_path.clear();
        m_fd.reset(-1);
        m_lock.reset(-1);
    }
    void discard()
    {
        m_fd.reset(-1);
        if (!m_path.empty()) ::unlink(m_path.c_str());
        m_path.clear();
        m_lock.reset(-1);
    }

private:
    Descriptor m_fd;
    Descriptor m_lock;
    std::string m_path;
};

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

// The path made absolute and rid of "." and doubled slashes, by the letters alone; ".."
// stays, for after a link in /proc it leads wherever that link does.
std::string lexicallyAbsolute(const std::string& path)
{
    std::string whole = path;
    if (path.empty() || path.front() != '/') {
        std::vector<char> here(PATH_MAX);
        if (::getcwd(here.data(), here.size()) == nullptr) return path;
        whole = std::string(here.data()) + "/" + path;
    }
    std::string normal;
    for (size_t at = 0; at <= whole.size();) {
        const size_t slash = std::min(whole.find('/', at), whole.size());
        const std::string part = whole.substr(at, slash - at);
        if (!part.empty() && part != ".") normal += "/" + part;
        at = slash + 1;
    }
    return normal.empty() ? "/" : normal;
}

bool onProc(const std::string& folder)
{
#ifdef __linux__
    struct statfs info { };
    if (::statfs(folderArgument(folder), &info) == 0 && info.f_type == PROC_SUPER_MAGIC) return true;
#endif
    const std::string whole = lexicallyAbsolute(folder);
    return whole == "/proc" || whole.compare(0, 6, "/proc/") == 0;
}

// The descriptor that path names in this process's own /proc/PID/fd (or a thread's), or
// -1 when it names something else.
int ownDescriptor(const std::string& path)
{
    const std::string name = nameOf(path);
    if (name.empty() || name.size() > 9 || name.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    std::vector<char> real(PATH_MAX);
    if (::realpath(folderArgument(folderOf(path)), real.data()) == nullptr) return -1;
    const std::string folder = real.data();
    const std::string own = "/proc/" + std::to_string(::getpid());
    const bool processFds = folder == own + "/fd";
    const bool threadFds = folder.compare(0, own.size() + 6, own + "/task/") == 0 && folder.size() > 3
                           && folder.compare(folder.size() - 3, 3, "/fd") == 0;
    return processFds || threadFds ? std::atoi(name.c_str()) : -1;
}

// What a path names once its links are followed: a file to save (there or not yet), one
// of this process's descriptors, or a pipe or device to write as a stream.
enum class Kind { File, Descriptor, Stream };

struct Target {
    Kind kind = Kind::File;
    std::string path;  // the final one, symbolic links followed
    bool exists = false;
    struct stat info { };
    int descriptor = -1;
};

// Checks what stands at a target before anything is opened: a refusal says why in words.
WriteResult checkKind(const Target& target)
{
    if (!target.exists) return success(WriteMethod::Created);
    const mode_t mode = target.info.st_mode;
    if (S_ISDIR(mode)) return failure(EISDIR);
    if (S_ISSOCK(mode)) return failure(EINVAL, "it is a socket, which takes a connection, not a file");
    if (S_ISBLK(mode))
        return failure(EINVAL, "it is a block device (a disk), which is not written as a file");
    if (!S_ISREG(mode) && !S_ISFIFO(mode) && !S_ISCHR(mode))
        return failure(EINVAL, "it is not a file, a pipe or a device");
    return success(S_ISREG(mode) ? WriteMethod::Replaced : WriteMethod::Streamed);
}

// Follows symbolic links to what receives the bytes, so the link itself stays a link. A
// link in /proc is not followed: it is this process's descriptor or refused, for what
// it reaches (another process's files, the program itself) is no file to replace.
WriteResult resolveTarget(std::string path, Target& target)
{
    for (int hops = 0;; ++hops) {
        if (onProc(folderOf(path))) {
            const int fd = ownDescriptor(path);
            if (fd < 0) return failure(EINVAL, "a file reached through /proc is never replaced");
            const int flags = ::fcntl(fd, F_GETFL);
            if (flags < 0) return failure(EBADF, "no descriptor " + std::to_string(fd) + " is open");
            if ((flags & O_ACCMODE) == O_RDONLY)
                return failure(EBADF, "descriptor " + std::to_string(fd) + " is open for reading only");
            struct stat info { };
            if (::fstat(fd, &info) != 0) return failure(errno);
            if (S_ISDIR(info.st_mode)) return failure(EISDIR);
            target = Target {Kind::Descriptor, path, true, info, fd};
            return success(WriteMethod::Streamed);
        }
        struct stat info { };
        if (::lstat(path.c_str(), &info) != 0) {
            if (errno != ENOENT) return failure(errno);
            // A missing folder shows when the file is created in it.
            target = Target {Kind::File, path, false, {}, -1};
            return success(WriteMethod::Created);
        }
        if (!S_ISLNK(info.st_mode)) {
            target = Target {S_ISREG(info.st_mode) ? Kind::File : Kind::Stream, path, true, info, -1};
            return checkKind(target);
        }
        if (hops >= kMaxLinkHops) return failure(ELOOP);
        std::string link;
        if (const int error = readLink(path, link)) return failure(error);
        if (link.empty()) return failure(ENOENT);
        path = link.front() == '/' ? link : folderOf(path) + link;
    }
}

// Writes through one of this process's descriptors as "-" writes standard output: what
// stdio holds for it goes first.
WriteResult writeToDescriptor(const Target& target, std::string_view bytes)
{
    if (target.descriptor == STDOUT_FILENO) std::fflush(stdout);
    if (target.descriptor == STDERR_FILENO) std::fflush(stderr);
    int error = writeStream(target.descriptor, bytes.data(), bytes.size());
    if (error == 0 && S_ISREG(target.info.st_mode)) error = syncData(target.descriptor);
    return error == 0 ? success(WriteMethod::Streamed) : failure(error);
}

// A FIFO or a character device takes the bytes as they come: nothing to replace.
WriteResult writeToStream(const Target& target, std::string_view bytes)
{
    Descriptor fd(::open(target.path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
    if (!fd.valid()) return failure(errno);
    int error = writeStream(fd.get(), bytes.data(), bytes.size());
    if (error == 0) error = fd.close();
    return error == 0 ? success(WriteMethod::Streamed) : failure(error);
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

// The exclusive lock every save of an existing file holds on it from the first look at
// the file to the last byte.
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
        if (lockUnsupported(errno)) return 0;
        if (errno != EWOULDBLOCK) return errno;
        if (std::chrono::steady_clock::now() >= deadline) return EWOULDBLOCK;
        std::this_thread::sleep_for(kLockPoll);
    }
}

// A place a target's backup may take, in the order tried. In a folder other users write
// to (the temporary one) only a file of the caller's own counts as the backup.
struct BackupPlace {
    std::string folder;  // ends in "/", or "" for the current folder
    std::string name;
    std::string parent;  // made (private) with the folder where missing; "" for none
    bool shared = false;

    std::string path() const { return folder + name; }
};

// Beside the target as NAME.orvanta-backup; in the cache folder, then the temporary
// folder, as NAME~HASH.orvanta-backup, HASH naming the target's full path there.
std::vector<BackupPlace> backupPlaces(const Target& target)
{
    const size_t room = kNameMax - (sizeof kBackupEnd - 1);
    const std::string folder = folderOf(target.path);
    const std::string name = nameOf(target.path);
    std::vector<BackupPlace> places {{folder, fitName(name, room) + kBackupEnd, "", false}};

    std::vector<char> real(PATH_MAX);
    const std::string full = ::realpath(folderArgument(folder), real.data()) != nullptr
                                 ? std::string(real.data()) + "/" + name
                                 : lexicallyAbsolute(target.path);
    const std::string keyed = fitName(name + "~" + hashText(full), room) + kBackupEnd;
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    std::string cacheFolder;
    if (cache != nullptr && cache[0] == '/')
        cacheFolder = cache;
    else if (home != nullptr && home[0] == '/')
        cacheFolder = std::string(home) + "/.cache";
    if (!cacheFolder.empty()) places.push_back({cacheFolder + "/orvanta/", keyed, cacheFolder, false});
    const char* temp = std::getenv("TMPDIR");
    places.push_back({std::string(temp != nullptr && temp[0] == '/' ? temp : "/tmp") + "/", keyed, "", true});
    return places;
}

bool isBackupFile(const BackupPlace& place)
{
    struct stat info { };
    return lstatOk(place.path(), info) && S_ISREG(info.st_mode)
           && (!place.shared || info.st_uid == ::geteuid());
}

// The backup an interrupted rewrite of this target left, or "".
std::string earlierBackup(const std::vector<BackupPlace>& places)
{
    for (const BackupPlace& place : places)
        if (isBackupFile(place)) return place.path();
    return std::string();
}

// Removes every backup of the target; returns one that could not be removed, or "".
std::string removeBackups(const std::vector<BackupPlace>& places)
{
    std::string kept;
    for (const BackupPlace& place : places) {
        if (!isBackupFile(place)) continue;
        if (::unlink(place.path().c_str()) == 0)
            syncFolder(place.folder);
        else if (kept.empty())
            kept = place.path();
    }
    return kept;
}

bool makePrivateFolder(const std::string& path)
{
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat info { };
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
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

// A private copy of the old bytes that outlives a crash of the rewrite: made by this
// save, or the one an interrupted save left, taken over as it is.
class Backup {
public:
    ~Backup()
    {
        if (m_made && !m_keep) ::unlink(m_path.c_str());
    }

    void adopt(const std::string& path) { m_path = path; }

    // Tries each place in turn. A folder on the target's file system must also hold the
    // extra bytes the rewrite adds.
    int create(const std::vector<BackupPlace>& places, std::string_view old, dev_t targetDevice,
               unsigned long long extra)
    {
        int lastError = ENOSPC;
        for (const BackupPlace& place : places) {
            if (!place.parent.empty()
                && !(makePrivateFolder(place.parent)
                     && makePrivateFolder(place.folder.substr(0, place.folder.size() - 1))))
                continue;
            struct stat folderInfo { };
            if (::stat(folderArgument(place.folder), &folderInfo) != 0) continue;
            const unsigned long long need = old.size() + (folderInfo.st_dev == targetDevice ? extra : 0ULL);
            if (freeRoom(place.folder) < need) {
                lastError = ENOSPC;
                continue;
            }
            const int error = write(place, old);
            if (error == 0) {
                m_path = place.path();
                m_made = true;
                return 0;
            }
            lastError = error;
        }
        return lastError;
    }

    const std::string& path() const { return m_path; }
    bool made() const { return m_made; }
    void keep() { m_keep = true; }

private:
    // Under a temporary name first: a file named as a backup is always whole.
    static int write(const BackupPlace& place, std::string_view old)
    {
        TemporaryFile temp;
        if (const int error = temp.create(place.folder, place.name, 0600)) return error;
        int error = ::fchmod(temp.fd(), 0600) == 0 ? 0 : errno;
        if (error == 0) error = writeAll(temp.fd(), old.data(), old.size(), 0);
        if (error == 0) error = syncData(temp.fd());
        if (error == 0) error = temp.close();
        if (error == 0 && ::rename(temp.path().c_str(), place.path().c_str()) != 0) error = errno;
        if (error != 0) return error;  // the temporary goes with temp
        temp.keep();
        syncFolder(place.folder);  // the backup's name survives a crash too
        return 0;
    }

    std::string m_path;
    bool m_made = false;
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

constexpr char kEarlierBackupText[] = "an interrupted save left the old file as ";

WriteResult failureKeepingBackup(int error, const Backup& backup)
{
    WriteResult result = failure(error);
    result.reason += (backup.made() ? "; the old file is saved as " : std::string("; ") + kEarlierBackupText)
                     + backup.path();
    result.backup = backup.path();
    return result;
}

// Rewrites the old file itself, after copying its bytes to a private backup (or keeping
// the one an interrupted save left). Bytes beyond its current end go first and are
// flushed: if they do not fit, the file is cut back and the old content is whole. Only
// then is the old content overwritten. Where no backup can be made, the old file is not
// touched.
WriteResult rewriteInPlace(const Target& target, std::string_view bytes,
                           const std::vector<BackupPlace>& places, const std::string& earlier)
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
    if (!earlier.empty()) {
        backup.adopt(earlier);
    } else if (const int error = backup.create(places, old, info.st_dev, extra)) {
        return failure(error, "no backup of the old file could be made, so it was left as it was");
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
        return failureKeepingBackup(error, backup);
    }
    backup.keep();  // the caller removes it with any other of this target
    return success(WriteMethod::InPlace);
}

// Writes the whole new content to a temporary file beside the target and renames it
// over. Whatever stops the copy from becoming an identical twin (no new file allowed, no
// owner change allowed, no room for two copies, no rename over another user's file in a
// sticky folder) hands over to rewriting in place.
WriteResult writeByRename(const Target& target, std::string_view bytes,
                          const std::vector<BackupPlace>& places, const std::string& earlier)
{
    const auto fallBack = [&] { return rewriteInPlace(target, bytes, places, earlier); };
    const std::string folder = folderOf(target.path);
    if (freeRoom(folder) < bytes.size()) return fallBack();

    TemporaryFile temp;
    if (const int error = temp.create(folder, nameOf(target.path), 0666)) {
        if (error == EACCES || error == EPERM || isOutOfRoom(error)) return fallBack();
        return failure(error);
    }
    if (!giveIdentity(temp.fd(), target)) {
        temp.discard();
        return fallBack();
    }

    int error = writeAll(temp.fd(), bytes.data(), bytes.size(), 0);
    if (error == 0) error = syncData(temp.fd());
    if (error == 0) error = temp.close();
    if (error != 0) {
        if (!isOutOfRoom(error)) return failure(error);
        temp.discard();  // frees its room before the old file is rewritten
        return fallBack();
    }

    if (::rename(temp.path().c_str(), target.path.c_str()) != 0) {
        error = errno;
        temp.discard();  // a whole second copy, whose room an in-place rewrite may need
        if (error == EACCES || error == EPERM) return fallBack();
        return failure(error);
    }
    temp.keep();
    syncFolder(folder);
    return success(WriteMethod::Replaced);
}

// A new file: its complete copy moves in only while the name is free. taken tells that
// another save created the file meanwhile; the caller then saves over that one.
WriteResult writeNew(const Target& target, std::string_view bytes, bool& taken)
{
    const std::string folder = folderOf(target.path);
    TemporaryFile temp;
    if (const int error = temp.create(folder, nameOf(target.path), 0666)) return failure(error);
    int error = writeAll(temp.fd(), bytes.data(), bytes.size(), 0);
    if (error == 0) error = syncData(temp.fd());
    if (error == 0) error = temp.close();
    if (error != 0) return failure(error);

    const char* from = temp.path().c_str();
    const char* to = target.path.c_str();
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) {
        temp.keep();
    } else if (errno == EEXIST) {
        taken = true;
        return failure(EEXIST);
    } else if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
        return failure(errno);
    } else if (::link(from, to) == 0) {
        temp.discard();  // the new name holds it now
    } else if (errno == EEXIST) {
        taken = true;
        return failure(EEXIST);
    } else if (::rename(from, to) == 0) {  // a file system without hard links either
        temp.keep();
    } else {
        return failure(errno);
    }
    syncFolder(folder);
    return success(WriteMethod::Created);
}

// A rename needs only the folder's permission: a file made read-only must refuse the
// save as an open for writing would.
WriteResult checkWritableFile(const Target& target)
{
    if (::faccessat(AT_FDCWD, target.path.c_str(), W_OK, AT_EACCESS) != 0) return failure(errno);
    return success(WriteMethod::Replaced);
}

// Opens the file the lock is taken on.
int openLockable(const Target& target, Descriptor& fd)
{
    int opened = ::open(target.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK);
    if (opened < 0 && errno == EACCES)
        opened = ::open(target.path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK);
    if (opened < 0) return errno;
    fd.reset(opened);
    return 0;
}

// Resolves the path and, for an existing file, takes its lock, then looks again: a save
// that held it may have renamed a new file over the one locked, so the lock must be on
// what the path names now.
WriteResult lockTarget(const std::string& path, Target& target, Descriptor& lock)
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        WriteResult resolved = resolveTarget(path, target);
        if (!resolved || target.kind != Kind::File || !target.exists) return resolved;
        if (WriteResult writable = checkWritableFile(target); !writable) return writable;
        if (const int error = openLockable(target, lock)) {
            if (error == ENOENT || error == ELOOP) continue;  // replaced between the look and the open
            return failure(error);
        }
        if (const int error = lockExclusively(lock.get())) {
            if (error != EWOULDBLOCK) return failure(error);
            return failure(error, "another program is saving this file (still locked after "
                                      + std::to_string(std::chrono::seconds(kLockWait).count()) + " s)");
        }

        Target now;
        if (WriteResult again = resolveTarget(path, now); !again) return again;
        struct stat locked { };
        if (::fstat(lock.get(), &locked) != 0) return failure(errno);
        if (now.kind == Kind::File && now.exists && now.path == target.path && sameFile(now.info, locked)) {
            target = now;
            return checkWritableFile(target);
        }
        lock.reset(-1);
    }
    return failure(EAGAIN);
}

// Saves over an existing file, holding its lock: first the debris of interrupted saves
// goes, then the file is replaced or rewritten, then its backups go.
WriteResult saveExisting(const Target& target, std::string_view bytes)
{
    const std::vector<BackupPlace> places = backupPlaces(target);
    removeStaleTemporaries(folderOf(target.path), nameOf(target.path));
    for (const BackupPlace& place : places) removeStaleTemporaries(place.folder, place.name);
    const std::string earlier = earlierBackup(places);

    WriteResult result = target.info.st_nlink > 1 ? rewriteInPlace(target, bytes, places, earlier)
                                                  : writeByRename(target, bytes, places, earlier);
    if (result.ok()) {
        const std::string kept = removeBackups(places);
        if (!kept.empty()) result.notice = kEarlierBackupText + kept;
    } else if (result.backup.empty() && !earlier.empty()) {
        result.reason += std::string("; ") + kEarlierBackupText + earlier;
        result.backup = earlier;
    }
    return result;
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

    for (int attempt = 0; attempt < 20; ++attempt) {
        Target target;
        Descriptor lock;
        if (WriteResult locked = lockTarget(path, target, lock); !locked) return locked;
        if (target.kind == Kind::Descriptor) return writeToDescriptor(target, bytes);
        if (target.kind == Kind::Stream) return writeToStream(target, bytes);
        if (target.exists) return saveExisting(target, bytes);
        removeStaleTemporaries(folderOf(target.path), nameOf(target.path));
        bool taken = false;
        WriteResult created = writeNew(target, bytes, taken);
        if (!taken) return created;
    }
    return failure(EAGAIN);
}

WriteResult CheckWritable(const std::string& path)
{
    if (path.empty()) return failure(ENOENT);
    if (path.find('\0') != std::string::npos) return failure(EINVAL);
    Target target;
    WriteResult resolved = resolveTarget(path, target);
    if (!resolved || target.kind == Kind::Descriptor) return resolved;
    if (target.exists) {
        if (::faccessat(AT_FDCWD, target.path.c_str(), W_OK, AT_EACCESS) != 0) return failure(errno);
        return resolved;
    }
    const std::string folder = folderOf(target.path);
    struct stat info { };
    if (::stat(folderArgument(folder), &info) != 0) return failure(errno);
    if (!S_ISDIR(info.st_mode)) return failure(ENOTDIR);
    if (::faccessat(AT_FDCWD, folderArgument(folder), W_OK | X_OK, AT_EACCESS) != 0) return failure(errno);
    if (nameOf(target.path).size() > kNameMax) return failure(ENAMETOOLONG);
    return resolved;
}

}  // namespace orvanta::files
