#include "files/SafeFile.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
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

WriteResult failure(int error)
{
    return {error, std::strerror(error), WriteMethod::Created};
}

WriteResult success(WriteMethod method)
{
    return {0, std::string(), method};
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
        const ssize_t written = ::pwrite(fd, data, size, offset);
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

// A temporary file beside the target, removed again unless it was renamed into place.
class TemporaryFile {
public:
    ~TemporaryFile() { discard(); }

    // Created with mode 0666 so the umask and the folder's default ACL apply as to any
    // new file. The name is random and O_EXCL, so nobody can plant it beforehand.
    int create(const std::string& folder)
    {
        static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
        std::mt19937_64 random(randomSeed());
        std::uniform_int_distribution<int> pick(0, sizeof kLetters - 2);
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string path = folder + ".orvanta-";
            for (int i = 0; i < 12; ++i) path += kLetters[pick(random)];
            path += ".tmp";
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

// Rewrites the old file itself. Bytes beyond its current end go first and are flushed:
// if they do not fit, the file is cut back and the old content is whole. Only then is the
// old content overwritten, which on an ordinary file system needs no new room.
WriteResult rewriteInPlace(const Target& target, std::string_view bytes)
{
    Descriptor fd(::open(target.path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY));
    if (!fd.valid()) return failure(errno);
    struct stat info { };
    if (::fstat(fd.get(), &info) != 0) return failure(errno);
    if (!S_ISREG(info.st_mode)) return failure(EINVAL);

    const size_t oldSize = static_cast<size_t>(info.st_size);
    if (bytes.size() > oldSize) {
        const size_t extra = bytes.size() - oldSize;
        struct statvfs room { };
        if (::fstatvfs(fd.get(), &room) == 0
            && static_cast<unsigned long long>(room.f_bavail) * room.f_frsize < extra)
            return failure(ENOSPC);
        int error = writeAll(fd.get(), bytes.data() + oldSize, extra, static_cast<off_t>(oldSize));
        if (error == 0) error = syncData(fd.get());
        if (error != 0) {
            // Best effort: the write's own error is the one the user needs to see.
            [[maybe_unused]] const int cutBack = ::ftruncate(fd.get(), static_cast<off_t>(oldSize));
            return failure(error);
        }
    }

    const size_t overlap = bytes.size() < oldSize ? bytes.size() : oldSize;
    if (const int error = writeAll(fd.get(), bytes.data(), overlap, 0)) return failure(error);
    if (bytes.size() < oldSize && ::ftruncate(fd.get(), static_cast<off_t>(bytes.size())) != 0)
        return failure(errno);
    if (const int error = syncData(fd.get())) return failure(error);
    if (const int error = fd.close()) return failure(error);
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

    TemporaryFile temp;
    if (const int error = temp.create(folder)) {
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

}  // namespace

WriteResult WriteFileSafely(const std::string& path, std::string_view bytes)
{
    if (path.empty()) return failure(ENOENT);
    if (path.find('\0') != std::string::npos) return failure(EINVAL);

    Target target;
    if (const int error = resolveTarget(path, target)) return failure(error);
    if (target.exists) {
        if (S_ISDIR(target.info.st_mode)) return failure(EISDIR);
        if (!S_ISREG(target.info.st_mode)) return failure(EINVAL);
        // A rename needs only the folder's permission: a file made read-only must refuse
        // the save as an open for writing would.
        if (::faccessat(AT_FDCWD, target.path.c_str(), W_OK, AT_EACCESS) != 0) return failure(errno);
        if (target.info.st_nlink > 1) return rewriteInPlace(target, bytes);
    }
    return writeByRename(target, bytes);
}

}  // namespace orvanta::files
