// The Build window as a desktop user drives it: shortcuts shown in its menus, Tab out of a
// table, Return on a button, the context menus, the Build menu bringing a minimised or
// closed window back, and the help.

#include "WindowDriver.h"

#include "app/build-window/BuildPreview.h"
#include "app/build-window/BuildTable.h"
#include "app/build-window/frmBuild.h"
#include "app/toolkit/SettingsScope.h"
#include "tables/TableFormat.h"
#include "tables/TableModel.h"
#include "workbook/Workbook.h"

#include <QAction>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QSettings>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace orvanta;
using orvanta::test::WindowDriver;
using Page = frmBuild::Page;

namespace {

// A file that cannot be opened reads as empty, so a save that wrote nothing fails at the content
// check that follows.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The popup a right click opened on widget (or its viewport), or nullptr.
QMenu* rightClick(QWidget* widget, QWidget* receiver, const char* menuName)
{
    // The event goes straight to the receiver, which for a table is its viewport. sendEvent()
    // returns once it is handled, so the menu has to be a popup that does not block.
    const QPoint at = receiver->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, receiver->mapToGlobal(at));
    QApplication::sendEvent(receiver, &event);
    // Menus of earlier right clicks may still be children of the widget under the same name; only
    // the visible one belongs to this click.
    for (QMenu* menu : widget->findChildren<QMenu*>(QString::fromUtf8(menuName)))
        if (menu->isVisible()) return menu;
    return nullptr;
}

// Compares without the ampersand, so the tests name an item by its words and do not depend on its
// access letter.
QAction* actionNamed(QMenu* menu, const QString& text)
{
    for (QAction* a : menu->actions())
        if (QString(a->text()).remove(QLatin1Char('&')) == text) return a;
    return nullptr;
}

}  // namespace

// Every test gets its own driver, and so its own windows, fake desktop and remembered save format.
// The usual path is openOn() for a page, press() for a key as the focused widget would get it,
// then a look at the window or at what the fake desktop recorded.
class BuildKeysTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void shortcutsAreInTheMenus_data();
    void shortcutsAreInTheMenus();
    void saveKeysFollowThePageAndTheLastFormat();
    void pageKeysTurnThePages();
    void closeKeysAndTheBuildMenuBringItBack_data();
    void closeKeysAndTheBuildMenuBringItBack();
    void escapeRevertsAnEditFirst_data();
    void escapeRevertsAnEditFirst();
    void escapeRevertsAFieldOfAPageOfItsOwn();
    void menusHaveTheirOwnAccessKeys();
    void accessKeysReachTheirOwn_data();
    void accessKeysReachTheirOwn();
    void menuItemsByTheirLetters();
    void buildMenuLettersOpenTheirPages();
    void helpIsTheManualsText();
    void tabLeavesATable();
    void returnPressesAFocusedButton();
    void tableContextMenu();
    void previewContextMenu();
    void cancelledSaveClearsTheStatus();
    void fileDialogSettingsStayOutOfTheHome();

private:
    // Gives nullptr if the window does not become active, so callers check the result first.
    frmBuild* openOn(Page page);
    // Valid from init() to cleanup(). Tests put file names into saveAnswers before a save and read
    // the dialogs asked for from saves.
    test::FakeDesktop& desktop() const { return *m_driver->desktop; }
    // A key as the user presses it in the Build window, the focus where it is.
    static void press(frmBuild* build, QKeySequence key)
    {
        // If the focus is in another window or nowhere, the key goes to the Build window itself,
        // so it does not land in the main window by accident.
        QWidget* target = QApplication::focusWidget() && QApplication::focusWidget()->window() == build
                              ? QApplication::focusWidget()
                              : build;
        QTest::keySequence(target, key);
    }

    std::unique_ptr<WindowDriver> m_driver;
};

// The C locale makes the point the decimal sign in what is typed and shown. When the check here
// fails, Qt Test skips the test function, so the tests can rely on a shown main window.
void BuildKeysTest::init()
{
    QLocale::setDefault(QLocale::c());
    m_driver = std::make_unique<WindowDriver>();
    QVERIFY(m_driver->show());
}

void BuildKeysTest::cleanup()
{
    m_driver.reset();
}

// Always a dish of 36 by 9: the file names that the save tests expect contain these numbers.
frmBuild* BuildKeysTest::openOn(Page page)
{
    m_driver->calculate(QStringLiteral("36"), QStringLiteral("9"));
    QAction* items[] = {m_driver->window->mnuBuildProperties(), m_driver->window->mnuBuildRibs(),
                        m_driver->window->mnuBuildRings(), m_driver->window->mnuBuildPetal(),
                        m_driver->window->mnuBuildTemplates()};
    // Indexed by the page's enum value, so the items above must keep the order of the enumerators,
    // and page must be one of these five. A test that wants another page opens one of them and
    // then calls showPage().
    items[static_cast<int>(page)]->trigger();
    frmBuild* build = m_driver->window->buildWindow();
    // Waits for the active window, not just a visible one, because focus and shortcuts depend on
    // it. The events still pending are handled before the test starts pressing keys.
    if (!build || !QTest::qWaitForWindowActive(build)) return nullptr;
    QApplication::processEvents();
    return build;
}

