/*
 * Tests FolderChooserDialog against a temporary folder tree and, where needed, the machine's real
 * root folder. initTestCase() builds that tree once and points HOME into it, so it has to succeed
 * first; the tests share the tree, and those that need a dialog build their own. A folder can be
 * chosen through the tree, the path field, the places list or selectFolder(), and the tests check
 * that the selection, the status text and the tree's current row follow. The tree's model reads
 * folders in the background, so shownBelow() waits for it before listing rows.
 */
#include "services/FolderChooserDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <cerrno>
#include <cstring>

#include <sys/mount.h>
#include <unistd.h>

using orvanta::FolderChooserDialog;

namespace {

// Null when the tree's model is of another class, a proxy for example. The other helpers use the
// result directly, so leaving out rows has to be the view's work and not a filtering proxy's.
QFileSystemModel* fileModel(const FolderChooserDialog& dialog)
{
    return qobject_cast<QFileSystemModel*>(dialog.folderTree()->model());
}

// Cleaned so that it compares equal to expected paths; an invalid index gives an empty string and
// so a failed comparison.
QString treePath(const FolderChooserDialog& dialog, const QModelIndex& index)
{
    return QDir::cleanPath(fileModel(dialog)->filePath(index));
}

QModelIndex treeIndex(const FolderChooserDialog& dialog, const QString& path)
{
    return fileModel(dialog)->index(path);
}

// The names the tree shows below folder, once the model has read it.
QStringList shownBelow(const FolderChooserDialog& dialog, const QString& folder)
{
    QFileSystemModel* files = fileModel(dialog);
    const QModelIndex parent = files->index(folder);
    // The model loads a folder on demand, so nothing would arrive for one that the view has not
    // expanded.
    if (files->canFetchMore(parent)) files->fetchMore(parent);
    // The model reads folders on a thread of its own, a few entries at a time.
    const int onDisk =
        QDir(folder).entryList(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden).size();
    // The count includes dot-folders and the rows the view hides, so the model must hold them too.
    // On a timeout the marker matches no expected name and shows up in the failure message.
    if (!QTest::qWaitFor([&] { return files->rowCount(parent) == onDisk; }, 5000))
        return {QStringLiteral("<not read>")};
    QStringList names;
    for (int row = 0; row < files->rowCount(parent); ++row) {
        if (!dialog.folderTree()->isRowHidden(row, parent))
            names << files->index(row, 0, parent).data().toString();
    }
    // Plain code order, so ".drafts" comes before "Dish Plans" whatever order the rows arrived in.
    names.sort();
    return names;
}

}  // namespace

class FolderChooserTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void startFolder_data();
    void startFolder();
    void startFolderInView();
    void statusFollowsTheTree();
    void typedPathSelects_data();
    void typedPathSelects();
    void okNeedsAnExistingFolder_data();
    void okNeedsAnExistingFolder();
    void rootStaysRoot();
    void tabFollowsTheLayout();
    void kernelFolders_data();
    void kernelFolders();
    void kernelFoldersLeftOutOfTheTree();
    void hiddenFoldersOnRequest();
    void usualPlaces();
    void mountedMediaAreFound();

private:
    // Deleted with everything in it when the test object goes. One tree serves all tests, so a
    // folder added below m_data must be removed again, or lists of its children change.
    QTemporaryDir m_dir;
    QString m_data;  // <tmp>/Data with the subfolders "Dish Plans" and ".drafts/old"
    QString m_home;  // <tmp>/home with Desktop and Documents
};

void FolderChooserTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_data = m_dir.filePath(QStringLiteral("Data"));
    QVERIFY(QDir().mkpath(m_data + QStringLiteral("/Dish Plans")));
    QVERIFY(QDir().mkpath(m_data + QStringLiteral("/.drafts/old")));
    QFile file(m_dir.filePath(QStringLiteral("plain.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));

    m_home = m_dir.filePath(QStringLiteral("home"));
    QVERIFY(QDir().mkpath(m_home + QStringLiteral("/Desktop")));
    QVERIFY(QDir().mkpath(m_home + QStringLiteral("/Documents")));
    // QDir::homePath() and Qt's standard locations follow HOME, so the real user's folders stay
    // out of the results.
    qputenv("HOME", QFile::encodeName(m_home));
    // Otherwise Qt would read a user-dirs.dirs from that folder and could place Desktop and
    // Documents elsewhere.
    qunsetenv("XDG_CONFIG_HOME");
}

void FolderChooserTest::startFolder_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("expected");  // "<home>" for the home folder

    QTest::newRow("existing folder") << "Data"
                                     << "Data";
    QTest::newRow("trailing separator dropped") << "Data/"
                                                << "Data";
    QTest::newRow("nested folder with a blank") << "Data/Dish Plans"
                                                << "Data/Dish Plans";
    QTest::newRow("inside a dot-folder") << "Data/.drafts/old"
                                         << "Data/.drafts/old";
    QTest::newRow("missing folder") << "Data/gone"
                                    << "<home>";
    QTest::newRow("a file, not a folder") << "plain.txt"
                                          << "<home>";
    QTest::newRow("empty") << ""
                           << "<home>";
    // Names no existing folder here, and its colon keeps inTemp() from putting the temporary
    // folder in front.
    QTest::newRow("foreign drive path") << "c:\\"
                                        << "<home>";
}

void FolderChooserTest::startFolder()
{
    QFETCH(QString, start);
    QFETCH(QString, expected);

    // An empty start must stay empty: with the prefix it would be "<tmp>/", an existing folder,
    // and the fall back to the home folder would not be tested.
    const auto inTemp = [this](const QString& relative) {
        return relative.isEmpty() || relative.contains(QLatin1Char(':'))
                   ? relative
                   : m_dir.path() + QLatin1Char('/') + relative;
    };
    const QString startPath = inTemp(start);
    const QString expectedPath = expected == QLatin1String("<home>") ? QDir::cleanPath(QDir::homePath())
                                                                     : QDir::cleanPath(inTemp(expected));

    QCOMPARE(FolderChooserDialog::resolveStartFolder(startPath), expectedPath);

    FolderChooserDialog dialog(nullptr, QStringLiteral("Select the Folder for the File"), startPath);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Select the Folder for the File"));
    QVERIFY(dialog.isModal());
    QCOMPARE(dialog.selectedFolder(), expectedPath);
    QCOMPARE(dialog.statusText(), expectedPath);
    QVERIFY(!dialog.showHiddenBox()->isChecked());
    // Shown in the tree and current there, even inside a dot-folder.
    QVERIFY(fileModel(dialog));
    QCOMPARE(treePath(dialog, dialog.folderTree()->currentIndex()), expectedPath);
}

// The tree fills in the background, here with 60 folders above the start folder, which
// must stay in view meanwhile.
void FolderChooserTest::startFolderInView()
{
    const QString crowded = m_dir.filePath(QStringLiteral("Crowded"));
    // Two digits, a00 to a59, so all sixty sort before zz and push it down as they arrive.
    for (int i = 0; i < 60; ++i)
        QVERIFY(QDir().mkpath(crowded + QStringLiteral("/a%1").arg(i, 2, 10, QLatin1Char('0'))));
    QVERIFY(QDir().mkpath(crowded + QStringLiteral("/zz")));
    FolderChooserDialog dialog(nullptr, QStringLiteral("Pick"), crowded + QStringLiteral("/zz"));
    // Low enough that the sixty rows do not fit, so zz shows only if the tree scrolls to it.
    dialog.resize(400, 300);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTreeView* tree = dialog.folderTree();
    const auto inView = [tree] {
        const QRect row = tree->visualRect(tree->currentIndex());
        return row.top() >= 0 && row.bottom() <= tree->viewport()->height();
    };
    // Runs the event loop and tries again for up to five seconds, which gives the model time to
    // deliver its rows.
    QTRY_VERIFY(inView());
}

void FolderChooserTest::statusFollowsTheTree()
{
    FolderChooserDialog dialog(nullptr, QStringLiteral("Pick"), m_data);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    QFileSystemModel* model = fileModel(dialog);
    QVERIFY(model);
    // Only folders are offered.
    QVERIFY((model->filter() & QDir::Files) == 0);
    QVERIFY(model->filter() & QDir::AllDirs);

    const QString child = m_data + QStringLiteral("/Dish Plans");
    // Moving the current row by program has to reach the status, the selection and the path field,
    // as a click would.
    dialog.folderTree()->setCurrentIndex(treeIndex(dialog, child));
    QCOMPARE(dialog.statusText(), child);
    QCOMPARE(dialog.selectedFolder(), child);
    QCOMPARE(dialog.pathEdit()->text(), child);

    dialog.folderTree()->setCurrentIndex(treeIndex(dialog, m_dir.path()));
    QCOMPARE(dialog.statusText(), QDir::cleanPath(m_dir.path()));
}

void FolderChooserTest::typedPathSelects_data()
{
    QTest::addColumn<QString>("typed");  // relative to the temporary folder unless absolute
    QTest::addColumn<QString>("expected");  // selection afterwards, relative likewise

    QTest::newRow("existing folder") << "Data/Dish Plans"
                                     << "Data/Dish Plans";
    // The blank is dropped for the lookup but stays in the field.
    QTest::newRow("pasted with trailing blank") << "Data/Dish Plans "
                                                << "Data/Dish Plans";
    QTest::newRow("pasted with trailing separator") << "Data/"
                                                    << "Data";
    // The path is typed letter by letter and existing folders are taken on the way; after "Data/"
    // nothing longer exists, so Data stays.
    QTest::newRow("missing folder keeps the selection") << "Data/nothing"
                                                        << "Data";
    QTest::newRow("dot-folder") << "Data/.drafts"
                                << "Data/.drafts";
    // Typing passes through "<tmp>/", which is selected on the way.
    QTest::newRow("file keeps the last folder typed") << "plain.txt"
                                                      << ".";
}

void FolderChooserTest::typedPathSelects()
{
    QFETCH(QString, typed);
    QFETCH(QString, expected);

    FolderChooserDialog dialog(nullptr, QStringLiteral("Pick"), m_data);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    QLineEdit* edit = dialog.pathEdit();
    edit->setFocus();
    edit->clear();
    const QString text = m_dir.path() + QLatin1Char('/') + typed;
    // Real key events make the field report editing, which setText() does not;
    // okNeedsAnExistingFolder() uses that difference.
    QTest::keyClicks(edit, text);

    const QString expectedPath = QDir::cleanPath(m_dir.path() + QLatin1Char('/') + expected);
    QCOMPARE(dialog.selectedFolder(), expectedPath);
    QCOMPARE(dialog.statusText(), expectedPath);
    QCOMPARE(edit->text(), text);  // typing is never overwritten
    QCOMPARE(treePath(dialog, dialog.folderTree()->currentIndex()), expectedPath);
}

void FolderChooserTest::okNeedsAnExistingFolder_data()
{
    QTest::addColumn<QString>("typed");  // "<tmp>" stands for the temporary folder
    QTest::addColumn<QString>("status");  // likewise

    QTest::newRow("missing folder") << "<tmp>/Data/nothing"
                                    << "The folder \"<tmp>/Data/nothing\" does not exist";
    QTest::newRow("missing folder, pasted with a blank")
        << "<tmp>/Data/nothing "
        << "The folder \"<tmp>/Data/nothing\" does not exist";
    QTest::newRow("a file") << "<tmp>/plain.txt"
                            << "\"<tmp>/plain.txt\" is not a folder";
    QTest::newRow("relative path") << "Data"
                                   << "Type a whole path, starting with / or ~";
}

void FolderChooserTest::okNeedsAnExistingFolder()
{
    QFETCH(QString, typed);
    QFETCH(QString, status);
    typed.replace(QLatin1String("<tmp>"), m_dir.path());
    status.replace(QLatin1String("<tmp>"), m_dir.path());

    FolderChooserDialog dialog(nullptr, QStringLiteral("Pick"), m_data);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QLineEdit* edit = dialog.pathEdit();
    edit->setFocus();

    // No editing is reported for setText(), so the path is first looked at when Return is pressed.
    edit->setText(typed);
    QTest::keyClick(edit, Qt::Key_Return);
    QVERIFY(dialog.isVisible());
    // Rejected is 0, also the value of a dialog that has not finished, so it is the visibility
    // check above that proves it stayed open.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(dialog.statusText(), status);
    QCOMPARE(dialog.selectedFolder(), m_data);
    QVERIFY(edit->hasFocus());

    // A path set without typing (a paste by program) is taken on OK.
    edit->setText(m_data + QStringLiteral("/Dish Plans"));
    dialog.buttons()->button(QDialogButtonBox::Ok)->click();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.selectedFolder(), m_data + QStringLiteral("/Dish Plans"));
}

