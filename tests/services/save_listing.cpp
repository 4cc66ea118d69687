/*
 * Runs SaveListing from the folder chooser through the name prompt to the file on disk, with a
 * FakeDesktop giving queued answers and noting what it was asked. Each save works in its own
 * temporary folder, and the tests compare the folder's entries and the file's bytes afterwards, so
 * leftovers and damaged files show up. The lastFolder argument ties saves together: it goes in as
 * the chooser's start folder and comes out as the folder chosen. Two scope guards provoke real
 * system failures by lowering the file-size limit or the effective user, and must end before the
 * results are checked.
 */
#include "FakeDesktop.h"

#include "base/RuntimeError.h"
#include "services/SaveListing.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstdlib>
#include <csignal>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using orvanta::RuntimeError;
using orvanta::test::FakeDesktop;

namespace {

// Starts with a line break and ends without one; the saves are expected to add the final CR LF.
// The characters outside ASCII make a save in an encoding other than UTF-8 differ from toUtf8().
const QString kListing = QStringLiteral(
    "\r\nTotal Length 12.34\r\nDiameter 24\r\nDepth 6 \xC3\xB8\r\n\r\n  -12.00\t 6.00\r\n    0.00\t 0.00");

QByteArray readAll(const QString& path)
{
    QFile file(path);
    // The marker keeps a file that is missing or closed to the reader from passing as an empty
    // one.
    if (!file.open(QIODevice::ReadOnly)) return QByteArray("<unreadable>");
    return file.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A failed check in a helper returns from the helper only. The test is marked as failed but
    // its remaining lines still run.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

QStringList entries(const QString& folder)
{
    // Hidden entries are included so that a temporary file left behind by a save is noticed.
    // Sorting by name makes two listings of one folder directly comparable.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Lowers the process's file-size limit for one scope, so a write beyond it fails the way
// a full disk does, with the signal that would end the process ignored.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // Ignored before the limit drops, because the default action of SIGXFSZ ends the process.
        // With the signal ignored, the write fails with EFBIG, which errorNumbers expects to be
        // reported as DiskFull.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit lowered = m_old;
        // Only the soft limit is lowered. The hard limit stays as it was, so the destructor may
        // raise the soft one again without privileges.
        lowered.rlim_cur = bytes;
        m_active = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit()
    {
        // Undone in reverse: the old limit is back before the signal can act again.
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    // False if the limit could not be set. The caller has to ask, since the writes would then
    // succeed and the test would prove nothing.
    bool active() const { return m_active; }

private:
    rlimit m_old {};
    void (*m_oldHandler)(int) = nullptr;
    bool m_active = false;
};

// Root passes every permission check; an unprivileged effective user makes the
// permission bits count for one scope.
class UnprivilegedScope {
public:
    UnprivilegedScope()
    {
        // Only the effective user changes, so the process can return to root in the destructor. An
        // ordinary user has nothing to drop, and m_dropped stays false. The group is kept, which
        // is why the tests set the group bits as well.
        if (geteuid() == 0) m_dropped = seteuid(65534) == 0;
    }
    ~UnprivilegedScope()
    {
        // Every later test would run unprivileged and pass or fail for the wrong reason.
        if (m_dropped && seteuid(0) != 0) std::abort();
    }
    // Asks for the present user instead of m_dropped, so it is also true for a process that was
    // never root. It is false only if root could not be given up.
    bool permissionsApply() const { return geteuid() != 0; }

private:
    bool m_dropped = false;
};

}  // namespace

class SaveListingTest : public QObject {
    Q_OBJECT

private slots:
    void namesTheFile_data();
    void namesTheFile();
    void separatorRule_data();
    void separatorRule();
    void replacesAnExistingFile();
    void cancelInTheFolderChooser();
    void cancelInTheNamePrompt_data();
    void cancelInTheNamePrompt();
    void failuresKeepExistingFiles_data();
    void failuresKeepExistingFiles();
    void keepsTheFileItReplaces_data();
    void keepsTheFileItReplaces();
    void errorNumbers_data();
    void errorNumbers();
};

// The rule behind the rows: a name that already ends in .txt, in whatever case, is kept, and any
// other name gets .txt added. "dish.csv" therefore becomes "dish.csv.txt", and "dish.txt " with
// its trailing blank becomes "dish.txt .txt".
void SaveListingTest::namesTheFile_data()
{
    QTest::addColumn<bool>("folderEndsInSeparator");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expectedName");

    QTest::newRow("plain name gets .txt") << false << "dish"
                                          << "dish.txt";
    QTest::newRow("folder with separator, upper-case extension") << true << "dish.TXT"
                                                                 << "dish.TXT";
    QTest::newRow("mixed-case extension kept") << false << "dish.Txt"
                                               << "dish.Txt";
    QTest::newRow("other extension kept, .txt added") << false << "dish.csv"
                                                      << "dish.csv.txt";
    QTest::newRow("trailing blank kept") << false << "dish.txt "
                                         << "dish.txt .txt";
    QTest::newRow("proposed name accepted") << false << "Parabola Diameter 24 Depth 6.txt"
                                            << "Parabola Diameter 24 Depth 6.txt";
    QTest::newRow("non-ASCII name") << false << QStringLiteral("Sch\u00fcssel")
                                    << QStringLiteral("Sch\u00fcssel.txt");
}

void SaveListingTest::namesTheFile()
{
    QFETCH(bool, folderEndsInSeparator);
    QFETCH(QString, typed);
    QFETCH(QString, expectedName);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // With or without the trailing slash, the saved path must contain exactly one separator before
    // the name.
    const QString chosen = dir.path() + (folderEndsInSeparator ? QStringLiteral("/") : QString());
    const QString expectedPath = dir.path() + QLatin1Char('/') + expectedName;

    FakeDesktop desktop;
    desktop.folderAnswers << chosen;
    desktop.inputAnswers << typed;
    QWidget owner;
    // Must differ from the chosen folder, so that the test can tell the start folder handed to the
    // chooser from the folder handed back.
    QString lastFolder = QStringLiteral("c:\\");

    const QString saved = orvanta::SaveListing(desktop, &owner, QStringLiteral("24"), QStringLiteral("6"),
                                               kListing, lastFolder);

    QCOMPARE(saved, expectedPath);
    QCOMPARE(lastFolder, chosen);

    QCOMPARE(desktop.folders.size(), 1);
    QCOMPARE(desktop.folders[0].title, QStringLiteral("Select the Folder for the File"));
    QCOMPARE(desktop.folders[0].startFolder, QStringLiteral("c:\\"));
    QCOMPARE(desktop.inputs.size(), 1);
    QCOMPARE(desktop.inputs[0].prompt, QStringLiteral("Please Enter the Filename (ending with \".txt\")"));
    QCOMPARE(desktop.inputs[0].title, QStringLiteral("Filename"));
    QCOMPARE(desktop.inputs[0].defaultText, QStringLiteral("Parabola Diameter 24 Depth 6.txt"));

    // The saved file has to be the only entry; a temporary file still lying beside it would fail
    // here.
    QCOMPARE(entries(dir.path()), QStringList {expectedName});
    // The text goes out unchanged with one CR LF added.
    QCOMPARE(readAll(expectedPath), kListing.toUtf8() + QByteArray("\r\n"));

    QCOMPARE(desktop.messages.size(), 1);
    QCOMPARE(desktop.messages[0].text, QStringLiteral("The Parabola Data was saved to \r\n") + expectedPath);
    QVERIFY(desktop.messages[0].title.isEmpty());  // the application title
    // The folder chooser, the prompt and the confirmation must belong to the window passed in, so
    // that none of them opens without its owner.
    for (QWidget* parent : desktop.parents) QCOMPARE(parent, &owner);
}

void SaveListingTest::separatorRule_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("expected");
    // The root folder already is a separator; adding another would give "//".
    QTest::newRow("root gets no second separator") << "/"
                                                   << "/";
    QTest::newRow("folder gets one") << "/home/user/Data"
                                     << "/home/user/Data/";
    QTest::newRow("folder ending in one keeps it") << "/home/user/Data/"
                                                   << "/home/user/Data/";
}

void SaveListingTest::separatorRule()
{
    QFETCH(QString, folder);
    QFETCH(QString, expected);
    QCOMPARE(orvanta::FolderWithSeparator(folder), expected);
}

void SaveListingTest::replacesAnExistingFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("dish.txt"));
    // Far longer than the seven bytes of "first" with its line break, so old content left behind
    // the new text would show in the comparison.
    writeFile(path, QByteArray(4096, 'x'));

    FakeDesktop desktop;
    // One folder and one name for each of the two saves, used up in order. The names differ,
    // "dish" and "dish.txt", but lead to the same file.
    desktop.folderAnswers << dir.path() << dir.path();
    desktop.inputAnswers << QStringLiteral("dish") << QStringLiteral("dish.txt");
    QString lastFolder;

    orvanta::SaveListing(desktop, nullptr, QStringLiteral("24"), QStringLiteral("6"), QStringLiteral("first"),
                         lastFolder);
    QCOMPARE(readAll(path), QByteArray("first\r\n"));

    // The second save opens on the folder of the first and replaces its file without asking.
    orvanta::SaveListing(desktop, nullptr, QStringLiteral("24"), QStringLiteral("6"), kListing, lastFolder);
    QCOMPARE(desktop.folders[1].startFolder, dir.path());
    QCOMPARE(readAll(path), kListing.toUtf8() + QByteArray("\r\n"));
    // Still one file after two saves: the second neither picked a new name nor left a copy.
    QCOMPARE(entries(dir.path()), QStringList {QStringLiteral("dish.txt")});
    QCOMPARE(desktop.messages.size(), 2);
}