// actClose comes twice since one action has both Ctrl+W and Escape. The test therefore looks for
// the key among the action's shortcuts and does not compare a single one.
void BuildKeysTest::shortcutsAreInTheMenus_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QKeySequence>("key");
    QTest::newRow("print") << "actPrint" << QKeySequence(Qt::CTRL | Qt::Key_P);
    QTest::newRow("save") << "actSave" << QKeySequence(Qt::CTRL | Qt::Key_S);
    QTest::newRow("save as") << "actSaveAs" << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S);
    QTest::newRow("close") << "actClose" << QKeySequence(Qt::CTRL | Qt::Key_W);
    QTest::newRow("close by escape") << "actClose" << QKeySequence(Qt::Key_Escape);
    QTest::newRow("help") << "actHelp" << QKeySequence(Qt::Key_F1);
    QTest::newRow("next page") << "actNextPage" << QKeySequence(Qt::CTRL | Qt::Key_PageDown);
    QTest::newRow("previous page") << "actPreviousPage" << QKeySequence(Qt::CTRL | Qt::Key_PageUp);
}

void BuildKeysTest::shortcutsAreInTheMenus()
{
    QFETCH(QString, action);
    QFETCH(QKeySequence, key);
    frmBuild* build = openOn(Page::Rings);
    QVERIFY(build);
    QAction* a = build->action(action.toUtf8().constData());
    QVERIFY(a);
    QVERIFY2(a->shortcuts().contains(key), qPrintable(key.toString()));
    // In a menu of the window's menu bar, where the menu shows its key.
    bool inMenu = false;
    // Looks one level deep: an action in a submenu would not be found.
    for (QAction* top : build->menuBar()->actions())
        if (top->menu() && top->menu()->actions().contains(a)) inMenu = true;
    QVERIFY(inMenu);
    // And the key reaches it from a control of the page.
    QSignalSpy fired(a, &QAction::triggered);
    // Without an answer in saveAnswers the fake's file dialog counts as cancelled, so the save
    // rows trigger their action and write no file.
    desktop().clear();
    // A table has page and Escape keys of its own, which makes it a strict place to press the
    // shortcuts from.
    build->grdRings()->setFocus();
    press(build, key);
    // Should a second active action claim the same key, Qt would find it ambiguous and trigger
    // neither, and the count would be 0.
    QCOMPARE(fired.count(), 1);
}

// Follows one remembered format through three saves: PDF to begin with, SVG after the Templates
// page's button, and DXF when the name given to Save as asks for it.
void BuildKeysTest::saveKeysFollowThePageAndTheLastFormat()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    frmBuild* build = openOn(Page::RibAndHoops);
    QVERIFY(build);
    build->grdRibs()->setFocus();
    desktop().saveAnswers = {dir.filePath(QStringLiteral("rib.pdf"))};
    press(build, QKeySequence(Qt::CTRL | Qt::Key_S));
    QCOMPARE(desktop().saves.size(), 1);
    QVERIFY2(desktop().saves[0].proposedPath.endsWith(QLatin1String("Parabola Diameter 36 Depth 9 ribs.pdf")),
             qPrintable(desktop().saves[0].proposedPath));
    // The rib's own PDF, as orvanta-build ribs writes it: one drawing, not the template.
    const QByteArray rib = readAll(dir.filePath(QStringLiteral("rib.pdf")));
    // A PDF file starts with these four characters, so this checks the content and not just the
    // name.
    QVERIFY(rib.startsWith("%PDF"));
    QVERIFY(build->lblStatus()->text().startsWith(QLatin1String("Saved ")));

    // An SVG from the Templates page's button makes SVG the format of the next Ctrl+S.
    build->showPage(Page::Templates);
    // Saved from another page on purpose: the format is remembered for the window, not for a page.
    desktop().saveAnswers = {dir.filePath(QStringLiteral("t.svg"))};
    QTest::mouseClick(build->btnSaveSvg(), Qt::LeftButton);
    build->showPage(Page::Petal);
    build->grdPetals()->setFocus();
    desktop().clear();
    // The answer has no extension. The file is read back as petal.svg, so the window has to add
    // the extension of the current format.
    desktop().saveAnswers = {dir.filePath(QStringLiteral("petal"))};
    press(build, QKeySequence(Qt::CTRL | Qt::Key_S));
    QCOMPARE(desktop().saves.size(), 1);
    QVERIFY(desktop().saves[0].proposedPath.endsWith(QLatin1String("petals.svg")));
    QVERIFY(readAll(dir.filePath(QStringLiteral("petal.svg"))).contains("<svg"));

    // Save as offers every format; the chosen name's extension decides.
    desktop().clear();
    // SVG is still the remembered format here, and the .dxf in the name has to win over it.
    desktop().saveAnswers = {dir.filePath(QStringLiteral("petal.dxf"))};
    press(build, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    QCOMPARE(desktop().saves.size(), 1);
    for (const char* format : {"*.pdf", "*.svg", "*.dxf", "*.csv"})
        QVERIFY2(desktop().saves[0].filter.contains(QLatin1String(format)), format);
    QVERIFY(readAll(dir.filePath(QStringLiteral("petal.dxf"))).contains("SECTION"));
}