// Dropping a trailing separator must spare "/", which would otherwise become an empty path;
// "/home/" does lose it.
void FolderChooserTest::rootStaysRoot()
{
    FolderChooserDialog dialog(nullptr, QStringLiteral("Pick"), QStringLiteral("/"));
    QCOMPARE(dialog.selectedFolder(), QStringLiteral("/"));
    QCOMPARE(dialog.statusText(), QStringLiteral("/"));
    QCOMPARE(FolderChooserDialog::displayPath(QStringLiteral("/home/")), QStringLiteral("/home"));
}

void FolderChooserTest::tabFollowsTheLayout()
{
    FolderChooserDialog dialog(nullptr, QStringLiteral("Pick"), m_data);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The walk starts here, so expected begins with the next stop and ends with the tree.
    QVERIFY(dialog.folderTree()->hasFocus());

    const QList<QWidget*> expected {dialog.showHiddenBox(),
                                    dialog.pathEdit(),
                                    dialog.buttons()->button(QDialogButtonBox::Ok),
                                    dialog.buttons()->button(QDialogButtonBox::Cancel),
                                    dialog.placesList(),
                                    dialog.folderTree()};
    QList<QWidget*> reached;
    // Six Tabs for six stops: ending on the tree again shows that the chain is closed and holds no
    // further widget.
    for (int step = 0; step < expected.size(); ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached << QApplication::focusWidget();
    }

    QCOMPARE(reached, expected);
}

