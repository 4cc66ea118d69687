// Save and About as reached from the main window: what the file receives, how failures
// reach the error box, and that the About window opens from the menu relative to the window.
#include "WindowDriver.h"
#include "WorkedExample.h"

#include "app/about/frmAbout.h"
#include "plot/Twips.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

using orvanta::frmAbout;
using orvanta::test::WindowDriver;

namespace {

// A file that cannot be opened gives the text "<missing>" instead of empty bytes, so a failed
// comparison shows at once that nothing was written.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

}  // namespace

// Every test builds its own WindowDriver, so no remembered folder, queued answer or recorded
// prompt passes from one test to the next.
class SaveAndAboutTest : public QObject {
    Q_OBJECT

private slots:
    void savesTheListingAsShown_data();
    void savesTheListingAsShown();
    void failedSaveShowsTheErrorBoxAndKeepsTheOldFile();
    void cancelledNamePromptKeepsTheChosenFolder();
    void aboutOpensFromTheMenuBesideTheWindow();
};

// The first row types a name without an extension and expects .txt to be added; the second types
// dish.TXT and expects it kept, so an extension counts whatever its case.
void SaveAndAboutTest::savesTheListingAsShown_data()
{
    QTest::addColumn<QString>("typedIntoListing");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("fileName");

    QTest::newRow("listing as calculated") << QString() << "dish"
                                           << "dish.txt";
    QTest::newRow("user's note at the end") << "\nCut from 1 mm aluminium"
                                            << "dish.TXT"
                                            << "dish.TXT";
}

void SaveAndAboutTest::savesTheListingAsShown()
{
    QFETCH(QString, typedIntoListing);
    QFETCH(QString, name);
    QFETCH(QString, fileName);

    WindowDriver d;
    QVERIFY(d.show());
    d.calculate("36", "9", 2);
    QVERIFY(d.window->btnSave()->isEnabled());

    QPlainTextEdit* listing = d.window->Text1();
    if (!typedIntoListing.isEmpty()) {
        listing->setFocus();
        listing->moveCursor(QTextCursor::End);
        // "\nCut from 1 mm aluminium" splits into an empty part, which presses Return, and the
        // note, which is typed. Only an empty part gives a line break, so a row's text has to
        // start with its newline.
        for (const QString& part : typedIntoListing.split('\n')) {
            if (part.isEmpty())
                QTest::keyClick(listing, Qt::Key_Return);
            else
                QTest::keyClicks(listing, part);
        }
    }

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The prompts come up while the click below is being handled, so their answers must be queued
    // before it. The clear() that follows drops what was recorded so far but keeps these answers.
    d.desktop->folderAnswers << dir.path();
    d.desktop->inputAnswers << name;
    d.desktop->clear();
    QTest::mouseClick(d.window->btnSave(), Qt::LeftButton);

    QCOMPARE(d.desktop->folders.size(), 1);
    // No folder has been chosen in this window yet, so the chooser starts at the home folder.
    QCOMPARE(d.desktop->folders.first().startFolder, QDir::homePath());
    QCOMPARE(d.desktop->inputs.size(), 1);
    QCOMPARE(d.desktop->inputs.first().defaultText, QStringLiteral("Parabola Diameter 36 Depth 9.txt"));

    // The file is the listing, then the typed text with CR LF line ends, then one closing CR LF.
    // For the second row that adds "\r\nCut from 1 mm aluminium\r\n" to the worked listing; for
    // the first, only the last line end.
    QByteArray expected(orvanta::test::kWorkedListing36x9);
    expected += typedIntoListing.toUtf8().replace("\n", "\r\n");
    expected += "\r\n";
    const QString path = dir.path() + '/' + fileName;
    QCOMPARE(readAll(path), expected);

    QCOMPARE(d.desktop->messages.size(), 1);
    // The message must give the final path, with the extension that was added and not just the
    // name typed.
    QCOMPARE(d.desktop->messages.first().text, QStringLiteral("The Parabola Data was saved to \r\n") + path);
    QCOMPARE(d.window->LastFolder(), dir.path());
}