void BuildKeysTest::pageKeysTurnThePages()
{
    frmBuild* build = openOn(Page::Properties);
    QVERIFY(build);
    build->grdProperties()->setFocus();
    press(build, QKeySequence(Qt::CTRL | Qt::Key_PageDown));
    QCOMPARE(build->currentPage(), Page::RibAndHoops);
    press(build, QKeySequence(Qt::CTRL | Qt::Key_PageUp));
    // From RibAndHoops the first Page Up goes back to Properties; the second has no page before it
    // and wraps to the last.
    press(build, QKeySequence(Qt::CTRL | Qt::Key_PageUp));
    QCOMPARE(build->currentPage(), Page::Radio);  // round to the last tab
}

void BuildKeysTest::closeKeysAndTheBuildMenuBringItBack_data()
{
    QTest::addColumn<QKeySequence>("key");  // empty: minimised instead
    QTest::newRow("Ctrl+W") << QKeySequence(Qt::CTRL | Qt::Key_W);
    QTest::newRow("Escape") << QKeySequence(Qt::Key_Escape);
    QTest::newRow("minimised") << QKeySequence();
}

void BuildKeysTest::closeKeysAndTheBuildMenuBringItBack()
{
    QFETCH(QKeySequence, key);
    // A QPointer, so that the check after closing can tell a hidden window from a deleted one.
    QPointer<frmBuild> build = openOn(Page::Rings);
    QVERIFY(build);
    // A default QKeySequence is empty and stands for the minimised row, which has no key to press.
    if (key.isEmpty()) {
        build->showMinimized();
        QTRY_VERIFY(build->isMinimized());
    } else {
        build->grdRings()->setFocus();
        press(build, key);
        QTRY_VERIFY(!build->isVisible());
    }
    QVERIFY(build);
    // Another page than the one left open, so the item has to do three things: show the window,
    // undo the minimising and turn the page.
    m_driver->window->mnuBuildPetal()->trigger();
    QCOMPARE(m_driver->window->buildWindow(), build.data());
    QVERIFY(build->isVisible());
    QVERIFY(!build->isMinimized());
    QCOMPARE(build->currentPage(), Page::Petal);
}

// The 1 in the second row is a text the box refuses, so Escape has to clear the refusal too. The
// Return row is the opposite case: a value already taken is not undone.
void BuildKeysTest::escapeRevertsAnEditFirst_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("enter");  // Return after typing: the value is taken
    QTest::newRow("spokes, half typed") << "ribs"
                                        << "16" << false;
    QTest::newRow("spokes, out of range") << "ribs"
                                          << "1" << false;
    QTest::newRow("a length") << "thickness"
                              << "0.25" << false;
    QTest::newRow("spokes, taken by Return") << "ribs"
                                             << "16" << true;
}

