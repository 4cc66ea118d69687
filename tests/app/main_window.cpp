/*
 * Starts the main window frmInput on a fake desktop and compares what it shows and does with the
 * design: places, captions, fonts, colours, menus, focus order, the links panel, error messages
 * and closing. QtTest calls init() and cleanup() around every test function and every data row, so
 * each run gets its own desktop and window and no state carries over. Several _data() functions
 * use a control's object name as the row tag, and the matching test finds the control through that
 * tag. Expected places are written in twips and converted to pixels, while effects outside the
 * window are read back from the messages and addresses that the fake desktop records.
 */
#include "app/toolkit/CommandButton.h"
#include "FakeDesktop.h"
#include "app/about/frmAbout.h"
#include "app/main-window/Module1.h"
#include "app/main-window/frmInput.h"
#include "app/toolkit/Frame.h"
#include "app/toolkit/HScrollBar.h"
#include "app/toolkit/InterfaceFonts.h"
#include "app/toolkit/Label.h"
#include "app/toolkit/TextBox.h"
#include "fit/RegressionObject.h"
#include "plot/Colours.h"
#include "plot/DrawingSurface.h"
#include "plot/Twips.h"
#include "services/WebSites.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTest>

#include <memory>

using namespace orvanta;

namespace {

// Builds the expected pixel rectangle from design units. Left, top, width and height are converted
// one by one, so the right edge is the pixel left plus the pixel width, not a conversion of the
// sum; expectations have to go through here to round the same way throughout.
QRect twips(int left, int top, int width, int height)
{
    return {twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height)};
}

// Tries the widget kinds in turn and returns the caption as stored, so a button's text still has
// its ampersand ("E&xit"). Frames, pictures and scroll bars match none of the casts and give an
// empty string, which is what their rows in controls_data() expect.
QString textOf(QWidget* w)
{
    if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
    if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->text();
    if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) return plain->toPlainText();
    return QString();
}

// Auto-sized labels keep their top-left; their size follows the caption.
enum Sizing { Exact, FitText, FitHeight };

}  // namespace

// QtTest finds the tests through the private slots and pairs a function with its data by name:
// controls() is run once for each row of controls_data(). Renaming one of such a pair without the
// other leaves the test without its rows.
class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void window();
    void controls_data();
    void controls();
    void captionsFitTheirBoxes();
    void fonts();
    void colours();
    void scrollBars_data();
    void scrollBars();
    void menus();
    void stackingOrder();
    void tabOrderAndStartFocus();
    void loadState();
    void linksPanel();
    void linksPanelShowHide();
    void linkClickOpensPage();

    void showError_data();
    void showError();
    void exit_data();
    void exit();

private:
    // Both objects are owned through raw pointers, created in init() and deleted in cleanup(). The
    // window is built on a reference to the desktop, so the desktop has to outlive it.
    test::FakeDesktop* m_desktop = nullptr;
    frmInput* m_window = nullptr;

    // Searches the whole object tree below the window, so controls inside the frames and the links
    // panel are found too. An unknown name gives null after a warning; the warning matters because
    // a failed comparison or a null pointer alone would not tell which name was wrong.
    QWidget* control(const QString& name) const
    {
        auto* w = m_window->findChild<QWidget*>(name);
        if (!w) qWarning("no control %s", qPrintable(name));
        return w;
    }
};