void SaveAndAboutTest::failedSaveShowsTheErrorBoxAndKeepsTheOldFile()
{
    WindowDriver d;
    QVERIFY(d.show());
    d.calculate("36", "9", 2);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A folder of that name stands where the file should go: the system refuses the write.
    QVERIFY(QDir(dir.path()).mkdir("dish.txt"));
    d.desktop->folderAnswers << dir.path();
    d.desktop->inputAnswers << "dish";
    d.desktop->clear();
    QTest::mouseClick(d.window->btnSave(), Qt::LeftButton);

    QCOMPARE(d.desktop->messages.size(), 1);
    const auto& box = d.desktop->messages.first();
    QCOMPARE(box.title, QStringLiteral("Error"));
    // Only the start is compared, up to the error number; the wording after the colon is left
    // open.
    QVERIFY2(box.text.startsWith("There was an Error\r\n\r\nThe Error was: Error Number 75 : "),
             qPrintable(box.text));
    QVERIFY(!box.text.contains("saved"));
    QVERIFY(QFileInfo(dir.path() + "/dish.txt").isDir());
}

void SaveAndAboutTest::cancelledNamePromptKeepsTheChosenFolder()
{
    WindowDriver d;
    QVERIFY(d.show());
    d.calculate("24", "6");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    d.desktop->folderAnswers << dir.path();
    d.desktop->clear();  // no name answered: the prompt is cancelled
    QTest::mouseClick(d.window->btnSave(), Qt::LeftButton);
    QCOMPARE(d.desktop->inputs.size(), 1);
    QCOMPARE(d.desktop->inputs.first().defaultText, QStringLiteral("Parabola Diameter 24 Depth 6.txt"));
    QVERIFY(d.desktop->messages.isEmpty());
    // A cancelled name prompt must not leave even an empty file in the chosen folder.
    QVERIFY(QDir(dir.path()).isEmpty());

    // Cancel in the folder chooser asks nothing more; the next save opens on the same folder.
    QTest::mouseClick(d.window->btnSave(), Qt::LeftButton);
    // Nothing is cleared between the two clicks, so the counts run on: two folder prompts in all,
    // but still one name prompt. The only queued folder answer went to the first click, which
    // leaves the second chooser cancelled.
    QCOMPARE(d.desktop->folders.size(), 2);
    QCOMPARE(d.desktop->folders.at(1).startFolder, dir.path());
    QCOMPARE(d.desktop->inputs.size(), 1);
    // Cancelling the chooser must not wipe the folder remembered from the save before it.
    QCOMPARE(d.window->LastFolder(), dir.path());
}

void SaveAndAboutTest::aboutOpensFromTheMenuBesideTheWindow()
{
    WindowDriver d;
    QVERIFY(d.show());
    const int offset = orvanta::twipsToPixels(frmAbout::kOffsetTwips);

    // Two places are tried because a window opened at a constant screen position could match one
    // of them by chance, but not both.
    for (const QPoint place : {QPoint(120, 90), QPoint(300, 200)}) {
        d.window->move(place);
        d.window->mnuAboutAbout()->trigger();
        QCOMPARE(d.desktop->modalWindows.size(), 1);
        auto* about = qobject_cast<frmAbout*>(d.desktop->modalWindows.first());
        QVERIFY(about);
        QCOMPARE(about->parentWidget(), d.window.get());
        QCOMPARE(about->frameGeometry().topLeft(),
                 d.window->frameGeometry().topLeft() + QPoint(offset, offset));
        QTest::mouseClick(about->Command1(), Qt::LeftButton);
        QVERIFY(!about->isVisible());
        // Without this the second pass would find two modal windows recorded and fail its count of
        // one.
        d.desktop->clear();
    }

    // Exit unloads the About window as well.
    QPointer<QWidget> about = d.window->aboutWindow();
    QVERIFY(about);
    d.window->btnExit_Click();
    QTRY_VERIFY(about.isNull() || !about->isVisible());
}

QTEST_MAIN(SaveAndAboutTest)
#include "save_and_about.moc"