void BuildKeysTest::escapeRevertsAnEditFirst()
{
    QFETCH(QString, key);
    QFETCH(QString, typed);
    QFETCH(bool, enter);
    QPointer<frmBuild> build = openOn(Page::RibAndHoops);
    QVERIFY(build);
    auto* box = qobject_cast<QAbstractSpinBox*>(build->field(key.toStdString()));
    QVERIFY(box);
    // A copy, since the settings may change with each key typed. Comparing against the live object
    // afterwards would prove nothing.
    const tables::BuildSettings before = build->settings();
    const QString shown = box->text();
    // The hoops table is worked out from the settings. If half-typed spokes had already redrawn
    // it, Escape has to bring its rows back as well as the number in the box.
    const int hoops = build->grdHoops()->model()->rowCount();
    box->setFocus();
    QVERIFY(box->hasFocus());
    box->selectAll();
    QTest::keyClicks(box, typed);
    // The value checked here is fixed at 16 spokes, so a new row with enter set has to type 16
    // into ribs or this branch must learn the expected value.
    if (enter) {
        QTest::keyClick(box, Qt::Key_Return);
        const tables::BuildSettings taken = build->settings();
        // Nothing under way once taken: Escape closes, and the value stays.
        press(build, QKeySequence(Qt::Key_Escape));
        QTRY_VERIFY(!build->isVisible());
        QCOMPARE(build->settings().ribs, 16);
        QCOMPARE(taken.ribs, 16);
        return;
    }
    // Without a visible change first, the comparison after Escape would pass even if Escape did
    // nothing.
    QVERIFY(box->text() != shown);
    // The first Escape puts the field back as it was and leaves the window open.
    press(build, QKeySequence(Qt::Key_Escape));
    QApplication::processEvents();
    QVERIFY(build->isVisible());
    QCOMPARE(box->text(), shown);
    QCOMPARE(build->settings().ribs, before.ribs);
    QCOMPARE(build->settings().thickness, before.thickness);
    QCOMPARE(build->grdHoops()->model()->rowCount(), hoops);
    QVERIFY2(build->refusalText(key.toStdString()).isEmpty(),
             qPrintable(build->refusalText(key.toStdString())));
    // With nothing being edited, the next one closes the window.
    press(build, QKeySequence(Qt::Key_Escape));
    QTRY_VERIFY(!build->isVisible());
    QCOMPARE(build->settings().ribs, before.ribs);
}

// The same rule on a page with input fields of its own: the first Escape reverts the edit, the
// second closes the window.
void BuildKeysTest::escapeRevertsAFieldOfAPageOfItsOwn()
{
    QPointer<frmBuild> build = openOn(Page::Properties);
    QVERIFY(build);
    build->showPage(Page::Performance);
    QApplication::processEvents();
    // The page's first number field, whatever kind of field it is.
    QWidget* field = nullptr;
    // Takes the first visible, enabled field: a decimal spin box, or a line edit standing by
    // itself. Spin boxes and editable combo boxes contain a line edit of their own, which the
    // parent checks keep out.
    for (QWidget* w : build->tabPages()->currentWidget()->findChildren<QWidget*>())
        if (w->isVisible() && w->isEnabled()
            && (qobject_cast<QDoubleSpinBox*>(w)
                || (qobject_cast<QLineEdit*>(w) && !qobject_cast<QAbstractSpinBox*>(w->parentWidget())
                    && !qobject_cast<QComboBox*>(w->parentWidget())))) {
            field = w;
            break;
        }
    QVERIFY(field);
    // Read through the property system because spin boxes and line edits both have a text property
    // but share no class that declares it. Ctrl+A below replaces selectAll() for the same reason.
    const QString shown = field->property("text").toString();
    field->setFocus();
    QVERIFY(field->hasFocus());
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, QStringLiteral("7"));
    QVERIFY(field->property("text").toString() != shown);
    press(build, QKeySequence(Qt::Key_Escape));
    QApplication::processEvents();
    QVERIFY(build->isVisible());
    QCOMPARE(field->property("text").toString(), shown);
    press(build, QKeySequence(Qt::Key_Escape));
    QTRY_VERIFY(!build->isVisible());
}