void SaveListingTest::cancelInTheFolderChooser()
{
    FakeDesktop desktop;  // no folder answer: the chooser is cancelled
    // Queued although it must not be used. If the prompt opened all the same, it would get this
    // answer and the save would go through instead of stopping.
    desktop.inputAnswers << QStringLiteral("dish");
    QString lastFolder = QStringLiteral("/previous");

    const QString saved = orvanta::SaveListing(desktop, nullptr, QStringLiteral("24"), QStringLiteral("6"),
                                               kListing, lastFolder);

    QVERIFY(saved.isEmpty());
    // A cancelled chooser leaves the remembered folder alone, unlike a cancelled name prompt,
    // which comes after the folder is confirmed.
    QCOMPARE(lastFolder, QStringLiteral("/previous"));
    QCOMPARE(desktop.folders.size(), 1);
    QVERIFY(desktop.inputs.isEmpty());
    QVERIFY(desktop.messages.isEmpty());
}

void SaveListingTest::cancelInTheNamePrompt_data()
{
    QTest::addColumn<QStringList>("answers");
    // An empty list leaves the prompt without an answer, as when it is cancelled. The next row
    // does give an answer, but one without text. Both have to end the save in the same way.
    QTest::newRow("cancel") << QStringList {};
    QTest::newRow("emptied field") << QStringList {QString()};
}

