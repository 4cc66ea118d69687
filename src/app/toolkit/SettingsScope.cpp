#include "SettingsScope.h"

#include <QFile>
#include <QSettings>

#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace orvanta {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr size_t kPathRoom = 4096;
// Written before the handlers are installed, read only by them.
char g_folder[kPathRoom];

struct DirectoryEntry {  // the kernel's linux_dirent64
    ino64_t inode;
    off64_t next;
    unsigned short length;
    unsigned char type;
    char name[1];
};

// Removes what the folder holds, folders in it as deep as depth, with system calls alone:
// no allocation, no stdio, nothing a signal may have interrupted halfway.
void removeContents(int folder, int depth)
{
    alignas(8) char buffer[4096];
    for (int pass = 0; pass < 8; ++pass) {
        bool removed = false;
        ::lseek(folder, 0, SEEK_SET);
        for (;;) {
            const long got = ::syscall(SYS_getdents64, folder, buffer, sizeof buffer);
            if (got <= 0) break;
            for (long at = 0; at < got;) {
                const auto* entry = reinterpret_cast<const DirectoryEntry*>(buffer + at);
                at += entry->length;
                const char* name = entry->name;
                if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
                if (entry->type == DT_DIR) {
                    if (depth > 0) {
                        const int inner =
                            ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                        if (inner >= 0) {
                            removeContents(inner, depth - 1);
                            ::close(inner);
                        }
                    }
                    removed = ::unlinkat(folder, name, AT_REMOVEDIR) == 0 || removed;
                } else {
                    removed = ::unlinkat(folder, name, 0) == 0 || removed;
                }
            }
        }
        if (!removed) return;
    }
}

extern "C" void removeFolderAndEnd(int signal)
{
    const int folder = ::open(g_folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder >= 0) {
        removeContents(folder, 4);
        ::close(folder);
    }
    ::rmdir(g_folder);
    // The signal's own ending, once this handler returns and unblocks it.
    struct sigaction standard { };
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    ::sigaction(signal, &standard, nullptr);
    ::raise(signal);
}

}  // namespace

TemporarySettingsScope::TemporarySettingsScope()
{
    // Without a folder of its own the scope stays where it was: better than failing to start.
    if (!m_dir.isValid()) return;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());

    const QByteArray folder = QFile::encodeName(m_dir.path());
    if (folder.size() >= static_cast<int>(kPathRoom)) return;
    std::memcpy(g_folder, folder.constData(), static_cast<size_t>(folder.size()) + 1);
    struct sigaction handler { };
    handler.sa_handler = removeFolderAndEnd;
    sigemptyset(&handler.sa_mask);
    for (int s : kSignals) sigaddset(&handler.sa_mask, s);  // one cleanup at a time
    for (size_t i = 0; i < std::size(kSignals); ++i) {
        // A signal the caller chose to ignore stays ignored (nohup).
        ::sigaction(kSignals[i], nullptr, &m_previous[i]);
        if (m_previous[i].sa_handler != SIG_IGN) ::sigaction(kSignals[i], &handler, nullptr);
    }
    m_handling = true;
}

TemporarySettingsScope::~TemporarySettingsScope()
{
    if (!m_handling) return;
    for (size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &m_previous[i], nullptr);
}

}  // namespace orvanta