void BuildKeysTest::menusHaveTheirOwnAccessKeys()
{
    frmBuild* build = openOn(Page::Rings);
    QVERIFY(build);
    // Each title and each item of a menu has a key of its own there.
    const auto keyOf = [](const QString& text) {
        // The access key is the character after the ampersand, in lower case, so "&File" gives f.
        // A text without one, or with one at its very end, gives a null character, which fails the
        // check below.
        const qsizetype amp = text.indexOf(QLatin1Char('&'));
        return amp >= 0 && amp + 1 < text.size() ? text.at(amp + 1).toLower() : QChar();
    };
    const auto unique = [&keyOf](const QList<QAction*>& actions, const QString& where) {
        // A new set for each call: letters must differ within one menu or within the menu bar, and
        // two menus may use the same one.
        QSet<QChar> keys;
        for (QAction* a : actions) {
            if (a->isSeparator()) continue;
            const QChar key = keyOf(a->text());
            QVERIFY2(!key.isNull(), qPrintable(where + QStringLiteral(": ") + a->text()));
            QVERIFY2(!keys.contains(key), qPrintable(where + QStringLiteral(": ") + a->text()));
            keys.insert(key);
        }
    };
    const QList<QAction*> titles = build->menuBar()->actions();
    unique(titles, QStringLiteral("menu bar"));
    for (QAction* title : titles) unique(title->menu()->actions(), title->text());
    QStringList keys;
    for (QAction* title : titles) keys << QString(keyOf(title->text()));
    QCOMPARE(keys, (QStringList {"f", "v", "h"}));

    // Alt and a title's key open that menu of this window, never one of the main window.
    build->grdRings()->setFocus();
    for (QAction* title : titles) {
        // Letter keys have the code of the capital letter in Qt, and keyOf() returns lower case,
        // hence toUpper(): f becomes F, which is Qt::Key_F.
        press(build,
              QKeySequence(Qt::ALT
                           | QKeyCombination::fromCombined(keyOf(title->text()).toUpper().unicode()).key()));
        QTRY_VERIFY2(QApplication::activePopupWidget(), qPrintable(title->text()));
        QCOMPARE(QApplication::activePopupWidget(), title->menu());
        // Closes the menu before the next round; while one popup is up, the next Alt key would go
        // to it and not to the menu bar.
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!QApplication::activePopupWidget());
    }
    // Keys the Build window does not use stay there: the main window's buttons (Exit,
    // Calculate) and menus (About) are not pressed from it.
    QSignalSpy exits(m_driver->window->btnExit(), &QAbstractButton::clicked);
    QSignalSpy runs(m_driver->window->btnCalculate(), &QAbstractButton::clicked);
    for (Qt::Key letter : {Qt::Key_X, Qt::Key_C, Qt::Key_Q}) {
        build->grdRings()->setFocus();
        press(build, QKeySequence(Qt::ALT | letter));
        QApplication::processEvents();
        QVERIFY(!QApplication::activePopupWidget());
        QVERIFY(build->isVisible() && m_driver->window->isVisible());
    }
    // Counted after all three letters, so one stray press from any of them is enough to fail.
    QCOMPARE(exits.count(), 0);
    QCOMPARE(runs.count(), 0);
}

// The target is an option's key, or a menu title with its ampersand. The test tells them apart by
// looking the text up among the titles, so no option key may equal a title.
void BuildKeysTest::accessKeysReachTheirOwn_data()
{
    QTest::addColumn<int>("letter");  // pressed with Alt
    QTest::addColumn<QString>("target");  // a field's option, or a menu's title
    QTest::newRow("Alt+N: the central hole") << int(Qt::Key_N) << "hole";
    QTest::newRow("Alt+O: the page overlap") << int(Qt::Key_O) << "overlap";
    QTest::newRow("Alt+F: the File menu") << int(Qt::Key_F) << "&File";
    QTest::newRow("Alt+V: the View menu") << int(Qt::Key_V) << "&View";
    QTest::newRow("Alt+H: the Help menu") << int(Qt::Key_H) << "&Help";
}

void BuildKeysTest::accessKeysReachTheirOwn()
{
    QFETCH(int, letter);
    QFETCH(QString, target);
    frmBuild* build = openOn(Page::Properties);
    QVERIFY(build);
    QMenu* menu = nullptr;
    // Stays null when the target is a field, which decides between the two kinds of check below.
    for (QAction* title : build->menuBar()->actions())
        if (title->text() == target) menu = title->menu();
    // On every page, from a field of the settings row: the key is the target's alone there.
    for (int p = 0; p < build->tabPages()->count(); ++p) {
        build->tabPages()->setCurrentIndex(p);
        QApplication::processEvents();
        const QString page = build->tabPages()->tabText(p);
        // Put back on every page, so the focus found on the target afterwards was brought there by
        // this key and not left over from the page before.
        build->field("ribs")->setFocus();
        press(build, QKeySequence(Qt::ALT | Qt::Key(letter)));
        QApplication::processEvents();
        if (menu) {
            QTRY_VERIFY2(QApplication::activePopupWidget() == menu, qPrintable(page));
            QTest::keyClick(menu, Qt::Key_Escape);
            QTRY_VERIFY(!QApplication::activePopupWidget());
        } else {
            QVERIFY2(!QApplication::activePopupWidget(), qPrintable(page));
            QWidget* field = build->field(target.toStdString());
            // May be null when no widget has the focus; the failure message handles that case.
            QWidget* focus = QApplication::focusWidget();
            QVERIFY2(focus == field, qPrintable(page + QStringLiteral(": the focus is on ")
                                                + (focus ? focus->objectName() : QStringLiteral("nothing"))));
        }
    }
}