void SaveListingTest::cancelInTheNamePrompt()
{
    QFETCH(QStringList, answers);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());

    FakeDesktop desktop;
    desktop.folderAnswers << dir.path();
    desktop.inputAnswers = answers;
    QString lastFolder = QStringLiteral("/previous");

    const QString saved = orvanta::SaveListing(desktop, nullptr, QStringLiteral("24"), QStringLiteral("6"),
                                               kListing, lastFolder);

    QVERIFY(saved.isEmpty());
    // The folder is remembered as soon as it is chosen, even though nothing is saved.
    QCOMPARE(lastFolder, dir.path());
    QVERIFY(entries(dir.path()).isEmpty());
    QVERIFY(desktop.messages.isEmpty());

    // The next save's chooser opens on the folder confirmed before the cancel.
    orvanta::SaveListing(desktop, nullptr, QString(), QString(), kListing, lastFolder);
    // No folder answer is left for the second call, so its chooser is cancelled. The fake has
    // still noted the folder on which it opened.
    QCOMPARE(desktop.folders.size(), 2);
    QCOMPARE(desktop.folders[1].startFolder, dir.path());
}

// Each row names a way to fail and the error number expected for it. The setup column tells the
// test what to prepare: a folder in the file's place, permissions, or a file-size limit. An empty
// setup means that folder and name fail by themselves.
void SaveListingTest::failuresKeepExistingFiles_data()
{
    QTest::addColumn<QString>("subfolder");  // relative to the temporary folder
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("expectedNumber");
    QTest::addColumn<QString>("setup");

    QTest::newRow("missing folder") << "gone"
                                    << "dish" << orvanta::err::PathNotFound << "";
    QTest::newRow("folder is a file") << "old.txt"
                                      << "dish" << orvanta::err::PathNotFound << "";
    QTest::newRow("separator inside the name") << ""
                                               << "a/b" << orvanta::err::BadFileName << "";
    // Longer than the 255 bytes that common file systems allow for one name.
    QTest::newRow("name too long") << "" << QString(300, QLatin1Char('n')) << orvanta::err::BadFileName << "";
    // The test creates a folder called sub.txt first, so the name is valid but cannot be written
    // as a file.
    QTest::newRow("name of a folder") << ""
                                      << "sub.txt" << orvanta::err::PathFileAccess << "subfolder";
    QTest::newRow("read-only folder, existing file")
        << ""
        << "old.txt" << orvanta::err::PermissionDenied << "read-only";
    QTest::newRow("read-only folder, new file") << ""
                                                << "new" << orvanta::err::PermissionDenied << "read-only";
    QTest::newRow("read-only file in a writable folder")
        << ""
        << "old.txt" << orvanta::err::PermissionDenied << "read-only file";
    QTest::newRow("disk full, existing file") << ""
                                              << "old.txt" << orvanta::err::DiskFull << "full";
    QTest::newRow("disk full, new file") << ""
                                         << "new" << orvanta::err::DiskFull << "full";
}

