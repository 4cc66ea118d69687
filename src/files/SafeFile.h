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
    Streamed,  // written as a stream: through an open descriptor, to a pipe or to a device
};

// The outcome of WriteFileSafely. On failure, error is the errno of the step that failed
// and reason the system's text for it (strerror), followed by what became of the old file
// where that is not simply "left as it was"; on success error is 0. backup names the copy
// of the old bytes the user may still need (kept by a failed rewrite in place, or left by
// an earlier interrupted one), empty otherwise. notice is what a successful save still has
// to tell the user (an earlier backup it could not remove), empty otherwise.
struct WriteResult {
    int error = 0;
    std::string reason;
    WriteMethod method = WriteMethod::Created;
    std::string backup;
    std::string notice;

    bool ok() const noexcept { return error == 0; }
    // What the reason adds to the system's text ("; the old file is saved as ..."), for a
    // caller that words the error itself; empty when it adds nothing.
    std::string detail() const;
    explicit operator bool() const noexcept { return ok(); }
};

// Writes bytes as the whole content of the file at path, creating or replacing it.
//
// A path that names one of this process's open descriptors (/dev/stdout, /dev/stderr,
// /dev/fd/N, /proc/self/fd/N) is written through that descriptor, as a stream: appended
// where it was opened to append, into the pipe or terminal it is. A FIFO or character
// device is opened and written as it is (a FIFO waits for its reader). Refused (EINVAL,
// saying why): a socket, a block device, any other path that reaches into /proc.
//
// Every save of an existing file holds an exclusive flock on it from the first look to the
// last byte, so two saves never mix; a second save waits up to 3 seconds, then fails with
// EWOULDBLOCK ("another program is saving this file") and leaves the file alone. A new file
// locks nothing: its complete copy is moved into place only while the name is still free
// (else the save starts again as one of an existing file). Each temporary file is locked
// by its writer, and a save removes the unlocked temporaries an interrupted save of the
// same target left.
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
//     private backup (mode 0600): written under a temporary name, flushed and renamed,
//     so a file of that name is always whole. It is NAME.orvanta-backup beside the file,
//     else NAME~HASH.orvanta-backup (HASH from the file's full path) in
//     $XDG_CACHE_HOME/orvanta/ (or ~/.cache/orvanta/), else in $TMPDIR (or /tmp). Where
//     no backup fits anywhere the file is not touched.
// A target has at most one backup. One that is there when a save starts was left by an
// interrupted rewrite, so it holds the old file and the target may be damaged: the save
// keeps it as its own backup rather than copying the damaged bytes. A successful save
// removes it (or says in notice that it could not); a failed one says where it is ("an
// interrupted save left the old file as ...").
// Temporary and backup names fit in 255 bytes for any name: a long NAME is cut and a hash
// of the whole name added.
// Every write's byte count is checked and the data is flushed (fsync) before success is
// reported. Refused: an existing folder (EISDIR), a missing folder (ENOENT/ENOTDIR), a
// file the caller may not write (EACCES/EROFS), a path with a NUL byte (EINVAL), no room
// for the backup and the new bytes (ENOSPC); the old file is left untouched, and the
// temporary file is removed on every failure path.
//
// Changes no process-wide state (no umask or signal calls), so other threads may run.
WriteResult WriteFileSafely(const std::string& path, std::string_view bytes);

// Whether WriteFileSafely could write to path, asked before the work that makes the bytes:
// the same refusals (a missing folder, a folder named, no permission to write the file or,
// for a new one, its folder, a path into /proc, a socket, a closed or read-only descriptor)
// with the same error and reason; ok otherwise, with the method the save would start with.
// Creates, locks and changes nothing; a full disk shows only when the bytes are written.
WriteResult CheckWritable(const std::string& path);

}  // namespace orvanta::files
