#pragma once

// Writing a whole file so that a failure never costs the user the file they had.
// Standard library and POSIX only; no Qt, nothing else of ours.

#include <string>
#include <string_view>

namespace orvanta::files {

// How a successful write reached the disk.
enum class WriteMethod {
    Created,  // the file did not exist; a new one now holds the bytes
    Replaced,  // a complete new copy was renamed over the old file
    InPlace,  // the old file itself was rewritten (its inode, links and owner kept)
};

// The outcome of WriteFileSafely. On failure, error is the errno of the step that failed
// and reason the system's text for it (strerror); on success error is 0.
struct WriteResult {
    int error = 0;
    std::string reason;
    WriteMethod method = WriteMethod::Created;

    bool ok() const noexcept { return error == 0; }
    explicit operator bool() const noexcept { return ok(); }
};

// Writes bytes as the whole content of the file at path, creating or replacing it.
//
// A symbolic link is written through: its final target gets the bytes, the link stays.
// A new file gets mode 0666 less the umask (and the folder's default ACL). An existing
// file keeps its mode, owner and group and every hard link:
//   - normally a complete copy is written to a temporary file beside it (O_EXCL, random
//     name), flushed, given the old mode/owner/group and renamed over it, so any failure
//     leaves the old file whole;
//   - the old file is rewritten in place instead when the folder forbids a new file (or
//     the rename) but the file is writable, when it has more than one link, when its
//     owner or group could not be given to the copy, or when the disk has no room for a
//     second copy but the free space plus the old file's size holds the new bytes. In
//     place, any extra room is reserved before the first byte is overwritten, so the old
//     bytes can be lost only when the overwriting write itself fails.
// Every write's byte count is checked and the data is flushed (fsync) before success is
// reported. Refused: an existing folder (EISDIR), a missing folder (ENOENT/ENOTDIR), a
// file the caller may not write (EACCES/EROFS), a target that is not a regular file
// (EINVAL), a path with a NUL byte (EINVAL); the old file is left untouched, and the
// temporary file is removed on every failure path.
//
// Changes no process-wide state (no umask or signal calls), so other threads may run.
WriteResult WriteFileSafely(const std::string& path, std::string_view bytes);

}  // namespace orvanta::files
