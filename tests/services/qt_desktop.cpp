/*
 * Drives the real Qt dialogs behind QtDesktop and checks both what they show and what each call
 * returns. Most of these calls block until their dialog closes, so a test first arms whenModal,
 * then makes the call. The handler runs inside the dialog's own event loop, copies what it sees
 * into locals of the test and closes the dialog. The comparisons come after the call has returned.
 * The progress dialog does not block, so its test looks it up among the top-level widgets instead.
 */
#include "services/FolderChooserDialog.h"
#include "services/QtDesktop.h"

#include "dish/ResultMessages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>

using orvanta::QtDesktop;

namespace {

// Runs handle on the modal dialog once it is up; the dialog's own loop keeps running.
template <typename Dialog>
void whenModal(std::function<void(Dialog*)> handle)
{
    // Polls every 10 ms from a timer, because the caller is about to block and only the dialog's
    // event loop can run code meanwhile. Call this before the blocking call. A modal widget of
    // another type is left alone and polling goes on.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, handle]() {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        // Stopped before the handler runs, so that an event loop entered by the handler cannot
        // fire it a second time. The timer is released with deleteLater because this lambda
        // belongs to its connection and is still executing.
        timer->stop();
        timer->deleteLater();
        handle(dialog);
    });
    timer->start();
}

}  // namespace

// Qt Test finds the private slots through the meta-object. A slot whose name ends in _data fills
// the table for its namesake, which then runs once for each row.
class QtDesktopTest : public QObject {
    Q_OBJECT

private slots:
    void messageBox_data();
    void messageBox();
    void messageBoxBreaksOnlyAtLineEnds();
    void inputBox_data();
    void inputBox();
    void chooseFolder_data();
    void chooseFolder();
    void showModalReturnsWhenHidden();
    void saveFileName_data();
    void saveFileName();
    void printDialogCancelled();
    void progressDialogCancels();
};

void QtDesktopTest::messageBox_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("expectedTitle");
    QTest::newRow("own title") << "Missing Data"
                               << "Missing Data";
    QTest::newRow("application title") << ""
                                       << "Orvanta";
}

void QtDesktopTest::messageBox()
{
    QFETCH(QString, title);
    QFETCH(QString, expectedTitle);

    QWidget owner;
    QString seenTitle;
    QString seenText;
    // Starts at a value the test does not expect, so the icon check fails if the handler never
    // ran.
    QMessageBox::Icon seenIcon = QMessageBox::Critical;
    QList<QAbstractButton*> seenButtons;
    QWidget* seenParent = nullptr;
    whenModal<QMessageBox>([&](QMessageBox* box) {
        seenTitle = box->windowTitle();
        seenText = box->text();
        seenIcon = box->icon();
        seenButtons = box->buttons();
        seenParent = box->parentWidget();
        // The click ends the box's event loop and lets the messageBox call below return.
        box->button(QMessageBox::Ok)->click();
    });

    QtDesktop().messageBox(&owner, QStringLiteral("The Parabola Data was saved to \r\n/tmp/dish.txt"), title);

    QCOMPARE(seenTitle, expectedTitle);
    // The text goes in with \r\n and must reach the box with a bare \n, leaving no carriage return
    // in the label.
    QCOMPARE(seenText, QStringLiteral("The Parabola Data was saved to \n/tmp/dish.txt"));
    QCOMPARE(seenIcon, QMessageBox::NoIcon);
    QCOMPARE(seenButtons.size(), 1);
    QCOMPARE(seenParent, &owner);
}

void QtDesktopTest::messageBoxBreaksOnlyAtLineEnds()
{
    // The longest text the program shows: each of its lines must stand on one line.
    const QString text = QString::fromStdString(orvanta::LengthMessage("1000", 123456.789, "."));
    // Splits the text the way the box should show it. The copy is needed because replace changes
    // the string in place.
    const QStringList lines = QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split('\n');
    // Each of these starts at a failing value, so the test cannot pass if the label is not found.
    bool wraps = true;
    int labelWidth = 0;
    int widest = 0;
    bool boxHoldsLabel = false;
    whenModal<QMessageBox>([&](QMessageBox* box) {
        // The object name Qt itself gives to the text label inside a QMessageBox.
        auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        if (label) {
            wraps = label->wordWrap();
            labelWidth = label->width();
            for (const QString& line : lines)
                widest = std::max(widest, label->fontMetrics().horizontalAdvance(line));
            // The label's position is relative to its parent widget, so it is mapped into the
            // box's coordinates before the test for containment.
            boxHoldsLabel = box->rect().contains(QRect(label->mapTo(box, QPoint(0, 0)), label->size()));
        }
        box->button(QMessageBox::Ok)->click();
    });
    QtDesktop().messageBox(nullptr, text, QString());

    QVERIFY(!wraps);
    // The label must be at least as wide as its longest line in its own font: with a widest line
    // of 400 pixels, a label of 399 would fail.
    QVERIFY2(labelWidth >= widest, qPrintable(QStringLiteral("%1 < %2").arg(labelWidth).arg(widest)));
    QVERIFY(boxHoldsLabel);
}

void QtDesktopTest::inputBox_data()
{
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("expected");
    QTest::newRow("OK returns the edited text") << true << "dish.csv";
    QTest::newRow("Cancel returns nothing") << false << "";
}