void MainWindowTest::init()
{
    m_desktop = new test::FakeDesktop;
    m_window = new frmInput(*m_desktop);
    m_window->show();
    // Geometry, focus and mouse tests need a window that is really on screen. If this check fails,
    // QtTest does not run the test function for which init() was called.
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

// Deletes in the reverse order of init(): the window first, while the desktop it refers to still
// exists.
void MainWindowTest::cleanup()
{
    delete m_window;
    m_window = nullptr;
    delete m_desktop;
    m_desktop = nullptr;
}

void MainWindowTest::window()
{
    QCOMPARE(m_window->objectName(), QStringLiteral("frmInput"));
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Orvanta v1.0"));
    QVERIFY(!m_window->windowIcon().isNull());
    QVERIFY(!m_window->windowIcon().pixmap(16, 16).isNull());
    QCOMPARE(m_window->centralWidget()->size(), QSize(748, 329));

    const Qt::WindowFlags flags = m_window->windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(m_window->minimumSize() != m_window->maximumSize());  // resizable

    // Takes the screen area without task bars and the window including its title bar and borders;
    // mixing in the bare client size would shift the centre.
    const QPoint screenCentre = m_window->screen()->availableGeometry().center();
    const QPoint windowCentre = m_window->frameGeometry().center();
    // The limit holds for the horizontal and vertical offsets added together: 2 right and 2 down
    // passes, 3 right and 2 down does not. It leaves room for rounding when sizes are halved.
    QVERIFY2((screenCentre - windowCentre).manhattanLength() <= 4,
             qPrintable(QStringLiteral("window centre %1,%2").arg(windowCentre.x()).arg(windowCentre.y())));

    // The controls keep their places when the window is resized.
    m_window->resize(900, 500);
    QCOMPARE(control(QStringLiteral("Picture1"))->geometry(), twips(2700, 60, 5130, 4830));
    QCOMPARE(control(QStringLiteral("Frame2"))->geometry(), twips(30, 3180, 2625, 1695));
}

// One row per control, tagged with its object name. Places are relative to the parent named in the
// first column, so equal numbers under different parents are different spots in the window. The
// state described is that of a freshly started window, before any input or calculation.
void MainWindowTest::controls_data()
{
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("place");
    // Carries a Sizing value as an int; controls() casts it back before choosing how strictly to
    // compare the size.
    QTest::addColumn<int>("sizing");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("tip");

    const QString client = QStringLiteral("client");
    const QString frame1 = QStringLiteral("Frame1");
    const QString frame2 = QStringLiteral("Frame2");
    const QString focalTip =
        QStringLiteral("This is where the Sun's Rays will be Focused by your Solar Collector");

    QTest::newRow("Picture1") << client << twips(2700, 60, 5130, 4830) << int(Exact) << "" << true << true
                              << "Defining the Terms Used in this Program";
    QTest::newRow("Picture2") << client << twips(7860, 60, 3315, 4830) << int(Exact) << "" << true << true
                              << "How a Parabola Focuse the Sun's Rays";
    // Has exactly the place of Picture2 but starts hidden, so the two share one area and only the
    // picture shows at first.
    QTest::newRow("Text1") << client << twips(7860, 60, 3315, 4830) << int(Exact) << "Text1" << false << true
                           << "";
    // The top is negative on purpose: the frame begins 30 twips above the client area, and
    // stackingOrder() counts on that for the overlap with Frame2.
    QTest::newRow("Frame1") << client << twips(30, -30, 2625, 3525) << int(Exact) << "" << true << true << "";
    QTest::newRow("Frame2") << client << twips(30, 3180, 2625, 1695) << int(Exact) << "" << true << true
                            << "";
    // This is the place before the panel is first shown. linksPanelShowHide() expects it at pixel
    // (2, 4) afterwards.
    QTest::newRow("Picture3") << client << twips(10830, 4530, 11190, 4905) << int(Exact) << "" << false
                              << true << "";

    QTest::newRow("Label1_0") << frame1 << twips(120, 180, 2415, 540) << int(Exact)
                              << "Enter the Parabola Dimensions" << true << true << "";
    QTest::newRow("Label1_2") << frame1 << twips(120, 750, 2415, 195) << int(FitHeight)
                              << "Use any units you like." << true << true << "";
    QTest::newRow("Label1_1") << frame1 << twips(120, 990, 2415, 195) << int(FitHeight)
                              << "I recommend using Inches." << true << true << "";
    QTest::newRow("Label1_3") << frame1 << twips(120, 1230, 2415, 405) << int(Exact)
                              << "Both dimensions must use the same units (integers only)." << true << true
                              << "";
    QTest::newRow("Label2") << frame1 << twips(150, 1950, 750, 195) << int(FitText) << "Diameter" << true
                            << true << "";
    QTest::newRow("txtDiameter") << frame1 << twips(900, 1890, 750, 285) << int(Exact) << "" << true << true
                                 << "Enter the Parabola Diameter";
    // The bar starts disabled although the text box beside it is enabled; the same holds for the
    // depth pair below.
    QTest::newRow("hscDiameter") << frame1 << twips(1770, 1920, 705, 225) << int(Exact) << "" << true << false
                                 << "";
    QTest::newRow("Label3") << frame1 << twips(150, 2250, 750, 195) << int(FitText) << "Depth: " << true
                            << true << "";
    QTest::newRow("txtDepth") << frame1 << twips(900, 2190, 750, 285) << int(Exact) << "" << true << true
                              << "Enter the Parabola Depth";
    QTest::newRow("hscDepth") << frame1 << twips(1770, 2220, 705, 225) << int(Exact) << "" << true << false
                              << "";
    QTest::newRow("Label5") << frame1 << twips(150, 2670, 1035, 195) << int(Exact) << "Focal Length" << true
                            << false << "";
    QTest::newRow("lblFocalLength") << frame1 << twips(1230, 2640, 1215, 255) << int(Exact) << "" << true
                                    << true << focalTip;
    QTest::newRow("Label4")
        << frame1 << twips(150, 3060, 705, 195) << int(FitText) << "Segments" << true << false
        << "The Number of Straight Line Segments you will use to build your Curved Parabolic Reflector";
    QTest::newRow("hscSegments") << frame1 << twips(930, 3060, 795, 225) << int(Exact) << "" << true << false
                                 << "";
    // The start text 16 is twice the start value 8 that scrollBars_data() gives for hscSegments.
    // Changing one start value calls for a look at the other.
    QTest::newRow("lblPoints") << frame1 << twips(1800, 3030, 645, 255) << int(Exact) << "16" << true << false
                               << "";

    QTest::newRow("btnCalculate") << frame2 << twips(120, 420, 2400, 385) << int(Exact) << "&Calculate"
                                  << true << true << "Calculate using the Diameter, Depth and Segments above";
    QTest::newRow("btnSave") << frame2 << twips(120, 810, 2400, 385) << int(Exact) << "&Save to File" << true
                             << false << "Save the Calculated (x, y) coordinates to a text file";
    QTest::newRow("btnExit") << frame2 << twips(120, 1200, 2400, 385) << int(Exact) << "E&xit" << true << true
                             << "Exit this program";

    const QString panel = QStringLiteral("Picture3");
    QTest::newRow("Label6_0") << panel << twips(270, 150, 2235, 195) << int(FitText)
                              << "Websites about Parabolas" << true << true << "";
    QTest::newRow("Label6_1") << panel << twips(2970, 150, 5655, 195) << int(FitText)
                              << "Websites about Solar Projects: Solar Collectors and Solar Cooking" << true
                              << true << "";
    // Counted as visible although its panel is hidden, because controls() looks at the control's
    // own hidden flag only.
    QTest::newRow("btnDone") << panel << twips(270, 4470, 2235, 315) << int(Exact) << "&Hide" << true << true
                             << "";
}

void MainWindowTest::controls()
{
    QFETCH(QString, parent);
    QFETCH(QRect, place);
    QFETCH(int, sizing);
    QFETCH(QString, text);
    QFETCH(bool, visible);
    QFETCH(bool, enabled);
    QFETCH(QString, tip);

    // The row tag doubles as the object name, so a misspelt tag fails at the check below instead
    // of testing the wrong control.
    QWidget* w = control(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(w);
    QCOMPARE(w->parentWidget()->objectName(), parent);
    QCOMPARE(textOf(w), text);
    // isHidden() reports only whether the control itself was hidden. isVisible() would also be
    // false for the headings and button in Picture3, whose parent is hidden at start, and would
    // fail their rows.
    QCOMPARE(!w->isHidden(), visible);
    QCOMPARE(w->isEnabled(), enabled);
    QCOMPARE(w->toolTip(), tip);

    switch (Sizing(sizing)) {
    case Exact:
        QCOMPARE(w->geometry(), place);
        break;
    // The width of a caption depends on the font the platform supplies, so only the top-left
    // corner is exact. The size has to be at least what the control's own font needs; the width
    // and height in the row are not compared.
    case FitText: {
        QCOMPARE(w->pos(), place.topLeft());
        const QFontMetrics fm(w->font());
        QVERIFY(w->width() >= fm.horizontalAdvance(text));
        QVERIFY(w->height() >= fm.height());
        break;
    }
    // Here the width is fixed as well and only the height follows the font: at least one line
    // high, but below two line spacings, so a caption that wrapped to a second line would fail.
    case FitHeight:
        QCOMPARE(w->pos(), place.topLeft());
        QCOMPARE(w->width(), place.width());
        // One line, not more.
        QVERIFY(w->height() >= QFontMetrics(w->font()).height());
        QVERIFY(w->height() < 2 * QFontMetrics(w->font()).lineSpacing());
        break;
    }
}

// Measures each caption with the label's own font, alignment and wrapping and checks that the
// result lies inside the label. This catches fonts that are wider than the design assumed, which
// the place checks in controls() would not notice.
void MainWindowTest::captionsFitTheirBoxes()
{
    // Every caption is drawn whole inside its box, and boxes of one row do not overlap.
    const auto labels = m_window->findChildren<Label*>();
    // Four Label1 captions, six other labels in Frame1, two headings and 42 links make 54. The
    // lower bound keeps the loop from passing merely because the labels were not found.
    QVERIFY(labels.size() >= 4 + 6 + 2 + 42);
    for (Label* label : labels) {
        // Leaves out the border, so framed labels such as lblFocalLength are measured on the area
        // where text can actually be drawn.
        const QRect inside = label->contentsRect();
        // With the wrap flag the text is broken at the given width, so a caption that is too long
        // shows up as too much height; without it, as too much width.
        const QRect needed = label->fontMetrics().boundingRect(
            inside, int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0), label->text());
        // An empty caption has nothing to clip and is let through; lblFocalLength is empty until a
        // calculation fills it.
        QVERIFY2(
            inside.contains(needed) || label->text().isEmpty(),
            qPrintable(label->objectName() + QStringLiteral(" clips \"") + label->text() + QLatin1Char('"')));
    }
    // Neighbours: caption, box, bar of a row; columns of the links panel.
    const QList<QPair<QString, QString>> pairs {
        {"Label2", "txtDiameter"},    {"txtDiameter", "hscDiameter"}, {"Label3", "txtDepth"},
        {"txtDepth", "hscDepth"},     {"Label5", "lblFocalLength"},   {"Label4", "hscSegments"},
        {"hscSegments", "lblPoints"}, {"Label1_0", "Label1_2"},       {"Label1_2", "Label1_1"},
        {"Label1_1", "Label1_3"},     {"Label1_3", "Label2"},
    };
    // Geometry is relative to the parent. The direct comparison works because both controls of
    // each pair lie in Frame1; a pair from two parents would have to be mapped to common
    // coordinates first.
    for (const auto& [a, b] : pairs)
        QVERIFY2(!control(a)->geometry().intersects(control(b)->geometry()),
                 qPrintable(a + " overlaps " + b));
    // Starting j at i + 1 compares each pair of links once and never a link with itself, which
    // would overlap by definition.
    for (int i = 0; i < frmInput::kSiteCount; ++i)
        for (int j = i + 1; j < frmInput::kSiteCount; ++j)
            QVERIFY2(!m_window->lblParabolaSites(i)->geometry().intersects(
                         m_window->lblParabolaSites(j)->geometry()),
                     qPrintable(QStringLiteral("sites %1 and %2 overlap").arg(i).arg(j)));
}

// Compares most fonts with what interfaceFont() returns instead of a fixed family name, since the
// family may differ between platforms.
void MainWindowTest::fonts()
{
    const QFont normal = interfaceFont();
    QCOMPARE(control("txtDiameter")->font(), normal);
    QCOMPARE(control("btnCalculate")->font(), normal);
    QCOMPARE(control("lblParabolaSites_3")->font().family(), normal.family());
    QVERIFY(!control("Label2")->font().bold());

    const QFont title = control("Label1_0")->font();
    QVERIFY(title.bold());
    // The expected size comes from the same helper call, so the comparison still holds if the
    // helper adjusts the 9.75 it is given.
    QCOMPARE(title.pointSizeF(), interfaceFont(9.75, true).pointSizeF());
    QVERIFY(title.pointSizeF() > normal.pointSizeF());
    // Two lines, as designed.
    QVERIFY(QFontMetrics(title).horizontalAdvance(QStringLiteral("Enter the Parabola Dimensions"))
            > control("Label1_0")->width());

    // The panel headings stand out by weight only: bold, but at the normal size, unlike the title
    // above.
    for (const char* heading : {"Label6_0", "Label6_1"}) {
        QVERIFY(control(heading)->font().bold());
        QCOMPARE(control(heading)->font().pointSizeF(), normal.pointSizeF());
    }

    const QFont listing = m_window->Text1()->font();
    QCOMPARE(listing.pointSizeF(), 8.25);
    const QFontMetrics fixed(listing);
    // A narrow and a wide letter with the same advance show that the font is fixed-pitch, whatever
    // its family. Columns in the listing line up only with such a font.
    QCOMPARE(fixed.horizontalAdvance(QLatin1Char('i')), fixed.horizontalAdvance(QLatin1Char('W')));
    QCOMPARE(m_window->Text1()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QVERIFY(!m_window->Text1()->isReadOnly());
}

void MainWindowTest::colours()
{
    // Reads the palette entry, not painted pixels, so it tells which colour is set but not whether
    // the widget fills itself with it.
    auto background = [](QWidget* w) { return w->palette().color(QPalette::Window); };
    QCOMPARE(background(m_window->centralWidget()), colourFromCode(0x8000000A));
    QCOMPARE(background(m_window->lblFocalLength()), colourFromCode(0x80000004));
    QCOMPARE(background(m_window->lblPoints()), colourFromCode(0x80000004));
    // A child label does not paint its own background unless this is on, so the palette colour
    // checked above would otherwise have no effect on screen.
    QVERIFY(m_window->lblFocalLength()->autoFillBackground());
    QVERIFY(m_window->lblFocalLength()->frameShape() != QFrame::NoFrame);
    QVERIFY(m_window->lblPoints()->frameShape() != QFrame::NoFrame);
    QCOMPARE(m_window->Text1()->palette().color(QPalette::Base), QColor(Qt::white));
    // The surface hands back the colour code as it was set, so this is compared with the raw code
    // and not with a converted QColor.
    QCOMPARE(m_window->Picture1()->BackColor(), 0x80000009u);
    QVERIFY(m_window->Picture1()->hasPicture());
    QVERIFY(m_window->Picture2()->hasPicture());
    QCOMPARE(m_window->Picture1()->AutoRedraw(), false);

    for (int i = 0; i < 2; ++i) {
        QCOMPARE(m_window->Label6(i)->palette().color(QPalette::WindowText), QColor(0x80, 0, 0));
        QCOMPARE(background(m_window->Label6(i)), colourFromCode(0x80000009));
    }
    for (int i = 0; i < frmInput::kSiteCount; ++i) {
        // Link 25 is the single red one; linksPanel() checks that the same index carries the
        // caption "Lots More Solar Links", so reordering the sites breaks both tests.
        const QColor expected = i == 25 ? QColor(255, 0, 0) : QColor(0, 0, 255);
        QCOMPARE(m_window->lblParabolaSites(i)->palette().color(QPalette::WindowText), expected);
        QCOMPARE(background(m_window->lblParabolaSites(i)), colourFromCode(0x80000009));
    }
}

void MainWindowTest::scrollBars_data()
{
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("value");

    QTest::newRow("hscDiameter") << 32766 << 4;
    QTest::newRow("hscDepth") << 32766 << 4;
    QTest::newRow("hscSegments") << 500 << 8;
}

// All three bars share the minimum 1 and the steps 1 and 10; only the maximum and the start value
// vary by row. The minimum keeps the bars from ever supplying a zero diameter, depth or segment
// count.
void MainWindowTest::scrollBars()
{
    QFETCH(int, max);
    QFETCH(int, value);
    auto* bar = m_window->findChild<HScrollBar*>(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(bar);
    QCOMPARE(bar->Min(), 1);
    QCOMPARE(bar->Max(), max);
    QCOMPARE(bar->Value(), value);
    QCOMPARE(bar->LargeChange(), 10);
    QCOMPARE(bar->singleStep(), 1);
    QCOMPARE(bar->orientation(), Qt::Horizontal);
}

// Walks the menu bar from left to right and compares every entry by position, so order,
// separators, captions and start state are all fixed here. A new menu entry needs its line in the
// lists below.
void MainWindowTest::menus()
{
    QList<QMenu*> menus;
    for (QAction* a : m_window->menuBar()->actions()) menus.append(a->menu());
    // Has to come before the at() calls, which need three entries to exist.
    QCOMPARE(menus.size(), 3);
    QCOMPARE(menus.at(0), m_window->findChild<QMenu*>("mnuFile"));
    QCOMPARE(menus.at(1), m_window->findChild<QMenu*>("mnuBuild"));
    QCOMPARE(menus.at(2), m_window->findChild<QMenu*>("mnuAbout"));
    QCOMPARE(menus.at(0)->title(), QStringLiteral("&File"));
    QCOMPARE(menus.at(1)->title(), QStringLiteral("&Build"));
    QCOMPARE(menus.at(2)->title(), QStringLiteral("&About"));
    // The menus themselves stay enabled even where every entry is disabled, as in the Build menu
    // at start.
    for (QMenu* menu : menus) QVERIFY(menu->menuAction()->isEnabled());

    struct Item {
        const char* name;  // empty for a separator
        const char* caption;
        bool enabled;
    };
    const QList<Item> file {
        {"mnuFileView", "View the &Coefficients", false},
        {"", "", true},
        {"mnuFileLinearDistanceTotal", "View Linear Distance of Parabola Segments", false},
        {"", "", true},
        {"mnuFileWebsites", "Parabola and Solar Project Websites", true},
        {"", "", true},
        {"mnuExit", "E&xit", true},
    };
    // Like the coefficients, the build pages need a run first.
    const QList<Item> build {
        {"mnuBuildProperties", "Dish &Properties...", false},
        {"mnuBuildRibs", "&Rib and Hoops...", false},
        {"mnuBuildRings", "R&ings...", false},
        {"mnuBuildPetal", "P&etal...", false},
        {"", "", true},
        {"mnuBuildTemplates", "&Templates...", false},
        {"mnuBuildPerformance", "Perfor&mance...", false},
    };
    const QList<Item> about {{"mnuAboutAbout", "&About this Program", true}};
    for (const auto& [menu, items] :
         {qMakePair(menus.at(0), file), qMakePair(menus.at(1), build), qMakePair(menus.at(2), about)}) {
        const QList<QAction*> actions = menu->actions();
        // Equal counts are needed before the loop, because items.at(i) is read with an index that
        // runs over the actions.
        QCOMPARE(actions.size(), items.size());
        for (int i = 0; i < actions.size(); ++i) {
            const Item& item = items.at(i);
            QAction* a = actions.at(i);
            // An empty name in the list stands for a separator, so a separator in the wrong
            // position fails here, before any caption is compared.
            QCOMPARE(a->isSeparator(), QByteArray(item.name).isEmpty());
            if (a->isSeparator()) continue;
            QCOMPARE(a->objectName(), QString::fromLatin1(item.name));
            QCOMPARE(a->text(), QString::fromLatin1(item.caption));
            QCOMPARE(a->isEnabled(), item.enabled);
            QVERIFY(a->isVisible());
            // The ampersand in a caption gives a menu mnemonic, which is not a shortcut; "E&xit"
            // therefore still has an empty shortcut.
            QVERIFY(a->shortcut().isEmpty());
            // The lookup by name has to give this very action, so a second one with the same name
            // found earlier in the tree would fail.
            QCOMPARE(m_window->findChild<QAction*>(item.name), a);
        }
    }
}

void MainWindowTest::stackingOrder()
{
    // Children are listed back to front.
    QStringList order;
    // The list of children may also hold objects that are not widgets, such as a layout; they have
    // no place in the stacking order and are left out.
    for (QObject* child : m_window->centralWidget()->children())
        if (child->isWidgetType()) order.append(child->objectName());
    QCOMPARE(order, (QStringList {"Text1", "Frame2", "Frame1", "Picture2", "Picture3", "Picture1"}));

    // Frame1 hides the top strip of Frame2.
    const QRect f1 = control("Frame1")->geometry();
    const QRect f2 = control("Frame2")->geometry();
    // Frame1 runs from -30 to -30 + 3525 = 3495 twips and Frame2 begins at 3180, which leaves 3495
    // - 3180 = 315 twips in common. Frame1 comes later in the order above, so it is the one in
    // front.
    QCOMPARE(f1.intersected(f2).height(), twipsToPixels(315));
}

// Checks the order twice: first the chain as set up, including disabled and hidden controls, then
// the stops that real Tab presses make.
void MainWindowTest::tabOrderAndStartFocus()
{
    m_window->activateWindow();
    // focusWidget() is null while no window of the program is active, so the wait has to come
    // before the focus checks.
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    QCOMPARE(QApplication::focusWidget(), control("txtDiameter"));

    // The designed chain, whatever is enabled.
    const QStringList expected {"btnDone", "txtDiameter", "txtDepth", "hscSegments", "btnCalculate",
                                "btnSave", "btnExit",     "Text1",    "hscDepth",    "hscDiameter"};
    QStringList chain;
    QWidget* w = control("btnDone");
    // The focus chain is a ring that also runs through labels, frames and other widgets. The loop
    // keeps only the expected names and ends when it is back at btnDone; the test comes after the
    // step because start and end are the same widget.
    do {
        if (expected.contains(w->objectName())) chain.append(w->objectName());
        w = w->nextInFocusChain();
    } while (w != control("btnDone"));
    QCOMPARE(chain, expected);
    QCOMPARE(control("Picture1")->focusPolicy(), Qt::NoFocus);
    QCOMPARE(control("Picture2")->focusPolicy(), Qt::NoFocus);

    // At start Tab skips the disabled bar and button and the hidden panel.
    const QStringList visits {"txtDepth", "btnCalculate", "btnExit", "txtDiameter"};
    // From txtDiameter, Tab reaches txtDepth, passes the disabled hscSegments to btnCalculate,
    // passes the disabled btnSave to btnExit, then passes the hidden Text1, both disabled bars and
    // the hidden btnDone, and is back at txtDiameter.
    for (const QString& next : visits) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(), next);
    }
}

// Covers the values the window holds right after loading, before any calculation. The start folder
// depends on the platform, hence the two branches.
void MainWindowTest::loadState()
{
#ifdef Q_OS_WIN
    QCOMPARE(m_window->LastFolder(), QStringLiteral("c:\\"));
#else
    QCOMPARE(m_window->LastFolder(), QDir::homePath());
#endif
    QCOMPARE(m_window->Calculating(), false);
    QCOMPARE(m_window->CalcDone(), false);
    QCOMPARE(m_window->calculation().Regression, nullptr);
    QVERIFY(m_desktop->messages.isEmpty());  // a clean start shows nothing
    QCOMPARE(m_window->aboutWindow(), nullptr);
}

void MainWindowTest::linksPanel()
{
    const auto& sites = WebSites();
    for (int i = 0; i < frmInput::kSiteCount; ++i) {
        Label* label = m_window->lblParabolaSites(i);
        // The accessor and the lookup by name have to lead to the same object, which ties index i
        // to the name lblParabolaSites_i.
        QCOMPARE(label, control(QStringLiteral("lblParabolaSites_%1").arg(i)));
        QCOMPARE(label->parentWidget(), m_window->Picture3());
        QCOMPARE(label->text(), QString::fromUtf8(sites.at(std::size_t(i)).title));
        // Width and height are passed as 0 because only the corner is compared; the label takes
        // its size from its caption.
        QCOMPARE(label->pos(),
                 twips(sites.at(std::size_t(i)).left, sites.at(std::size_t(i)).top, 0, 0).topLeft());
        QVERIFY(label->font().underline());
        QCOMPARE(label->cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(label->isEnabled());
    }
    QCOMPARE(m_window->lblParabolaSites(25)->text(), QStringLiteral("Lots More Solar Links"));
    QVERIFY(!m_window->Picture3()->isVisible());
}

void MainWindowTest::linksPanelShowHide()
{
    DrawingSurface* panel = m_window->Picture3();
    // The second round shows that hiding leaves the panel in a state from which it can be shown
    // again in the same place and in front.
    for (int round = 0; round < 2; ++round) {
        m_window->mnuFileWebsites()->trigger();
        QVERIFY(panel->isVisible());
        QCOMPARE(panel->pos(), QPoint(2, 4));
        QCOMPARE(m_window->centralWidget()->children().last(), panel);  // in front of everything
        // The lookup below asks for the topmost visible child at a point in client coordinates, so
        // the label's own point is mapped first. It would give another control if the panel were
        // shown behind Picture1 or Frame1.
        Label* over = m_window->lblParabolaSites(16);  // lies over Picture1 and Frame1's place
        QCOMPARE(m_window->centralWidget()->childAt(over->mapTo(m_window->centralWidget(), QPoint(2, 2))),
                 over);
        m_window->mnuFileWebsites()->trigger();  // again while shown: nothing changes
        QCOMPARE(panel->pos(), QPoint(2, 4));
        QTest::mouseClick(m_window->btnDone(), Qt::LeftButton);
        QVERIFY(!panel->isVisible());
        QCOMPARE(panel->pos(), QPoint(2, 4));  // hiding does not move it
    }
    QVERIFY(m_desktop->messages.isEmpty());
}

void MainWindowTest::linkClickOpensPage()
{
    m_window->mnuFileWebsites()->trigger();
    m_desktop->openSucceeds = false;  // a failed hand-off stays silent
    // The repeated 41 makes sure that a second click on the same link opens its page again, so
    // four clicks have to give four addresses, in click order.
    for (int index : {0, 25, 41, 41}) {
        Label* label = m_window->lblParabolaSites(index);
        QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(3, 3));
    }
    QCOMPARE(m_desktop->openedUrls.size(), 4);
    const auto& sites = WebSites();
    QCOMPARE(m_desktop->openedUrls.at(0), QString::fromUtf8(sites.at(0).address));
    QCOMPARE(m_desktop->openedUrls.at(1), QString::fromUtf8(sites.at(25).address));
    QCOMPARE(m_desktop->openedUrls.at(2), QString::fromUtf8(sites.at(41).address));
    QCOMPARE(m_desktop->openedUrls.at(3), m_desktop->openedUrls.at(2));
    // Following a link leaves the panel open; only btnDone is shown to close it.
    QVERIFY(m_window->Picture3()->isVisible());
    QVERIFY(m_desktop->messages.isEmpty());
}

// The error number travels as text, so a large negative value reaches the message unchanged. With
// an empty description the message still ends in " : ", including the trailing space.
void MainWindowTest::showError_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("expected");

    QTest::newRow("overflow") << "6"
                              << "Overflow"
                              << "There was an Error\r\n\r\nThe Error was: Error Number 6 : Overflow";
    QTest::newRow("negative number")
        << "-2147024809"
        << "Invalid argument"
        << "There was an Error\r\n\r\nThe Error was: Error Number -2147024809 : Invalid argument";
    QTest::newRow("empty description") << "380"
                                       << ""
                                       << "There was an Error\r\n\r\nThe Error was: Error Number 380 : ";
}

