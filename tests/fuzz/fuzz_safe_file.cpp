// The safe writer on a scratch folder: the input chooses how the old file stands (absent,
// hard-linked so that it is rewritten in place, behind a symbolic link, with a backup or
// temporaries an earlier crash left) and the old and new bytes. After every save the file
// holds the new bytes, whole, every link sees them, the temporaries of that target are
// gone and those of another remain, and no backup is left behind: an earlier one goes
// with the save of its file.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/SafeFile.h"

namespace {

using orvanta::files::WriteFileSafely;
using orvanta::files::WriteMethod;

void check(bool ok)
{
    if (!ok) std::abort();
}

std::string& folder()
{
    static std::string path;
    return path;
}

void writeRaw(const std::string& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    check(bool(out));
}

std::string readRaw(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    check(bool(in));
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool exists(const std::string& path)
{
    struct stat info { };
    return ::lstat(path.c_str(), &info) == 0;
}

void clearFolder()
{
    DIR* dir = ::opendir(folder().c_str());
    check(dir != nullptr);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") ::unlink((folder() + "/" + name).c_str());
    }
    ::closedir(dir);
}

int countEntries()
{
    int count = 0;
    DIR* dir = ::opendir(folder().c_str());
    check(dir != nullptr);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") ++count;
    }
    ::closedir(dir);
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char made[] = "/tmp/orvanta-fuzz-safe-XXXXXX";
    check(::mkdtemp(made) != nullptr);
    folder() = made;
    // A backup that does not fit beside the file goes to the cache folder: keep it here.
    ::setenv("XDG_CACHE_HOME", (folder() + "-cache").c_str(), 1);
    std::atexit([] {
        clearFolder();
        ::rmdir(folder().c_str());
        ::rmdir((folder() + "-cache/orvanta").c_str());
        ::rmdir((folder() + "-cache").c_str());
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) return 0;
    const unsigned setup = data[0];
    const bool absent = setup & 1;
    const bool hardLink = setup & 2;
    const bool symlinked = setup & 4;
    const bool earlierBackup = setup & 8;
    const bool staleOwn = setup & 16;
    const bool staleOther = setup & 32;
    const bool twice = setup & 64;
    // The name is fuzzed too (no slash, not empty, not a dot name).
    std::string name = "dish";
    const std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
    const std::size_t split = rest.find('\0');
    const std::string_view oldBytes = rest.substr(0, std::min<std::size_t>(split, rest.size()) / 2);
    const std::string_view nameBytes = rest.substr(oldBytes.size(), data[1] % 16);
    for (char c : nameBytes)
        if (c != '/' && c != '\0') name += c;
    const std::string_view newBytes =
        split == std::string_view::npos ? rest.substr(oldBytes.size()) : rest.substr(split + 1);

    clearFolder();
    const std::string path = folder() + "/" + name;
    const std::string real = folder() + "/real-" + name;
    const std::string written = symlinked ? real : path;
    const std::string sibling = folder() + "/sibling";
    const std::string backup = written + ".orvanta-backup";
    const std::string ownTemporary =
        folder() + "/." + (symlinked ? "real-" + name : name) + ".orvanta-ab12cd.tmp";
    const std::string otherTemporary = folder() + "/.other.orvanta-ab12cd.tmp";
    if (symlinked) check(::symlink(("real-" + name).c_str(), path.c_str()) == 0);
    if (!absent) writeRaw(written, oldBytes);
    if (!absent && hardLink) check(::link(written.c_str(), sibling.c_str()) == 0);
    if (earlierBackup) writeRaw(backup, "an earlier crash's backup");
    if (staleOwn) writeRaw(ownTemporary, "stale");
    if (staleOther) writeRaw(otherTemporary, "someone else's");
    // After the save: the stale temporary of this target gone, a new file where there was
    // none, the backup of an existing one gone (a file saved anew leaves it alone).
    const int before = countEntries() - (staleOwn ? 1 : 0) + (absent ? 1 : 0);

    for (int round = 0; round < (twice ? 2 : 1); ++round) {
        const std::string bytes =
            round == 0 ? std::string(newBytes) : std::string(newBytes) + std::string(oldBytes);
        const orvanta::files::WriteResult result = WriteFileSafely(path, bytes);
        check(result.ok() && result.reason.empty() && result.backup.empty() && result.notice.empty());
        const bool linked = !absent && hardLink;
        check((result.method == WriteMethod::InPlace) == linked);
        check(result.method == WriteMethod::Created ? absent && round == 0 : true);
        check(readRaw(path) == bytes);
        if (linked) check(readRaw(sibling) == bytes);
        if (symlinked) {
            struct stat info { };
            check(::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode));
        }
        check(!exists(ownTemporary));
        check(exists(otherTemporary) == staleOther);
        const bool backupGone = earlierBackup && (!absent || round > 0);
        if (earlierBackup) check(exists(backup) != backupGone);
        if (earlierBackup && !backupGone) check(readRaw(backup) == "an earlier crash's backup");
        check(countEntries() == before - (backupGone ? 1 : 0));
    }
    return 0;
}