void SaveListingTest::failuresKeepExistingFiles()
{
    QFETCH(QString, subfolder);
    QFETCH(QString, typed);
    QFETCH(int, expectedNumber);
    QFETCH(QString, setup);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray oldBytes("the listing saved before\r\n");
    const QString oldPath = dir.filePath(QStringLiteral("old.txt"));
    writeFile(oldPath, oldBytes);
    if (setup == QLatin1String("subfolder")) QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub.txt")));
    // Taken after the setup, so a prepared subfolder counts as present, and before the save, so
    // anything the save leaves behind is a difference.
    const QStringList before = entries(dir.path());

    const QString chosen = subfolder.isEmpty() ? dir.path() : dir.filePath(subfolder);
    FakeDesktop desktop;
    desktop.folderAnswers << chosen;
    desktop.inputAnswers << typed;
    QString lastFolder;

    // Large enough to pass any small file-size limit several times over.
    QString listing = kListing;
    // 65536 characters against a limit of 4096 bytes, so the write fails part of the way through.
    if (setup == QLatin1String("full")) listing = QString(64 * 1024, QLatin1Char('y'));

    int number = 0;
    QString description;
    bool threw = false;
    {
        // Both guards live in this inner block, so the old user and the old limit are back before
        // the checks below read the folder and the files.
        std::unique_ptr<UnprivilegedScope> unprivileged;
        std::unique_ptr<FileSizeLimit> limit;
        if (setup == QLatin1String("read-only")) {
            // The unprivileged user must reach the folder but not write into it.
            QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner
                                                  | QFileDevice::ReadOther | QFileDevice::ExeOther
                                                  | QFileDevice::ReadGroup | QFileDevice::ExeGroup);
            // The permissions are set before the user is dropped; afterwards the process would no
            // longer own the folder and could not change them.
            unprivileged = std::make_unique<UnprivilegedScope>();
        }
        if (setup == QLatin1String("read-only file")) {
            // Anyone may write into the folder, nobody into the file. The group bits count
            // too: the unprivileged scope keeps the group.
            QFile::setPermissions(
                dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
            // Has to come before the change of user, for the same reason as the folder's bits.
            QFile::setPermissions(oldPath, QFileDevice::ReadOwner | QFileDevice::ReadOther);
            unprivileged = std::make_unique<UnprivilegedScope>();
        }
        if (unprivileged && !unprivileged->permissionsApply()) {
            // The guard goes first, because the folder's permissions are put back as the user who
            // owns it. QSKIP then leaves the test, so the cleanup after the block would not be
            // reached.
            unprivileged.reset();
            QFile::setPermissions(dir.path(),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            QSKIP("running with privileges that bypass permission bits and cannot be dropped");
        }
        if (setup == QLatin1String("full")) {
            limit = std::make_unique<FileSizeLimit>(4096);
            // Leaving from here still runs the destructors of both guards.
            if (!limit->active()) QSKIP("the file-size limit cannot be lowered here");
        }
        try {
            orvanta::SaveListing(desktop, nullptr, QStringLiteral("24"), QStringLiteral("6"), listing,
                                 lastFolder);
        } catch (const RuntimeError& error) {
            threw = true;
            number = error.number();
            description = QString::fromStdString(error.description());
        }
    }
    // Gives the owner write access again; without it an ordinary user could not remove the files
    // when QTemporaryDir cleans up.
    QFile::setPermissions(dir.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QVERIFY2(threw, "the save should have failed");
    // The results were stored in variables and are compared only here, so that a failed check
    // cannot return while the permissions are still changed.
    QCOMPARE(number, expectedNumber);
    QVERIFY2(!description.isEmpty(), "the system's reason is missing");
    QVERIFY(desktop.messages.isEmpty());  // no confirmation
    // The folder counts as chosen even when the save into it fails.
    QCOMPARE(lastFolder, chosen);
    // Neither a half-written new file nor a temporary one may remain, and the old file must still
    // be there with its bytes intact.
    QCOMPARE(entries(dir.path()), before);
    QCOMPARE(readAll(oldPath), oldBytes);
}

void SaveListingTest::keepsTheFileItReplaces_data()
{
    QTest::addColumn<QString>("setup");
    QTest::newRow("writable file in a folder closed to the user") << "closed folder";
    QTest::newRow("hard-linked file") << "hard link";
}

// Saves a rename could not make without changing the file are made by rewriting it.
void SaveListingTest::keepsTheFileItReplaces()
{
    QFETCH(QString, setup);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString oldPath = dir.filePath(QStringLiteral("old.txt"));
    const QString otherPath = dir.filePath(QStringLiteral("other.txt"));
    // Longer than the listing, so a rewrite in place that did not cut the file would leave a tail
    // of 'o' characters.
    writeFile(oldPath, QByteArray(30000, 'o'));
    const QByteArray oldName = QFile::encodeName(oldPath);
    // Gives the same file a second name. Renaming a new file onto old.txt would split the two and
    // leave other.txt with the old text.
    if (setup == QLatin1String("hard link"))
        QVERIFY(::link(oldName.constData(), QFile::encodeName(otherPath).constData()) == 0);
    if (setup == QLatin1String("closed folder")) {
        // The file belongs to the unprivileged user; its folder does not let that user write.
        QVERIFY(::chown(oldName.constData(), 65534, static_cast<gid_t>(-1)) == 0);
        // The unprivileged user may enter the folder and read it, but cannot create or rename
        // entries in it. The file itself is writable, so rewriting it is the way left.
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
    }
    struct stat before { };
    // Read after the preparation, so the owner and the link count to be kept are those the save
    // will find.
    QVERIFY(::stat(oldName.constData(), &before) == 0);

    FakeDesktop desktop;
    desktop.folderAnswers << dir.path();
    desktop.inputAnswers << QStringLiteral("old.txt");
    QString lastFolder;
    {
        std::unique_ptr<UnprivilegedScope> unprivileged;
        if (setup == QLatin1String("closed folder")) {
            // Entered only after chown and chmod, which need the original user.
            unprivileged = std::make_unique<UnprivilegedScope>();
            if (!unprivileged->permissionsApply())
                QSKIP("running with privileges that bypass permission bits and cannot be dropped");
        }
        orvanta::SaveListing(desktop, nullptr, QStringLiteral("24"), QStringLiteral("6"), kListing,
                             lastFolder);
    }

    const QByteArray expected = kListing.toUtf8() + QByteArray("\r\n");
    QCOMPARE(readAll(oldPath), expected);
    QCOMPARE(desktop.messages.size(), 1);
    struct stat after { };
    QVERIFY(::stat(oldName.constData(), &after) == 0);
    // The same inode number means that the file was rewritten; a rename would have put a different
    // file under this name.
    QCOMPARE(after.st_ino, before.st_ino);
    // A file newly created by the saving user could have another owner; the rewritten one keeps
    // its own.
    QCOMPARE(after.st_uid, before.st_uid);
    if (setup == QLatin1String("hard link")) {
        QCOMPARE(after.st_nlink, nlink_t(2));
        // Reading through the second name shows the new listing, so both names still lead to one
        // file.
        QCOMPARE(readAll(otherPath), expected);
    }
}

// Several system errors share one number. A full disk, an exhausted quota and the file-size limit
// all become DiskFull, which lets the limit stand in for a full disk in failuresKeepExistingFiles.
void SaveListingTest::errorNumbers_data()
{
    QTest::addColumn<int>("systemError");
    QTest::addColumn<int>("number");
    QTest::newRow("missing folder") << ENOENT << orvanta::err::PathNotFound;
    QTest::newRow("folder is a file") << ENOTDIR << orvanta::err::PathNotFound;
    QTest::newRow("permission") << EACCES << orvanta::err::PermissionDenied;
    QTest::newRow("no room") << ENOSPC << orvanta::err::DiskFull;
    QTest::newRow("quota") << EDQUOT << orvanta::err::DiskFull;
    QTest::newRow("size limit") << EFBIG << orvanta::err::DiskFull;
    QTest::newRow("name too long") << ENAMETOOLONG << orvanta::err::BadFileName;
    QTest::newRow("not a regular file") << EINVAL << orvanta::err::BadFileName;
    QTest::newRow("name of a folder") << EISDIR << orvanta::err::PathFileAccess;
    QTest::newRow("read-only medium") << EROFS << orvanta::err::PathFileAccess;
}

void SaveListingTest::errorNumbers()
{
    QFETCH(int, systemError);
    QFETCH(int, number);
    // Calls the mapping directly, so errors that are hard to provoke in a folder, such as a
    // read-only medium, are covered too.
    QCOMPARE(orvanta::FileErrorNumber(systemError), number);
}

// Starts an application object first, which namesTheFile needs because it creates a QWidget.
QTEST_MAIN(SaveListingTest)
#include "save_listing.moc"