void FolderChooserTest::kernelFolders_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("kernel");
    QTest::newRow("proc") << "/proc" << true;
    QTest::newRow("below sys") << "/sys/class" << true;
    QTest::newRow("dev with a separator") << "/dev/" << true;
    // The whole of /run counts, even a medium mounted below it; the path need not exist.
    QTest::newRow("run's media") << "/run/media/user/STICK" << true;
    // Whole names are compared: "/devices" starts with "/dev" but is another folder.
    QTest::newRow("same prefix, other name") << "/devices" << false;
    QTest::newRow("home") << "/home" << false;
    QTest::newRow("root") << "/" << false;
    QTest::newRow("nested name") << "/home/proc" << false;
}

void FolderChooserTest::kernelFolders()
{
    QFETCH(QString, path);
    QFETCH(bool, kernel);
    QCOMPARE(FolderChooserDialog::isKernelFolder(path), kernel);
}

void FolderChooserTest::kernelFoldersLeftOutOfTheTree()
{
    FolderChooserDialog dialog(nullptr, QStringLiteral("Pick"), QStringLiteral("/"));
    const QStringList shown = shownBelow(dialog, QStringLiteral("/"));
    // Guards the loop below: if the root had not been read, the absence of the four names would
    // prove nothing.
    QVERIFY2(shown.contains(QStringLiteral("tmp")), qPrintable(shown.join(QLatin1Char(' '))));
    for (const char* left : {"proc", "sys", "dev", "run"})
        QVERIFY2(!shown.contains(QLatin1String(left)), left);

    // A folder typed inside one of them is still taken and shown.
    QVERIFY(dialog.selectFolder(QStringLiteral("/dev")));
    QCOMPARE(treePath(dialog, dialog.folderTree()->currentIndex()), QStringLiteral("/dev"));
}