void MainWindowTest::showError()
{
    QFETCH(QString, number);
    QFETCH(QString, description);
    QFETCH(QString, expected);

    m_window->ShowError(QStringLiteral("btnCalculate_Click"), number, description);
    QCOMPARE(m_desktop->messages.size(), 1);
    QCOMPARE(m_desktop->messages.first().text, expected);
    QCOMPARE(m_desktop->messages.first().title, QStringLiteral("Error"));
    QCOMPARE(m_desktop->parents.first(), m_window);
    // The procedure name passed as the first argument must not reach the user.
    QVERIFY(!m_desktop->messages.first().text.contains(QStringLiteral("btnCalculate_Click")));
    // The text is also available from a free function without a window; both ways have to agree.
    QCOMPARE(ErrorMessageText(number, description), expected);
}

// Covers the three ways out. The close box is tried only with About loaded and a fit present, the
// case with the most to release.
void MainWindowTest::exit_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("withAbout");
    QTest::addColumn<bool>("withFit");

    QTest::newRow("button, nothing else loaded") << "button" << false << false;
    QTest::newRow("button, About loaded, after a fit") << "button" << true << true;
    QTest::newRow("menu, nothing else loaded") << "menu" << false << false;
    QTest::newRow("menu, About loaded, after a fit") << "menu" << true << true;
    QTest::newRow("close box, About loaded, after a fit") << "close" << true << true;
}

