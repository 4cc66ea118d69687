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
// and reason the system's text for it (strerror), followed by what became of the old file
// where that is not simply "left as it was"; on success error is 0. backup names the copy
// of the old bytes that a failed rewrite in place left behind, empty otherwise.
struct WriteResult {
    int error = 0;
    std::string reason;
    WriteMethod method = WriteMethod::Created;
    std::string backup;

    bool ok() const noexcept { return error == 0; }
    // What the reason adds to the system's text ("; the old file is saved as ..."), for a
    // caller that words the error itself; empty when it adds nothing.
    std::string detail() const;
    explicit operator bool() const noexcept { return ok(); }
};

// Writes bytes as the whole content of the file at path, creating or replacing it.
//
// Every save holds an exclusive flock on the target (on its folder while there is no file
// yet) from the first look to the last byte, so two saves never mix. A second save waits up
// to 3 seconds, then fails with EWOULDBLOCK ("another program is saving this file") and
// leaves the file alone. Holding the lock, a
// save removes the temporary files an interrupted save of the same target left.
//
// A symbolic link is written through: its final target gets the bytes, the link stays.
// A new file gets mode 0666 less the umask (and the folder's default ACL). An existing
// file keeps its mode, owner and group and every hard link:
//   - normally a complete copy is written to a temporary file beside it
//     (.NAME.orvanta-XXXXXX.tmp, O_EXCL), flushed, given the old mode/owner/group and
//     renamed over it, so any failure leaves the old file whole;
//   - the old file is rewritten in place instead when the folder forbids a new file (or
//     the rename) but the file is writable, when it has more than one link, when its
//     owner or group could not be given to the copy, or when the disk has no room for a
//     second copy. Before the first byte is overwritten, the old bytes are copied to a
//     private backup (mode 0600) and flushed: NAME.orvanta-backup beside the file, else
//     $XDG_CACHE_HOME/orvanta/ (or ~/.cache/orvanta/), else $TMPDIR (or /tmp), as
//     NAME.XXXXXX.orvanta-backup. The backup is removed once the new bytes are flushed;
//     after a crash it holds the old bytes, whole. Where no backup fits anywhere the file
//     is not touched. An existing NAME.orvanta-backup is never overwritten.
// Every write's byte count is checked and the data is flushed (fsync) before success is
// reported. Refused: an existing folder (EISDIR), a missing folder (ENOENT/ENOTDIR), a
// file the caller may not write (EACCES/EROFS), a target that is not a regular file
// (EINVAL), a path with a NUL byte (EINVAL), no room for the backup and the new bytes
// (ENOSPC); the old file is left untouched, and the temporary file is removed on every
// failure path.
//
// Changes no process-wide state (no umask or signal calls), so other threads may run.
WriteResult WriteFileSafely(const std::string& path, std::string_view bytes);

}  // namespace orvanta::files