void FolderChooserTest::hiddenFoldersOnRequest()
{
    FolderChooserDialog dialog(nullptr, QStringLiteral("Pick"), m_data);
    QVERIFY(!dialog.showHiddenBox()->isChecked());
    // Two subfolders are on disk and in the model; .drafts is hidden by the view.
    QCOMPARE(shownBelow(dialog, m_data), QStringList {QStringLiteral("Dish Plans")});

    QCOMPARE(dialog.showHiddenBox()->text(), QStringLiteral("Show &hidden folders"));
    dialog.showHiddenBox()->click();
    // The outer parentheses keep the macro from splitting the list at its comma.
    QCOMPARE(shownBelow(dialog, m_data),
             (QStringList {QStringLiteral(".drafts"), QStringLiteral("Dish Plans")}));
    QCOMPARE(dialog.selectedFolder(), m_data);  // the selection stays

    dialog.showHiddenBox()->click();
    QCOMPARE(shownBelow(dialog, m_data), QStringList {QStringLiteral("Dish Plans")});

    // A dot-folder the user goes to stays in the tree, the other dot-folders stay out.
    QVERIFY(QDir().mkpath(m_data + QStringLiteral("/.cache")));
    QVERIFY(dialog.selectFolder(m_data + QStringLiteral("/.drafts/old")));
    QCOMPARE(shownBelow(dialog, m_data),
             (QStringList {QStringLiteral(".drafts"), QStringLiteral("Dish Plans")}));
    QCOMPARE(treePath(dialog, dialog.folderTree()->currentIndex()), m_data + QStringLiteral("/.drafts/old"));
    // Puts the shared tree back to two subfolders.
    QVERIFY(QDir(m_data + QStringLiteral("/.cache")).removeRecursively());
}

void FolderChooserTest::usualPlaces()
{
    const QVector<FolderChooserDialog::Place> places = FolderChooserDialog::standardPlaces();
    // Further places may stand between Documents and Computer, so the size is a minimum and
    // Computer is looked up from the back.
    QVERIFY(places.size() >= 4);
    QCOMPARE(places.front().label, QStringLiteral("Home"));
    QCOMPARE(places.front().path, m_home);
    QCOMPARE(places[1].label, QStringLiteral("Desktop"));
    QCOMPARE(places[1].path, m_home + QStringLiteral("/Desktop"));
    QCOMPARE(places[2].label, QStringLiteral("Documents"));
    QCOMPARE(places[2].path, m_home + QStringLiteral("/Documents"));
    QCOMPARE(places.back().label, QStringLiteral("Computer"));
    QCOMPARE(places.back().path, QStringLiteral("/"));

    // Choosing a place selects its folder; selecting a place's folder marks the place.
    FolderChooserDialog dialog(nullptr, QStringLiteral("Pick"), m_data);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QListWidget* list = dialog.placesList();
    QCOMPARE(list->count(), places.size());
    QVERIFY(list->selectedItems().isEmpty());
    QListWidgetItem* documents = list->item(2);
    // Item views take mouse events on their viewport, and visualItemRect() is in its coordinates.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(documents).center());
    QCOMPARE(dialog.selectedFolder(), m_home + QStringLiteral("/Documents"));
    QCOMPARE(treePath(dialog, dialog.folderTree()->currentIndex()), m_home + QStringLiteral("/Documents"));

    dialog.folderTree()->setCurrentIndex(treeIndex(dialog, m_home));
    QCOMPARE(list->currentRow(), 0);
    dialog.folderTree()->setCurrentIndex(treeIndex(dialog, m_data));
    // Asks for the selection and not currentRow(), as a list can have a current row with nothing
    // selected.
    QVERIFY(list->selectedItems().isEmpty());
}

void FolderChooserTest::mountedMediaAreFound()
{
    const QString media = m_dir.filePath(QStringLiteral("media"));
    const QString stick = media + QStringLiteral("/STICK");
    QVERIFY(QDir().mkpath(stick));
    // A plain folder beside the mount point, which must not be reported.
    QVERIFY(QDir().mkpath(media + QStringLiteral("/nothing-mounted")));
    if (::geteuid() != 0) QSKIP("mounting a medium needs root");
    const QByteArray target = QFile::encodeName(stick);
    // A small memory file system makes STICK a real mount point. Containers may refuse this even
    // to root, hence a skip and not a failure.
    if (::mount("tmpfs", target.constData(), "tmpfs", 0, "size=16k") != 0)
        QSKIP(qPrintable(QStringLiteral("a tmpfs cannot be mounted here: ")
                         + QString::fromLocal8Bit(std::strerror(errno))));
    // Kept in a variable so that the medium is detached before the comparison: a failing QCOMPARE
    // returns at once and would leave it mounted inside the temporary folder. The second root does
    // not exist and must add nothing.
    const QStringList found =
        FolderChooserDialog::mountedMedia({media, m_dir.filePath(QStringLiteral("gone"))});
    ::umount2(target.constData(), MNT_DETACH);
    QCOMPARE(found, QStringList {stick});
}

QTEST_MAIN(FolderChooserTest)
#include "folder_chooser.moc"