// Closing has to release the fit and the About window but leave the main window object itself
// alive: it is read after the close and deleted later by cleanup().
void MainWindowTest::exit()
{
    QFETCH(QString, how);
    QFETCH(bool, withAbout);
    QFETCH(bool, withFit);

    // Watches the fit without owning it, so expired() turns true only when the last shared owner
    // has let go. Without a fit it is empty and counts as expired, so the same check fits every
    // row.
    std::weak_ptr<RegressionObject> fit;
    if (withFit) {
        m_window->calculation().Regression = std::make_shared<RegressionObject>();
        fit = m_window->calculation().Regression;
    }
    // Becomes null by itself when the window it points to is destroyed; in rows without About it
    // is null from the start.
    QPointer<QWidget> about;
    if (withAbout) {
        // Loaded but hidden, as after its OK button.
        auto* window = new frmAbout(*m_desktop, m_window);
        m_window->setAboutWindow(window);
        about = window;
    }

    if (how == QLatin1String("button"))
        QTest::mouseClick(m_window->btnExit(), Qt::LeftButton);
    else if (how == QLatin1String("menu"))
        m_window->mnuExit()->trigger();
    else
        QVERIFY(m_window->close());
    // Objects released with deleteLater() are destroyed only when their deferred-delete event is
    // handled, which would normally wait for the event loop. Sending these events here lets the
    // checks below see the result.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QVERIFY(!m_window->isVisible());
    QCOMPARE(m_window->calculation().Regression, nullptr);
    QVERIFY(fit.expired());
    QVERIFY(about.isNull());
    QCOMPARE(m_window->aboutWindow(), nullptr);
    // No visible window is left, which ends the event loop of the program.
    for (QWidget* top : QApplication::topLevelWidgets())
        QVERIFY2(!top->isVisible(), qPrintable(top->objectName()));
    QVERIFY(m_desktop->messages.isEmpty());
}

QTEST_MAIN(MainWindowTest)
#include "main_window.moc"