void QtDesktopTest::inputBox()
{
    QFETCH(bool, accept);
    QFETCH(QString, expected);

    QString seenTitle;
    QString seenLabel;
    QString seenDefault;
    whenModal<QInputDialog>([&](QInputDialog* dialog) {
        seenTitle = dialog->windowTitle();
        seenLabel = dialog->labelText();
        // Read before the next statement overwrites the proposed text.
        seenDefault = dialog->textValue();
        // The text is edited in both rows, so Cancel is shown to discard an edit and not merely to
        // return an untouched field.
        dialog->setTextValue(QStringLiteral("dish.csv"));
        if (accept)
            dialog->accept();
        else
            dialog->reject();
    });

    const QString answer =
        QtDesktop().inputBox(nullptr, QStringLiteral("Please Enter the Filename"), QStringLiteral("Filename"),
                             QStringLiteral("Parabola Diameter 24 Depth 6.txt"));
    QCOMPARE(answer, expected);
    QCOMPARE(seenTitle, QStringLiteral("Filename"));
    QCOMPARE(seenLabel, QStringLiteral("Please Enter the Filename"));
    QCOMPARE(seenDefault, QStringLiteral("Parabola Diameter 24 Depth 6.txt"));
}

void QtDesktopTest::chooseFolder_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("OK") << true;
    QTest::newRow("Cancel") << false;
}

void QtDesktopTest::chooseFolder()
{
    QFETCH(bool, accept);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());

    QString seenTitle;
    QString seenSelection;
    whenModal<orvanta::FolderChooserDialog>([&](orvanta::FolderChooserDialog* dialog) {
        seenTitle = dialog->windowTitle();
        seenSelection = dialog->selectedFolder();
        // Clicks the dialog's own buttons instead of calling accept or reject, so their
        // connections are tested too.
        dialog->buttons()->button(accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
    });

    // The start folder is passed with a trailing slash, yet the selection and the result must both
    // come back without it.
    const QString chosen = QtDesktop().chooseFolder(nullptr, QStringLiteral("Select the Folder for the File"),
                                                    dir.path() + QLatin1Char('/'));
    QCOMPARE(seenTitle, QStringLiteral("Select the Folder for the File"));
    QCOMPARE(seenSelection, dir.path());
    QCOMPARE(chosen, accept ? dir.path() : QString());
}

void QtDesktopTest::showModalReturnsWhenHidden()
{
    QDialog window;
    bool wasModal = false;
    whenModal<QDialog>([&](QDialog* shown) {
        // Comparing addresses proves that the caller's own window was made modal and not some
        // other dialog.
        wasModal = shown == &window && shown->isModal();
        // Hiding, without accept or reject, must be enough to end the modal loop. The window lives
        // on the test's stack, so it can still be queried afterwards.
        shown->hide();
    });
    QtDesktop().showModal(window);
    QVERIFY(wasModal);
    QVERIFY(!window.isVisible());
}

void QtDesktopTest::saveFileName_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("Save") << true;
    QTest::newRow("Cancel") << false;
}

void QtDesktopTest::saveFileName()
{
    QFETCH(bool, accept);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Nothing exists under this name in the fresh folder, so accepting raises no question about
    // overwriting.
    const QString proposed = dir.filePath(QStringLiteral("Parabola Diameter 36 Depth 9 template.pdf"));
    QString seenTitle;
    QStringList seenFiles;
    whenModal<QFileDialog>([&](QFileDialog* dialog) {
        seenTitle = dialog->windowTitle();
        seenFiles = dialog->selectedFiles();
        if (accept)
            QMetaObject::invokeMethod(dialog, "accept");
        else
            dialog->reject();
    });
    const QString chosen = QtDesktop().saveFileName(nullptr, QStringLiteral("Save PDF"), proposed,
                                                    QStringLiteral("PDF files (*.pdf)"));
    QCOMPARE(seenTitle, QStringLiteral("Save PDF"));
    QCOMPARE(seenFiles, QStringList {proposed});
    QCOMPARE(chosen, accept ? proposed : QString());
}

void QtDesktopTest::printDialogCancelled()
{
    QPrinter printer;
    // Tells a cancelled dialog from a call that returned false without showing one.
    bool seen = false;
    whenModal<QPrintDialog>([&](QPrintDialog* dialog) {
        seen = true;
        dialog->reject();
    });
    QVERIFY(!QtDesktop().printDialog(nullptr, printer));
    QVERIFY(seen);
}

void QtDesktopTest::progressDialogCancels()
{
    // Hidden dialogs are skipped, so the final check holds whether the dialog was destroyed or
    // only hidden.
    const auto shownDialog = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QProgressDialog*>(w); d && d->isVisible()) return d;
        // The cast gives both return statements the same type, which the lambda's deduced return
        // type requires.
        return static_cast<QProgressDialog*>(nullptr);
    };
    auto progress = QtDesktop().progressDialog(nullptr, QStringLiteral("Writing the template..."), 30);
    QVERIFY(progress->advance(1));
    // The dialog must be visible after the very first step, whereas a QProgressDialog left to its
    // defaults holds back when the work looks short.
    QProgressDialog* dialog = shownDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->labelText(), QStringLiteral("Writing the template..."));
    QCOMPARE(dialog->maximum(), 30);
    QCOMPARE(dialog->value(), 1);
    QVERIFY(progress->advance(2));
    dialog->cancel();
    // advance reports whether to go on: true for steps 1 and 2, false for the first step after the
    // cancel.
    QVERIFY(!progress->advance(3));
    // Giving up the handle must take the dialog off the screen. The raw dialog pointer is not used
    // after this point.
    progress.reset();
    QVERIFY(!shownDialog());
}

// Supplies main with the application object that widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(QtDesktopTest)
#include "qt_desktop.moc"