void BuildKeysTest::menuItemsByTheirLetters()
{
    // The View and Help menus' items each do their work from their letter in the open menu.
    frmBuild* build = openOn(Page::Rings);
    QVERIFY(build);
    // mnemonic() turns "&View" into Alt+V. Taking key() from it drops the Alt, because inside an
    // open menu the letter is pressed alone.
    const auto letterOf = [](const QString& text) { return QKeySequence::mnemonic(text)[0].key(); };
    for (QAction* title : build->menuBar()->actions()) {
        // The File menu's items open dialogs or close the window; menusHaveTheirOwnAccessKeys
        // keeps their letters apart.
        if (title->text() == QLatin1String("&File")) continue;
        for (QAction* item : title->menu()->actions()) {
            if (item->isSeparator()) continue;
            // The item of the round before may have opened the help or turned the page, so each
            // round waits until the Build window is active again before it sets the focus.
            QVERIFY(QTest::qWaitForWindowActive(build));
            build->grdRings()->setFocus();
            QSignalSpy triggered(item, &QAction::triggered);
            press(build, QKeySequence(Qt::ALT | letterOf(title->text())));
            QTRY_COMPARE(QApplication::activePopupWidget(), title->menu());
            QTest::keyClick(title->menu(), letterOf(item->text()));
            QTRY_VERIFY(!QApplication::activePopupWidget());
            QVERIFY2(triggered.count() == 1, qPrintable(title->text() + QStringLiteral(": ") + item->text()));
            // Undoes whatever the item did, so that the next one starts from the Rings page with
            // no help window in front.
            if (QWidget* help = build->helpWindow()) help->close();
            build->showPage(Page::Rings);
            build->activateWindow();
        }
    }
}

void BuildKeysTest::buildMenuLettersOpenTheirPages()
{
    // Alt+B and an item's letter in the main window open the Build window on that item's page.
    m_driver->calculate(QStringLiteral("36"), QStringLiteral("9"));
    frmInput* main = m_driver->window.get();
    QMenu* menu = main->findChild<QMenu*>(QStringLiteral("mnuBuild"));
    QVERIFY(menu);
    QSet<QChar> letters;
    // The titles' letters go in first and the items' are added as the loop runs, so one set
    // catches a clash with the menu bar and a clash between items.
    for (QAction* title : main->menuBar()->actions())
        letters.insert(title->text().at(title->text().indexOf('&') + 1).toLower());
    // Counts the items without separators. Comparing it with currentPage() requires the menu to
    // list the pages in the order of the enum.
    int page = 0;
    for (QAction* item : menu->actions()) {
        if (item->isSeparator()) continue;
        const QString text = item->text();
        const QChar letter = text.at(text.indexOf(QLatin1Char('&')) + 1).toLower();
        // One letter an item in the menu, none a title's of the menu bar.
        QVERIFY2(!letters.contains(letter), qPrintable(text));
        letters.insert(letter);
        // The Build window opened in the round before has taken the activation, and Alt+B would
        // not reach the main window's menu without this.
        main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main));
        QTest::keyClick(main, Qt::Key_B, Qt::AltModifier);
        QTRY_COMPARE(QApplication::activePopupWidget(), menu);
        QTest::keyClick(menu, Qt::Key(letter.toUpper().unicode()));
        QTRY_VERIFY(!QApplication::activePopupWidget());
        frmBuild* build = main->buildWindow();
        QVERIFY2(build && build->isVisible(), qPrintable(text));
        QCOMPARE(int(build->currentPage()), page);
        ++page;
    }
    // Also fails when a page has no item in the menu, which the loop alone would not notice.
    QCOMPARE(page, frmBuild::kPageCount);
}

void BuildKeysTest::helpIsTheManualsText()
{
    frmBuild* build = openOn(Page::Templates);
    QVERIFY(build);
    press(build, QKeySequence(Qt::Key_F1));
    // A window beside the Build window, which stays usable: nothing modal.
    QVERIFY(desktop().modalWindows.isEmpty());
    // The fake desktop has recorded no modal window, so the help must be shown directly; the
    // checks below confirm that nothing blocks the Build window.
    QWidget* help = build->helpWindow();
    QVERIFY(help && help->isVisible() && help->isWindow());
    QCOMPARE(help->windowModality(), Qt::NonModal);
    QVERIFY(!QApplication::activeModalWidget());
    auto* text = help->findChild<QPlainTextEdit*>(QStringLiteral("txtHelp"));
    QVERIFY(text);
    const QString shown = text->toPlainText();
    // The manual's section on this window, without scdoc's marks.
    QVERIFY2(shown.contains(QLatin1String("THE BUILD WINDOW")), qPrintable(shown.left(200)));
    // These phrases come from the manual itself: rewording that section there means changing them
    // here.
    QVERIFY(shown.contains(QLatin1String("Ctrl+Shift+S saves")));
    // scdoc marks bold text with asterisks, so one left over means that the marks were not
    // removed.
    QVERIFY(!shown.contains(QLatin1Char('*')));
    // Its paragraphs reflow: the manual's line ends inside them are gone, the window wraps.
    QVERIFY2(shown.contains(QLatin1String("the Properties and Templates pages")), qPrintable(shown));
    // Joining the lines of a paragraph must spare lists: each item still starts on a line of its
    // own.
    QVERIFY(shown.contains(QLatin1String("\n- the coordinate listing")));
    QCOMPARE(text->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    // Escape closes the help, and only the help.
    help->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), help);
    QTest::keySequence(help, QKeySequence(Qt::Key_Escape));
    QVERIFY(!help->isVisible());
    // Escape is the Build window's close key too, so this shows that the key did not travel on
    // from the help.
    QVERIFY(build->isVisible());
}

// Arrow keys move within the table, Tab leaves it and Shift+Tab returns. By default a Qt table
// view keeps Tab for stepping from cell to cell, which would trap a keyboard user inside.
void BuildKeysTest::tabLeavesATable()
{
    frmBuild* build = openOn(Page::RibAndHoops);
    QVERIFY(build);
    BuildTableView* ribs = build->grdRibs();
    ribs->setFocus();
    QVERIFY(ribs->hasFocus());
    // The current cell is set, so the arrows start from a cell that is seen.
    QVERIFY(ribs->currentIndex().isValid());
    QTest::keyClick(ribs, Qt::Key_Down);
    QCOMPARE(ribs->currentIndex().row(), 1);
    QTest::keyClick(ribs, Qt::Key_Tab);
    QVERIFY(!ribs->hasFocus());
    QVERIFY(QApplication::focusWidget());
    // Tab has to move on within the Build window and not out to another one.
    QCOMPARE(QApplication::focusWidget()->window(), build);
    // Shift+Tab comes back to it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QVERIFY(ribs->hasFocus());
}

void BuildKeysTest::returnPressesAFocusedButton()
{
    frmBuild* build = openOn(Page::Templates);
    QVERIFY(build);
    build->btnSaveCsv()->setFocus();
    desktop().clear();
    // No answer is waiting, so the dialog counts as cancelled, but the fake has recorded that it
    // was asked for.
    QTest::keyClick(build->btnSaveCsv(), Qt::Key_Return);
    QCOMPARE(desktop().saves.size(), 1);
    QVERIFY(desktop().saves[0].filter.contains(QLatin1String("*.csv")));
    build->btnPrint()->setFocus();
    // The keypad's Enter is a key code of its own, apart from Return, so both are tried.
    QTest::keyClick(build->btnPrint(), Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(desktop().printDialogs, 1);
    QVERIFY(build->btnPrint()->toolTip().contains(QLatin1String("Ctrl+P")));
}

void BuildKeysTest::tableContextMenu()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    frmBuild* build = openOn(Page::Rings);
    QVERIFY(build);
    BuildTableView* rings = build->grdRings();
    rings->selectRow(2);
    QMenu* menu = rightClick(rings, rings->viewport(), "mnuTable");
    QVERIFY(menu);
    QAction* copy = actionNamed(menu, QStringLiteral("Copy"));
    QAction* copyAll = actionNamed(menu, QStringLiteral("Copy all"));
    QAction* save = actionNamed(menu, QStringLiteral("Save CSV..."));
    QVERIFY(copy && copyAll && save);
    copy->trigger();
    // Every copied line ends in a line break: the heading and the one selected row make two. Copy
    // all gives the row count plus one for the heading.
    QCOMPARE(QApplication::clipboard()->text().count(QLatin1Char('\n')), 2);  // the heads and one row
    copyAll->trigger();
    QCOMPARE(QApplication::clipboard()->text().count(QLatin1Char('\n')), rings->model()->rowCount() + 1);
    // trigger() runs an action without closing its menu. Closed here, the menu is no longer
    // visible, and the next rightClick() cannot take it for its own.
    menu->close();

    desktop().saveAnswers = {dir.filePath(QStringLiteral("rings.csv"))};
    save->trigger();
    QCOMPARE(desktop().saves.size(), 1);
    QVERIFY(desktop().saves[0].proposedPath.endsWith(QLatin1String("Depth 9 rings.csv")));
    // The table alone, as the tool's CSV of that table.
    const tables::Table table = tables::MakeTable(tables::TableKind::Rings, build->settings());
    // Compared byte for byte with the formatter's output, so an extra table, option line or
    // changed line end would fail.
    QCOMPARE(readAll(dir.filePath(QStringLiteral("rings.csv"))),
             QByteArray::fromStdString(tables::FormatCsv(table)));

    // The same dialog offers a workbook; a name ending in .xlsx chooses it.
    QVERIFY(desktop().saves[0].filter.contains(QLatin1String("*.xlsx")));
    // The environment variable fixes the time written into the workbook. The file saved and the
    // bytes built for comparison are made at different moments and would not match without it.
    qputenv("SOURCE_DATE_EPOCH", "1700000000");
    menu = rightClick(rings, rings->viewport(), "mnuTable");
    QVERIFY(menu);
    desktop().saveAnswers = {dir.filePath(QStringLiteral("rings.xlsx"))};
    actionNamed(menu, QStringLiteral("Save CSV..."))->trigger();
    menu->close();
    QCOMPARE(readAll(dir.filePath(QStringLiteral("rings.xlsx"))),
             QByteArray::fromStdString(workbook::XlsxBytes({table}, table.settings)));
    // Environment variables last for the whole process, so it is removed before the next test.
    qunsetenv("SOURCE_DATE_EPOCH");
}

void BuildKeysTest::previewContextMenu()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    frmBuild* build = openOn(Page::Petal);
    QVERIFY(build);
    BuildPreview* petal = build->picPetal();
    QMenu* menu = rightClick(petal, petal, "mnuPicture");
    QVERIFY(menu);
    // Emptied first, so that the picture found afterwards can only come from this action.
    QApplication::clipboard()->clear();
    actionNamed(menu, QStringLiteral("Copy picture"))->trigger();
    const QImage copied = QApplication::clipboard()->image();
    // The picture is copied in device pixels: on a screen with a ratio of 2, a widget of 300 by
    // 200 gives 600 by 400.
    QCOMPARE(copied.size(), petal->size() * petal->devicePixelRatio());
    // Looks at every third pixel both ways and adds 1 for each dark one. More than 20 shows that
    // lines were drawn; a blank picture would give 0.
    int inked = 0;
    for (int y = 0; y < copied.height(); y += 3)
        for (int x = 0; x < copied.width(); x += 3) inked += qGray(copied.pixel(x, y)) < 128;
    QVERIFY(inked > 20);
    desktop().saveAnswers = {dir.filePath(QStringLiteral("p.svg"))};
    actionNamed(menu, QStringLiteral("Save drawing..."))->trigger();
    QCOMPARE(desktop().saves.size(), 1);
    // PDF is proposed because this driver has saved nothing yet, so no other format is remembered.
    // The .svg answer plays no part in the proposal.
    QVERIFY(desktop().saves[0].proposedPath.endsWith(QLatin1String("petals.pdf")));
}

void BuildKeysTest::cancelledSaveClearsTheStatus()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    frmBuild* build = openOn(Page::Templates);
    QVERIFY(build);
    // A single answer: the first save uses it up, and the second click finds none, which the fake
    // treats as cancelled.
    desktop().saveAnswers = {dir.filePath(QStringLiteral("t.csv"))};
    QTest::mouseClick(build->btnSaveCsv(), Qt::LeftButton);
    QVERIFY(build->lblStatus()->text().startsWith(QLatin1String("Saved ")));
    // Cancelled in the dialog: no stale "Saved ..." stays.
    QTest::mouseClick(build->btnSaveCsv(), Qt::LeftButton);
    QVERIFY(build->lblStatus()->text().isEmpty());

    // The accepted print goes to a file in the temporary directory and not to a printer. Turning
    // printAccepts off afterwards makes the same button act as cancelled.
    desktop().printAccepts = true;
    desktop().printToFile = dir.filePath(QStringLiteral("printed.pdf"));
    build->field("paper");
    QTest::mouseClick(build->btnPrint(), Qt::LeftButton);
    QVERIFY2(build->lblStatus()->text().startsWith(QLatin1String("Printed ")),
             qPrintable(build->lblStatus()->text()));
    desktop().printAccepts = false;
    QTest::mouseClick(build->btnPrint(), Qt::LeftButton);
    QVERIFY(build->lblStatus()->text().isEmpty());
}

void BuildKeysTest::fileDialogSettingsStayOutOfTheHome()
{
    // Declared first, because the redirection has to be in force before any QSettings or file
    // dialog is created, and it lasts as long as this object.
    const TemporarySettingsScope scope;
    QVERIFY(QDir(scope.path()).exists());
    // Qt's own file dialog keeps its state under this organisation name, so the path of this
    // object shows where the dialog will write.
    QSettings qtProject(QSettings::UserScope, QStringLiteral("QtProject"));
    QVERIFY2(qtProject.fileName().startsWith(scope.path()), qPrintable(qtProject.fileName()));
    // The toolkit's own file dialog keeps its state there.
    {
        // In a block of its own because the dialog saves its state when it is destroyed; the file
        // is looked for after that.
        QFileDialog dialog(nullptr, QStringLiteral("Save"), QDir::tempPath());
        // A platform's native dialog would keep its state elsewhere and leave nothing to check.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.close();
    }
    QVERIFY2(QFile::exists(QDir(scope.path()).filePath(QStringLiteral("QtProject.conf"))),
             qPrintable(QDir(scope.path()).entryList().join(QLatin1Char(' '))));
}

QTEST_MAIN(BuildKeysTest)
#include "build_keys.moc"
