// The Build window through the main window, offscreen, with the recording desktop.

#include "SmallPages.h"
#include "ToolProcess.h"
#include "WindowDriver.h"

#include "app/build-window/BuildPreview.h"
#include "app/build-window/BuildTable.h"
#include "app/build-window/frmBuild.h"
#include "sheets/DrawingSet.h"
#include "sheets/RingPieces.h"
#include "tables/BuildSettings.h"
#include "tables/TableFormat.h"
#include "tables/TableModel.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <map>

using namespace orvanta;
using orvanta::test::WindowDriver;
using Page = frmBuild::Page;

namespace {

// A file that can't be opened reads as empty. Two missing files would therefore compare equal,
// which is why saveWritesWhatTheToolWrites first checks that the tool's file holds something.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Sets a control of the settings row as a user would leave it.
void setField(frmBuild& window, std::string_view key, const QVariant& value)
{
    // A failed check in here ends this helper and not the test that called it; Qt Test still
    // records the failure.
    QWidget* field = window.field(key);
    QVERIFY2(field, key.data());
    // The type of the control decides how the value is read: a list is set by the text it shows,
    // the spin boxes by number. A text the list doesn't have gives index -1 and leaves nothing
    // selected.
    if (auto* list = qobject_cast<QComboBox*>(field))
        list->setCurrentIndex(list->findText(value.toString()));
    else if (auto* whole = qobject_cast<QSpinBox*>(field))
        whole->setValue(value.toInt());
    else if (auto* number = qobject_cast<QDoubleSpinBox*>(field))
        number->setValue(value.toDouble());
    // Then looks, once the ring pieces left to the paper are chosen.
    QVERIFY(QTest::qWaitFor([&] { return !window.choosingPieces(); }, 60000));
}

// The options of a row of settings, as orvanta-build takes them and as the window is set.
using Options = std::map<std::string, QString>;

QStringList toolArguments(const Options& options)
{
    // An entry such as paper = a3 becomes the two arguments --paper and a3. The values go in
    // unchanged, with a decimal point, whatever locale the tool then runs under.
    QStringList args;
    for (const auto& [key, value] : options)
        args << QStringLiteral("--%1").arg(QString::fromStdString(key)) << value;
    return args;
}

// What each list shows for an option value of the tool.
QString listText(const std::string& key, const QString& value)
{
    if (key == "unit") {
        // The tool takes a short name such as mm while the list shows the unit's full name, so the
        // value is parsed and named again by the library. A value that doesn't parse gives an
        // empty text.
        const auto unit = tables::ParseUnit(value.toStdString());
        return unit ? QString::fromUtf8(tables::UnitName(*unit).data()) : QString();
    }
    // Papers differ from the list just in the first letter: a3 becomes A3. The value must not be
    // empty, as its first character is written to.
    QString paper = value;
    paper[0] = paper[0].toUpper();
    return paper;
}

void applyOptions(frmBuild& window, const Options& options)
{
    // The unit first: the ranges of the lengths follow it.
    if (const auto unit = options.find("unit"); unit != options.end())
        setField(window, "unit", listText("unit", unit->second));
    // The map runs in key order, in which hole, overlap and seam come before unit. Without the
    // separate step above, those lengths would be entered while the ranges of the old unit still
    // apply.
    for (const auto& [key, value] : options) {
        if (key == "unit") continue;
        // Numbers are passed as doubles for both kinds of spin box; setField turns 8.0 back into 8
        // where the control holds whole numbers.
        const QVariant v = key == "paper" ? QVariant(listText(key, value)) : QVariant(value.toDouble());
        setField(window, key, v);
    }
}

// Builds the expected settings without the window, so the tests compare two independent ways to
// the same result. Here segments is the full count S, twice what the main window's bar shows.
tables::BuildSettings librarySettings(double diameter, double depth, int segments, const Options& options)
{
    tables::BuildSettings s;
    s.diameter = diameter;
    s.depth = depth;
    s.segments = segments;
    // The keys must be known options, since the result of FindOption is dereferenced. A refused
    // value is just logged and leaves the comparison that follows to fail. The ring pieces are
    // chosen after this loop because the choice has to see the final paper and lengths.
    for (const auto& [key, value] : options)
        if (const auto refused = tables::SetOption(s, *tables::FindOption(key), value.toStdString()))
            qWarning("%s", refused->message.c_str());
    // The window leaves the ring pieces to the paper unless they are set.
    if (!options.count("pieces")) s = sheets::WithRingPiecesChosen(s);
    return s;
}

}  // namespace

// Most tests follow one path: openOn runs a dish in the main window and triggers a Build item, the
// test changes controls of the window that opens, and the result is compared with the library
// called directly or with the files of the orvanta-build tool. Dialogs and messages go to the
// recording desktop, which is scripted before a click and read after it.
class BuildWindowTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void itemsWaitForARun();
    void menuItemOpensItsPage_data();
    void menuItemOpensItsPage();
    void runsUpdateTheOpenWindow();
    void failedRunsLeaveIt_data();
    void failedRunsLeaveIt();
    void exitClosesIt();

    void valuesAreTheLibrarys_data();
    void valuesAreTheLibrarys();
    void rangesFollowTheDish();
    void copiesRowsForASpreadsheet();
    void previewReadsOutThePointer();
    void startsWithTheDefaults();
    void everyControlHasAnAccessKey();
    void decimalSeparatorIsTheUsers();

    void piecesAreLeftToThePaper();
    void anEditShowsBeforeThePiecesAreChosen();
    void saveWritesWhatTheToolWrites_data();
    void saveWritesWhatTheToolWrites();
    void cancelledSaveLeavesNoFile();
    void failingFolderKeepsTheOldFile();
    void tooManyPagesIsRefused();
    void printsTheTiles();

private:
    // The defaults give a dish 36 across and 9 deep, with 8 segments a side, so S is 16. The
    // numbers expected in many of the tests below come from this dish.
    frmBuild* openOn(Page page, const QString& diameter = QStringLiteral("36"),
                     const QString& depth = QStringLiteral("9"), int segments = 8);
    frmInput* w() const { return m_driver->window.get(); }
    test::FakeDesktop& desktop() const { return *m_driver->desktop; }
    QAction* item(Page page) const
    {
        // The page's number is used as the index, so this array has to stay in the order of the
        // Page values, with an entry for each page up to kPageCount.
        return std::array {w()->mnuBuildProperties(), w()->mnuBuildRibs(),      w()->mnuBuildRings(),
                           w()->mnuBuildPetal(),      w()->mnuBuildTemplates(), w()->mnuBuildPerformance()}
            [static_cast<std::size_t>(page)];
    }

    // Held by pointer so a test can replace it in the middle, which stands for a new start of the
    // program. The new driver is built before the old one is destroyed, and pointers to the old
    // windows are invalid afterwards.
    std::unique_ptr<WindowDriver> m_driver;
};

void BuildWindowTest::init()
{
    // Set before the windows are built, so they start with a decimal point.
    QLocale::setDefault(QLocale::c());
    m_driver = std::make_unique<WindowDriver>();
    QVERIFY(m_driver->show());
}

void BuildWindowTest::cleanup()
{
    m_driver.reset();
    // Some tests switch the default locale to German. It is put back here because cleanup runs
    // even when a test stops at a failed check.
    QLocale::setDefault(QLocale::c());
}

frmBuild* BuildWindowTest::openOn(Page page, const QString& diameter, const QString& depth, int segments)
{
    // Calculating comes before the trigger, as an item does nothing while it is disabled.
    m_driver->calculate(diameter, depth, segments);
    item(page)->trigger();
    frmBuild* build = w()->buildWindow();
    // A window that is missing and one that doesn't get exposed both come back as null, so one
    // QVERIFY in the caller covers the two cases.
    if (build && !QTest::qWaitForWindowExposed(build)) return nullptr;
    // The layout of the first show settles before the test measures the pages.
    QApplication::processEvents();
    return build;
}

void BuildWindowTest::itemsWaitForARun()
{
    // Covers every page's item, before the first run and again after it, so an item that is
    // enabled apart from the others is noticed.
    for (int p = 0; p < frmBuild::kPageCount; ++p) QVERIFY(!item(static_cast<Page>(p))->isEnabled());
    QVERIFY(!w()->buildWindow());
    // A refused input is no run.
    m_driver->calculate(QStringLiteral("36"), QStringLiteral("x"));
    QVERIFY(!item(Page::Properties)->isEnabled());
    m_driver->calculate(QStringLiteral("36"), QStringLiteral("9"));
    for (int p = 0; p < frmBuild::kPageCount; ++p) QVERIFY(item(static_cast<Page>(p))->isEnabled());
    // Still no window until an item asks for it.
    QVERIFY(!w()->buildWindow());
}

// The second column is the object name of the tab's widget. The test identifies the page by that
// name and not by the tab's position or title.
void BuildWindowTest::menuItemOpensItsPage_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("pageName");
    QTest::newRow("Dish Properties") << int(Page::Properties) << "pageProperties";
    QTest::newRow("Rib and Hoops") << int(Page::RibAndHoops) << "pageRibAndHoops";
    QTest::newRow("Rings") << int(Page::Rings) << "pageRings";
    QTest::newRow("Petal") << int(Page::Petal) << "pagePetal";
    QTest::newRow("Templates") << int(Page::Templates) << "pageTemplates";
}

void BuildWindowTest::menuItemOpensItsPage()
{
    QFETCH(int, page);
    QFETCH(QString, pageName);
    frmBuild* build = openOn(static_cast<Page>(page));
    QVERIFY(build);
    QCOMPARE(build->objectName(), QStringLiteral("frmBuild"));
    // The dish in the title is the one that was run, which openOn leaves at 36 x 9.
    QCOMPARE(build->windowTitle(), QStringLiteral("Orvanta Build — Diameter 36 Depth 9"));
    QCOMPARE(build->tabPages()->currentWidget()->objectName(), pageName);
    // A separate window that isn't modal, so the main window stays usable for new runs while it is
    // open.
    QVERIFY(build->isWindow());
    QVERIFY(!build->isModal());
    QVERIFY(w()->isVisible());

    // Another item brings the same window to its page; the main window keeps its size.
    const QSize mainSize = w()->size();
    // The second page must differ from the first, or the switch would prove nothing: the Templates
    // row goes to Properties, the other rows go to Templates.
    const Page other = page == int(Page::Templates) ? Page::Properties : Page::Templates;
    item(other)->trigger();
    // The same pointer, so the second item reused the window instead of opening another.
    QCOMPARE(w()->buildWindow(), build);
    QCOMPARE(build->currentPage(), other);
    QCOMPARE(w()->size(), mainSize);
}

void BuildWindowTest::runsUpdateTheOpenWindow()
{
    frmBuild* build = openOn(Page::RibAndHoops, QStringLiteral("10"), QStringLiteral("5"));
    QVERIFY(build);
    // Reads the radius at the rim from the last row of the ribs table. It takes the number behind
    // the cell and not the shown text, so rounding to three decimals plays no part. For a diameter
    // of 10 it is 5.
    const auto rimRadius = [build] {
        const tables::Table& ribs = qobject_cast<BuildTableModel*>(build->grdRibs()->model())->table();
        return *ribs.cell(ribs.rowCount() - 1, 3).number;
    };
    QCOMPARE(rimRadius(), 5.0);

    // One step of the diameter bar's right arrow: a run with 11.
    const QRect arrow = WindowDriver::barPart(w()->hscDiameter(), QStyle::SC_ScrollBarAddLine);
    QTest::mouseClick(w()->hscDiameter(), Qt::LeftButton, {}, arrow.center());
    // The window is updated by the run itself; no Build item is triggered again in this test.
    QCOMPARE(build->windowTitle(), QStringLiteral("Orvanta Build — Diameter 11 Depth 5"));
    QCOMPARE(build->settings().diameter, 11.0);
    // Half of the new diameter, 11 / 2.
    QCOMPARE(rimRadius(), 5.5);

    // The segment bar: 9 pieces a side.
    const QRect segmentArrow = WindowDriver::barPart(w()->hscSegments(), QStyle::SC_ScrollBarAddLine);
    QTest::mouseClick(w()->hscSegments(), Qt::LeftButton, {}, segmentArrow.center());
    // The bar counts one side: a step from 8 to 9 makes 18 segments in the settings and 9 rows in
    // the ribs table.
    QCOMPARE(build->settings().segments, 18);
    QCOMPARE(build->grdRibs()->model()->rowCount(), 9);

    // Enter in a box.
    WindowDriver::type(w()->txtDepth(), QStringLiteral("2"));
    // Return in the box starts the run, the third way after the two bars. The diameter stays at 11
    // from the earlier step.
    QTest::keyClick(w()->txtDepth(), Qt::Key_Return);
    QCOMPARE(build->settings().depth, 2.0);
    QCOMPARE(build->windowTitle(), QStringLiteral("Orvanta Build — Diameter 11 Depth 2"));
}

void BuildWindowTest::failedRunsLeaveIt_data()
{
    QTest::addColumn<QString>("diameter");
    QTest::addColumn<QString>("depth");
    QTest::addColumn<QString>("messageTitle");
    // The rows fail at different points, and the title of the message tells them apart: text that
    // is no number, a diameter that is too large, and a zero diameter that ends in the error path.
    QTest::newRow("not a number") << "36"
                                  << "deep"
                                  << "Missing Data";
    QTest::newRow("above the limit") << "40000"
                                     << "9"
                                     << "";
    QTest::newRow("error path") << "0"
                                << "9"
                                << "Error";
}

void BuildWindowTest::failedRunsLeaveIt()
{
    QFETCH(QString, diameter);
    QFETCH(QString, depth);
    QFETCH(QString, messageTitle);
    frmBuild* build = openOn(Page::Properties);
    QVERIFY(build);
    const QString title = build->windowTitle();
    // Drops what opening the window recorded, so the count below belongs to the failed run.
    desktop().clear();
    m_driver->calculate(diameter, depth);
    QCOMPARE(desktop().messages.size(), 1);
    QCOMPARE(desktop().messages.first().title, messageTitle);
    QCOMPARE(build->windowTitle(), title);
    // Neither value may change, even when just one of the two inputs was bad: the dish is taken
    // over as a whole or not at all.
    QCOMPARE(build->settings().diameter, 36.0);
    QCOMPARE(build->settings().depth, 9.0);
    QVERIFY(build->isVisible());
    // Opened again, it still shows the last dish that was computed.
    item(Page::Rings)->trigger();
    QCOMPARE(build->windowTitle(), title);
    // Eight rings, one for each segment of a side, so the tables still belong to the 36 x 9 dish.
    QCOMPARE(build->grdRings()->model()->rowCount(), 8);
    QVERIFY(build->lblStatus()->text().isEmpty());
}

void BuildWindowTest::exitClosesIt()
{
    // A QPointer turns null when the window is deleted, so the checks below can be made after it
    // is gone.
    QPointer<frmBuild> build = openOn(Page::Templates);
    QVERIFY(build);
    QTest::mouseClick(w()->btnExit(), Qt::LeftButton);
    // Straight after the click the window must at least be hidden. Its deletion may wait for the
    // event loop, which QTRY_VERIFY keeps running until the pointer is null.
    QVERIFY(!build || !build->isVisible());
    QTRY_VERIFY(!build);
}

void BuildWindowTest::valuesAreTheLibrarys_data()
{
    QTest::addColumn<QString>("diameter");
    QTest::addColumn<QString>("depth");
    QTest::addColumn<int>("segments");  // of the main window's bar: S / 2
    QTest::addColumn<Options>("options");
    // The rows cover an untouched window, a dish deeper than it is wide, metric lengths with a
    // hole and sheet thickness, feet (10 ft is 3.048 m), and the largest dish with 1000 segments
    // and 10000 stations.
    QTest::newRow("36 x 9, defaults") << "36"
                                      << "9" << 8 << Options {};
    QTest::newRow("deep 10 x 30") << "10"
                                  << "30" << 20 << Options {{"petals", "8"}, {"stations", "31"}};
    QTest::newRow("900 x 230 mm") << "900"
                                  << "230" << 12 << Options {{"unit", "mm"},        {"pieces", "4"},
                                                             {"ribs", "12"},        {"hole", "50"},
                                                             {"thickness", "1.5"},  {"irradiance", "850"},
                                                             {"reflectance", "0.9"}};
    QTest::newRow("3 m in feet") << "10"
                                 << "2" << 50
                                 << Options {
                                        {"unit", "ft"}, {"ribs", "24"}, {"petals", "36"}, {"seam", "0.05"}};
    QTest::newRow("largest") << "32766"
                             << "100" << 500 << Options {{"stations", "10000"}};
}

void BuildWindowTest::valuesAreTheLibrarys()
{
    QFETCH(QString, diameter);
    QFETCH(QString, depth);
    QFETCH(int, segments);
    QFETCH(Options, options);
    frmBuild* build = openOn(Page::Properties, diameter, depth, segments);
    QVERIFY(build);
    // The window gets the options through its controls, the expected settings get them through the
    // library's own parser.
    applyOptions(*build, options);
    const tables::BuildSettings expected =
        librarySettings(diameter.toDouble(), depth.toDouble(), 2 * segments, options);
    // An empty result means the settings are accepted. Without this check, a row with refused
    // settings would compare tables that have no meaning.
    QVERIFY(!tables::CheckSettings(expected));

    // Ties a view to the page it is on and to the library table it must show. Two views share the
    // Rib and Hoops page, so the page alone wouldn't identify the table.
    struct Shown {
        Page page;
        BuildTableView* view;
        tables::TableKind kind;
    };
    for (const Shown& s : {Shown {Page::Properties, build->grdProperties(), tables::TableKind::Properties},
                           Shown {Page::RibAndHoops, build->grdRibs(), tables::TableKind::Ribs},
                           Shown {Page::RibAndHoops, build->grdHoops(), tables::TableKind::Hoops},
                           Shown {Page::Rings, build->grdRings(), tables::TableKind::Rings},
                           Shown {Page::Petal, build->grdPetals(), tables::TableKind::Petals}}) {
        // Brings up the page before its view is read, as a user would.
        build->showPage(s.page);
        const tables::Table table = tables::MakeTable(s.kind, expected);
        const QAbstractItemModel* model = s.view->model();
        QCOMPARE(model->rowCount(), static_cast<int>(table.rowCount()));
        QCOMPARE(model->columnCount(), static_cast<int>(table.columns.size()));
        for (std::size_t r = 0; r < table.rowCount(); ++r) {
            for (std::size_t c = 0; c < table.columns.size(); ++c) {
                const tables::Cell& cell = table.cell(r, c);
                // Text cells are left out; the comparison is about numbers.
                if (cell.quantity == tables::Quantity::Text) continue;
                const QString shown = model->index(int(r), int(c)).data().toString();
                // A cell without a number shows "none", a count has no decimals, and other
                // quantities have three: 9 is shown as 9.000.
                const QString want = !cell.number ? QStringLiteral("none")
                                     : cell.quantity == tables::Quantity::Count
                                         ? QString::number(*cell.number)
                                         : QString::fromStdString(tables::ThreeDecimals(*cell.number, "."));
                // The message names table, row and column, since one row of test data can cover
                // thousands of cells.
                QVERIFY2(shown == want,
                         qPrintable(QStringLiteral("%1 row %2 column %3: %4, not %5")
                                        .arg(QString::fromUtf8(tables::TableKey(s.kind).data()))
                                        .arg(r)
                                        .arg(c)
                                        .arg(shown, want)));
            }
        }
    }
    // The previews hold the library's drawings.
    const std::pair<BuildPreview*, sheets::Drawing> previews[] = {
        {build->picRib(), sheets::MakeRibDrawing(expected, ".")},
        {build->picRings(), sheets::MakeRingsDrawing(expected, ".")},
        {build->picPetal(), sheets::MakePetalDrawing(expected, ".")},
    };
    // The drawings are compared by their title and outer bounds, not line by line.
    for (const auto& [preview, drawing] : previews) {
        QVERIFY(preview->drawing());
        const sheets::DrawingExtents shown = preview->drawing()->extents();
        const sheets::DrawingExtents want = drawing.extents();
        QCOMPARE(shown.minX, want.minX);
        QCOMPARE(shown.maxX, want.maxX);
        QCOMPARE(shown.minY, want.minY);
        QCOMPARE(shown.maxY, want.maxY);
        QCOMPARE(preview->drawing()->title, drawing.title);
    }
}

void BuildWindowTest::rangesFollowTheDish()
{
    frmBuild* build = openOn(Page::Petal, QStringLiteral("36"), QStringLiteral("9"));
    QVERIFY(build);
    auto* hole = qobject_cast<QDoubleSpinBox*>(build->field("hole"));
    QVERIFY(hole);
    // The rim of a dish 36 across lies at 18. The hole has to stay inside it, so the largest hole
    // is just below 18 and not 18 itself.
    QVERIFY(hole->maximum() < 18.0);
    QVERIFY(hole->maximum() > 17.99);
    hole->setValue(15);
    QCOMPARE(build->settings().hole, 15.0);
    // A smaller dish pulls the hole inside its rim, and the petal still computes.
    m_driver->calculate(QStringLiteral("20"), QStringLiteral("5"));
    // The new rim lies at 10, so the 15 entered before no longer fits and has to be reduced.
    QVERIFY(build->settings().hole < 10.0);
    QVERIFY(!tables::CheckSettings(build->settings()));
    // The control must show the reduced value too; otherwise the user would read 15 while the
    // tables use another hole.
    QCOMPARE(hole->value(), build->settings().hole);
    QVERIFY(build->lblStatus()->text().isEmpty());
    // The petal starts at the edge of the hole, so the first row of its table repeats that radius.
    QCOMPARE(build->grdPetals()->model()->index(0, 2).data().toString(),
             QString::fromStdString(tables::ThreeDecimals(build->settings().hole, ".")));

    // A seam of 50 mm is the most in every unit; in inches that is 1.968..., never more.
    auto* seam = qobject_cast<QDoubleSpinBox*>(build->field("seam"));
    // The spin box cuts 1000 down to its maximum. 50 mm is 1.9685 in, and rounding that up to
    // 1.969 would give 50.01 mm, which the library's check would refuse; the maximum must be
    // rounded down.
    seam->setValue(1000);
    QVERIFY(!tables::CheckSettings(build->settings()));
    setField(*build, "unit", QStringLiteral("millimetres"));
    // In millimetres the limit needs no rounding and can be reached exactly.
    QCOMPARE(seam->maximum(), 50.0);
    QVERIFY(seam->suffix().endsWith(QLatin1String("mm")));
    QVERIFY(!tables::CheckSettings(build->settings()));
}

void BuildWindowTest::copiesRowsForASpreadsheet()
{
    frmBuild* build = openOn(Page::RibAndHoops);
    QVERIFY(build);
    BuildTableView* view = build->grdRibs();
    view->setFocus();
    // Row 5 is selected before row 2, so a copy that followed the order of selection would put the
    // rows the wrong way round.
    view->selectRow(5);
    view->selectionModel()->select(view->model()->index(2, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Emptied first, so text left from before can't pass for the copy.
    QApplication::clipboard()->clear();
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    const QStringList lines = QApplication::clipboard()->text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // One line of headings and the two selected rows.
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0].split(QLatin1Char('\t')).first(), QStringLiteral("Piece"));
    QCOMPARE(lines[0].split(QLatin1Char('\t')).size(), view->model()->columnCount());
    // Rows in table order, each number as the table shows it: three decimals, not the
    // seventeen digits behind them.
    const tables::Table ribs = tables::MakeTable(tables::TableKind::Ribs, build->settings());
    for (int i = 1; i <= 2; ++i) {
        const QStringList fields = lines[i].split(QLatin1Char('\t'));
        // The first copied line is table row 2 and the second is row 5.
        const std::size_t row = i == 1 ? 2 : 5;
        QCOMPARE(fields.size(), int(ribs.columns.size()));
        for (std::size_t c = 0; c < ribs.columns.size(); ++c) {
            QCOMPARE(fields[int(c)], view->model()->index(int(row), int(c)).data().toString());
            // Counts have no point and pass as they are. For "12.345" the point is at 2 and the
            // length is 6, which leaves 6 - 2 - 1 = 3 digits.
            const qsizetype point = fields[int(c)].indexOf(QLatin1Char('.'));
            QVERIFY2(point < 0 || fields[int(c)].size() - point - 1 == 3, qPrintable(fields[int(c)]));
            // Rounding to three decimals moves a number by at most half of the last digit, 0.0005.
            QVERIFY(std::abs(fields[int(c)].toDouble() - *ribs.cell(row, c).number) <= 0.0005);
        }
    }
}

void BuildWindowTest::previewReadsOutThePointer()
{
    frmBuild* build = openOn(Page::RibAndHoops);
    QVERIFY(build);
    BuildPreview* preview = build->picRib();
    auto* readout = build->findChild<QLabel*>(QStringLiteral("lblRibPointer"));
    QVERIFY(readout);
    // The rim joint (18, 9) lies where the fitted drawing puts it.
    const sheets::DrawingExtents e = preview->drawing()->extents();
    // The drawing must reach from the axis to the rim at half of 36, or the search below would
    // have nothing to find.
    QVERIFY(e.maxX >= 18 && e.minX <= 0);
    QPoint rim;
    // Asks the preview pixel by pixel which drawing point it shows, instead of repeating its
    // scaling here. The first pixel within 0.1 of the joint is taken; pixels with no drawing point
    // are passed over.
    for (int x = 0; x < preview->width() && rim.isNull(); ++x)
        for (int y = 0; y < preview->height(); ++y)
            if (const auto p = preview->drawingPoint(QPointF(x, y));
                p && std::abs(p->x - 18) < 0.1 && std::abs(p->y - 9) < 0.1) {
                rim = QPoint(x, y);
                break;
            }
    QVERIFY(!rim.isNull());
    // To the Build window itself: where it overlaps the main window, the offscreen
    // platform would hand a pointer set by position to the window created first.
    QTest::mouseMove(build->windowHandle(), preview->mapTo(build, rim));
    // The move is handled in the event loop, hence the wait. The pixel found may lie slightly to
    // the left of the joint, so a reading just under 18 is accepted as well.
    QTRY_VERIFY(readout->text().startsWith(QLatin1String("x 18.0"))
                || readout->text().startsWith(QLatin1String("x 17.9")));
    QVERIFY(readout->text().contains(QLatin1String(" in, y ")));
    QVERIFY(readout->text().endsWith(QLatin1String(" in")));
    // Outside the drawing the readout goes.
    QTest::mouseMove(build->windowHandle(), preview->mapTo(build, QPoint(1, 1)));
    // The point (1, 1) is in the margin around the fitted drawing, where there is no position to
    // show.
    QTRY_VERIFY(readout->text().isEmpty());
}

void BuildWindowTest::startsWithTheDefaults()
{
    frmBuild* build = openOn(Page::Properties);
    QVERIFY(build);
    // Two controls are moved away from their defaults, so anything carried over to the next start
    // would show up below.
    setField(*build, "ribs", 12);
    setField(*build, "unit", QStringLiteral("metres"));
    QCOMPARE(build->settings().ribs, 12);
    // A new program run: nothing of the last one is kept.
    m_driver = std::make_unique<WindowDriver>();
    QVERIFY(m_driver->show());
    // The earlier pointer belonged to the driver just replaced, so the window has to be fetched
    // again.
    build = openOn(Page::Properties);
    QVERIFY(build);
    // Goes through the library's list of options and not a list kept here, so a new option is
    // checked too: it has a control exactly when buildWindowField says so.
    for (const tables::OptionInfo& o : tables::BuildOptions()) {
        QWidget* field = build->field(o.key);
        if (!o.buildWindowField) {
            QVERIFY2(!field, o.key.data());
            continue;
        }
        QVERIFY2(field, o.key.data());
        if (auto* list = qobject_cast<QComboBox*>(field)) {
            QCOMPARE(list->currentText(), o.kind == tables::OptionKind::Unit ? QStringLiteral("inches")
                                                                             : QStringLiteral("Letter"));
        } else if (auto* whole = qobject_cast<QSpinBox*>(field)) {
            // The ring pieces are left to the paper, as the tool's --pieces auto.
            if (o.key == "pieces")
                QCOMPARE(whole->text(), QStringLiteral("auto"));
            else
                QCOMPARE(whole->value(), int(o.defaultValue));
        } else {
            auto* number = qobject_cast<QDoubleSpinBox*>(field);
            QVERIFY(number);
            // The default overlap is 10 mm, shown in inches as 10 / 25.4 = 0.394. The tolerance
            // allows for the decimals the box rounds to.
            const double want = o.key == "overlap" ? 10 / 25.4 : o.defaultValue;
            QVERIFY2(std::abs(number->value() - want) < 0.001, o.key.data());
        }
    }
    // The controls show Letter and 0.394, but the settings keep both values unset: showing a
    // default must not turn it into a choice of the user.
    QVERIFY(!build->settings().paper);
    QVERIFY(!build->settings().overlap);
}

void BuildWindowTest::everyControlHasAnAccessKey()
{
    frmBuild* build = openOn(Page::Properties);
    QVERIFY(build);
    // The access keys of everything the user can see at once on each page: the menu bar's,
    // the labels' with their boxes, the buttons' (a check box is reached by its label).
    for (int p = 0; p < build->tabPages()->count(); ++p) {  // every tab, not only the menu's pages
        build->tabPages()->setCurrentIndex(p);
        QApplication::processEvents();
        // Started afresh for each tab, since two fields that can't be seen together may share a
        // letter.
        QMap<QChar, QString> keys;
        // Takes the letter after the first ampersand, in lower case, and fails if it is absent or
        // already used: "&Save" and "&seam" would clash on s. A failed check leaves just this
        // lambda, and the walk goes on.
        const auto take = [&keys](const QString& text, const QString& owner) {
            const qsizetype amp = text.indexOf(QLatin1Char('&'));
            QVERIFY2(amp >= 0 && amp + 1 < text.size(),
                     qPrintable(owner + QStringLiteral(" has no access key")));
            const QChar key = text.at(amp + 1).toLower();
            QVERIFY2(!keys.contains(key),
                     qPrintable(QStringLiteral("%1 and %2 share %3").arg(keys.value(key), owner, key)));
            keys.insert(key, owner);
        };
        // Alt and a menu's letter opens it wherever the focus is: no field may share it.
        for (QAction* title : build->menuBar()->actions())
            take(title->text(), QStringLiteral("menu ") + title->text());
        // The tabs take no letter from the fields: the page keys turn them.
        for (int t = 0; t < build->tabPages()->count(); ++t)
            QVERIFY2(!build->tabPages()->tabText(t).contains(QLatin1Char('&')),
                     qPrintable(build->tabPages()->tabText(t)));
        // Remembers which widgets a visible label leads to, so the walk below can tell whether a
        // field without its own text can be reached by a key.
        QMap<QWidget*, QString> buddies;
        for (QLabel* label : build->findChildren<QLabel*>())
            if (label->isVisible() && label->buddy()) {
                take(label->text(), label->objectName());
                buddies.insert(label->buddy(), label->text());
            }
        // Every control that takes the focus by Tab is reached by its own key.
        QWidget* start = build->tabPages()->tabBar();
        start->setFocus();
        // This local name hides the member function w() for the rest of the loop body.
        QWidget* w = start;
        int steps = 0;
        do {
            w = w->nextInFocusChain();
            // Skips what Tab wouldn't stop at: hidden or disabled widgets, those without Tab
            // focus, and those that hand the focus on to another widget. In a do loop, continue
            // still evaluates the condition, so skipped widgets count as steps as well.
            if (!w->isVisible() || !w->isEnabled() || (w->focusPolicy() & Qt::TabFocus) != Qt::TabFocus
                || w->focusProxy())
                continue;
            if (w == build->tabPages()->tabBar() || w->window() != build)
                continue;  // the tabs' keys are taken above
            // A button with text carries its own letter and needs no label.
            if (auto* button = qobject_cast<QAbstractButton*>(w); button && !button->text().isEmpty()) {
                take(button->text(), button->objectName());
                continue;
            }
            // The parent is accepted too, for a control whose inner widget takes the focus while
            // the label points to the control as a whole.
            QVERIFY2(buddies.contains(w) || buddies.contains(w->parentWidget()),
                     qPrintable(w->objectName() + QStringLiteral(" has no label with an access key")));
        } while (w != start && ++steps < 1000);
        // The limit ends the walk if the chain doesn't lead back to the tab bar, and this check
        // then reports it.
        QVERIFY(steps < 1000);
    }
}

void BuildWindowTest::decimalSeparatorIsTheUsers()
{
    // The locale has to change before the new windows are built; the ones made in init() started
    // with the decimal point.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    m_driver = std::make_unique<WindowDriver>();
    QVERIFY(m_driver->show());
    frmBuild* build = openOn(Page::Properties);
    QVERIFY(build);
    // The focal length of the dish, 36 x 36 / (16 x 9) = 9, written with a comma.
    QCOMPARE(build->grdProperties()->model()->index(0, 1).data().toString(), QStringLiteral("9,000"));
    auto* reflectance = qobject_cast<QDoubleSpinBox*>(build->field("reflectance"));
    QCOMPARE(reflectance->text(), QStringLiteral("0,850"));
    // Typed with the comma, read as the number it is.
    reflectance->setFocus();
    reflectance->selectAll();
    // Typed key by key, so the box has to accept the comma while the number is still unfinished.
    QTest::keyClicks(reflectance, QStringLiteral("0,5"));
    QCOMPARE(build->settings().reflectance, 0.5);
    const tables::Table properties = tables::MakeTable(tables::TableKind::Properties, build->settings());
    // The expected text is worked out from the settings after the edit, so the table must have
    // been filled again with the typed value.
    QCOMPARE(build->grdProperties()->model()->index(8, 1).data().toString(),
             QString::fromStdString(tables::ThreeDecimals(*properties.cell(8, 1).number, ",")));
}

void BuildWindowTest::piecesAreLeftToThePaper()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    frmBuild* build = openOn(Page::Rings);
    QVERIFY(build);
    auto* pieces = qobject_cast<QSpinBox*>(build->field("pieces"));
    QVERIFY(pieces);
    QCOMPARE(pieces->text(), QStringLiteral("auto"));
    QAction* save = build->findChild<QAction*>(QStringLiteral("actSave"));
    QVERIFY(save);
    // Saves the open page, the rings, to the given name and returns the bytes. The dates in a PDF
    // differ from one run to the next, so they are taken out before anything is compared.
    const auto saveRings = [&](const QString& name) {
        desktop().clear();
        desktop().saveAnswers = {dir.filePath(name)};
        save->trigger();
        return test::WithoutPdfDates(readAll(dir.filePath(name)));
    };
    // The same drawing from the tool, with 16 segments to match the window's 8 a side. A failed
    // run gives an empty result, which the callers would see as a difference from a real PDF.
    const auto toolRings = [&](const QString& piecesValue) {
        const QString path = dir.filePath(QStringLiteral("tool-%1.pdf").arg(piecesValue));
        const test::ToolResult run = test::runTool(
            QStringLiteral(ORVANTA_BUILD_PATH),
            {QStringLiteral("--pieces"), piecesValue, QStringLiteral("--segments"), QStringLiteral("16"),
             QStringLiteral("--format"), QStringLiteral("pdf"), QStringLiteral("--output"), path,
             QStringLiteral("rings"), QStringLiteral("36"), QStringLiteral("9")},
            QStringLiteral("C.UTF-8"), QString());
        return run.exitCode == 0 ? test::WithoutPdfDates(readAll(path)) : QByteArray();
    };
    const QByteArray autoRings = saveRings(QStringLiteral("auto.pdf"));
    // Shows that the window's file is a PDF, so the comparison below can't succeed with two empty
    // results.
    QVERIFY(autoRings.startsWith("%PDF"));
    QCOMPARE(autoRings, toolRings(QStringLiteral("auto")));
    // One piece a ring is a different drawing on letter paper: the default is not 1.
    const QByteArray one = toolRings(QStringLiteral("1"));
    QVERIFY(!one.isEmpty());
    QVERIFY(autoRings != one);
    // A number in the box replaces the automatic choice, and the window must then write the same
    // bytes as the tool with --pieces 1.
    pieces->setValue(1);
    QCOMPARE(saveRings(QStringLiteral("one.pdf")), one);

    // Back to auto, and on other paper the count is chosen for that paper.
    pieces->setValue(0);
    // Zero is the value of the box that stands for auto.
    QCOMPARE(pieces->text(), QStringLiteral("auto"));
    QCOMPARE(saveRings(QStringLiteral("auto-again.pdf")), autoRings);
    // setField waits until the pieces are chosen, so the settings read below already hold the
    // count for Tabloid.
    setField(*build, "paper", QStringLiteral("Tabloid"));
    const test::ToolResult json =
        test::runTool(QStringLiteral(ORVANTA_BUILD_PATH),
                      {QStringLiteral("--pieces"), QStringLiteral("auto"), QStringLiteral("--paper"),
                       QStringLiteral("tabloid"), QStringLiteral("--format"), QStringLiteral("json"),
                       QStringLiteral("rings"), QStringLiteral("36"), QStringLiteral("9")},
                      QStringLiteral("C.UTF-8"), QString());
    QVERIFY2(json.exitCode == 0, json.err.constData());
    // The comma belongs to the searched text: without it, a count of 1 would also be found in
    // "pieces":12.
    const QByteArray key = "\"pieces\":" + QByteArray::number(build->settings().pieces) + ",";
    QVERIFY2(json.out.contains(key), json.out.left(400).constData());
}

// Choosing the pieces lays the rings out many times: an edit shows at once with each ring in
// its own count, the choice follows, and only the last edit's choice is kept. A save made
// before it came waits for it.
void BuildWindowTest::anEditShowsBeforeThePiecesAreChosen()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    frmBuild* build = openOn(Page::Rings);
    QVERIFY(build);
    // openOn must leave no choice pending, or its signal would be counted among those of the edits
    // below.
    QVERIFY(!build->choosingPieces());
    auto* hole = qobject_cast<QDoubleSpinBox*>(build->field("hole"));
    QVERIFY(hole);
    QSignalSpy chosen(build, &frmBuild::piecesChosen);
    hole->setValue(1);
    // The second edit follows without a turn of the event loop, so it overtakes the choice begun
    // for the first.
    hole->setValue(2);
    QVERIFY(build->choosingPieces());
    tables::BuildSettings expected = librarySettings(36, 9, 16, Options {{"hole", "2"}});
    // What the window should show in the meantime. The line above gives the final state, since
    // librarySettings chooses the pieces when none are set.
    const tables::BuildSettings own = sheets::WithEachRingsOwnPieces(expected);
    QCOMPARE(build->settings().hole, 2.0);
    QCOMPARE(build->settings().pieces, own.pieces);
    QCOMPARE(build->settings().ringPieces, own.ringPieces);
    // Runs the event loop until the choice arrives. The count of one below shows that the
    // overtaken edit didn't report a choice of its own.
    QVERIFY(chosen.wait(60000));
    QCOMPARE(chosen.size(), 1);
    QVERIFY(!build->choosingPieces());
    QCOMPARE(build->settings().pieces, expected.pieces);
    QCOMPARE(build->settings().ringPieces, expected.ringPieces);
    // The two states have to differ for this dish, or the checks before and after the wait
    // couldn't tell them apart.
    QVERIFY(expected.ringPieces != own.ringPieces || expected.pieces != own.pieces);
    const tables::Table rings = tables::MakeTable(tables::TableKind::Rings, expected);
    QCOMPARE(build->grdRings()->model()->columnCount(), static_cast<int>(rings.columns.size()));

    // Saved straight after an edit: the tool's own choice for those settings.
    hole->setValue(0);
    // Makes sure the save below really starts while the choice is still open.
    QVERIFY(build->choosingPieces());
    const QString path = dir.filePath(QStringLiteral("rings.pdf"));
    desktop().clear();
    desktop().saveAnswers = {path};
    build->findChild<QAction*>(QStringLiteral("actSave"))->trigger();
    // No event loop is run by the test between the edit and this line, so the save itself has
    // brought the choice to its end.
    QVERIFY(!build->choosingPieces());
    const QString toolPath = dir.filePath(QStringLiteral("tool.pdf"));
    // The tool gets no hole, as the window's is back at 0, and chooses the pieces itself.
    const test::ToolResult run = test::runTool(
        QStringLiteral(ORVANTA_BUILD_PATH),
        {QStringLiteral("--pieces"), QStringLiteral("auto"), QStringLiteral("--segments"),
         QStringLiteral("16"), QStringLiteral("--format"), QStringLiteral("pdf"), QStringLiteral("--output"),
         toolPath, QStringLiteral("rings"), QStringLiteral("36"), QStringLiteral("9")},
        QStringLiteral("C.UTF-8"), QString());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(test::WithoutPdfDates(readAll(path)), test::WithoutPdfDates(readAll(toolPath)));
}

void BuildWindowTest::saveWritesWhatTheToolWrites_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<Options>("options");
    QTest::addColumn<bool>("comma");  // the user's decimal separator is a comma
    const Options rings {{"pieces", "6"}, {"seam", "0.25"}, {"thickness", "0.5"}};
    const Options metric {
        {"unit", "mm"}, {"paper", "a3"}, {"overlap", "15"}, {"petals", "16"}, {"pieces", "8"}};
    // Three sets of options in four formats make twelve rows. The comma rows repeat the inch
    // options, so the separator is the one thing that changes.
    for (const auto& [name, options, comma] :
         {std::tuple {"in", rings, false}, std::tuple {"mm", metric, false},
          std::tuple {"in, comma", rings, true}}) {
        QTest::addRow("pdf %s", name) << "btnSavePdf"
                                      << "pdf" << options << comma;
        QTest::addRow("svg %s", name) << "btnSaveSvg"
                                      << "svg" << options << comma;
        QTest::addRow("dxf %s", name) << "btnSaveDxf"
                                      << "dxf" << options << comma;
        QTest::addRow("csv %s", name) << "btnSaveCsv"
                                      << "csv" << options << comma;
    }
}

void BuildWindowTest::saveWritesWhatTheToolWrites()
{
    QFETCH(QString, button);
    QFETCH(QString, extension);
    QFETCH(Options, options);
    QFETCH(bool, comma);
    // The tool takes its separator from the locale it is started under, the window from Qt's
    // default locale. Both are set to match, or the labels would differ.
    const QString locale = comma ? test::commaLocale() : QStringLiteral("C.UTF-8");
    if (locale.isEmpty()) QSKIP("no locale with a decimal comma is installed");
    if (comma) {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // Built again so the windows start under the German locale.
        m_driver = std::make_unique<WindowDriver>();
        QVERIFY(m_driver->show());
    }
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString mine = dir.filePath(QStringLiteral("window.") + extension);
    const QString tools = dir.filePath(QStringLiteral("tool.") + extension);

    frmBuild* build = openOn(Page::Templates);
    QVERIFY(build);
    applyOptions(*build, options);
    desktop().saveAnswers = {mine};
    // Clears the records after the answer was queued, so the test relies on clear() leaving the
    // queued answers alone.
    desktop().clear();
    QTest::mouseClick(build->findChild<QPushButton*>(button), Qt::LeftButton);
    QCOMPARE(desktop().saves.size(), 1);
    // Compared from the last slash on, because the folder that is proposed depends on the machine.
    QVERIFY(desktop().saves[0].proposedPath.endsWith(QStringLiteral("/Parabola Diameter 36 Depth 9 template.")
                                                     + extension));
    QVERIFY(desktop().saves[0].filter.contains(QStringLiteral("*.") + extension));
    QVERIFY2(desktop().messages.isEmpty(),
             desktop().messages.isEmpty() ? "" : qPrintable(desktop().messages[0].text));

    QStringList args = toolArguments(options);
    args << QStringLiteral("--segments") << QStringLiteral("16") << QStringLiteral("--format") << extension;
    // The CSV is taken from the tool's standard output, which runTool writes to the same path; the
    // other formats are written by the tool itself.
    if (extension != QLatin1String("csv")) args << QStringLiteral("--output") << tools;
    args << QStringLiteral("template") << QStringLiteral("36") << QStringLiteral("9");
    const test::ToolResult run = test::runTool(QStringLiteral(ORVANTA_BUILD_PATH), args, locale,
                                               extension == QLatin1String("csv") ? tools : QString());
    QVERIFY2(run.exitCode == 0, run.err.constData());
    const QByteArray fromTool = readAll(tools);
    // An empty file on both sides would otherwise count as a match.
    QVERIFY(!fromTool.isEmpty());
    QCOMPARE(test::WithoutPdfDates(readAll(mine)), test::WithoutPdfDates(fromTool));
    // The labels carry the user's separator: "f 9,000 in" (a PDF's text is compressed).
    if (extension == QLatin1String("svg") || extension == QLatin1String("dxf"))
        QCOMPARE(readAll(mine).contains("9,000"), comma);
}

void BuildWindowTest::cancelledSaveLeavesNoFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("template.pdf"));
    frmBuild* build = openOn(Page::Templates);
    QVERIFY(build);
    // Work of many pages: one piece a ring.
    setField(*build, "pieces", 1);
    // Confirms that the job is spread over several pages before its cancelling is tested.
    QVERIFY(build->lblPages()->text().contains(QLatin1String(" pages of Letter")));
    desktop().saveAnswers = {path};
    desktop().cancelProgressAt = 3;
    QTest::mouseClick(build->btnSavePdf(), Qt::LeftButton);
    QCOMPARE(desktop().progressRuns.size(), 1);
    // The progress dialog is meant for jobs above kProgressPages, so this job has to be larger for
    // the cancel to be reachable.
    QVERIFY(desktop().progressRuns[0].total > frmBuild::kProgressPages);
    // Cancelled at step 3, the work must not report a fourth.
    QCOMPARE(desktop().progressRuns[0].steps, (QList<int> {1, 2, 3}));
    QVERIFY(!desktop().progressRuns[0].open);
    QVERIFY(desktop().messages.isEmpty());
    // A cancelled save leaves neither the PDF nor a part of it in the folder.
    QVERIFY(QDir(dir.path()).isEmpty());

    // Work of few pages shows no progress dialog.
    desktop().clear();
    setField(*build, "pieces", 8);
    // Eight pieces a ring on the largest paper bring the page count down, so the same button now
    // saves without a dialog.
    setField(*build, "paper", QStringLiteral("A0"));
    desktop().saveAnswers = {path};
    QTest::mouseClick(build->btnSavePdf(), Qt::LeftButton);
    QVERIFY(desktop().progressRuns.isEmpty());
    QVERIFY(QFile::exists(path));
}

void BuildWindowTest::failingFolderKeepsTheOldFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString old = dir.filePath(QStringLiteral("old.svg"));
    {
        // The inner block closes the file, so its text is on disk before the window tries to
        // replace it.
        QFile f(old);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("the old drawing");
    }
    frmBuild* build = openOn(Page::Templates);
    QVERIFY(build);

    // A folder that does not exist.
    desktop().saveAnswers = {dir.filePath(QStringLiteral("gone/t.svg"))};
    QTest::mouseClick(build->btnSaveSvg(), Qt::LeftButton);
    QCOMPARE(desktop().messages.size(), 1);
    // The message must give the system's own reason and, in the next check, the path, so the user
    // can see what went wrong and where.
    QVERIFY2(desktop().messages[0].text.contains(QString::fromLocal8Bit(strerror(ENOENT))),
             qPrintable(desktop().messages[0].text));
    QVERIFY(desktop().messages[0].text.contains(QLatin1String("gone/t.svg")));

    // A folder and a file nobody may change, not even root: the old file stays whole.
    desktop().clear();
    // The immutable flag also stops root, which plain permissions wouldn't do when the tests run
    // as root. Setting it needs rights and a file system that supports it, so the rest is skipped
    // where the command fails.
    if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), old, dir.path()}) != 0)
        QSKIP("chattr +i is not available here");
    desktop().saveAnswers = {old};
    QTest::mouseClick(build->btnSaveSvg(), Qt::LeftButton);
    // Taken off before the checks: a failing check returns at once, and the temporary folder could
    // then not be removed.
    QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), old, dir.path()});
    QCOMPARE(desktop().messages.size(), 1);
    QVERIFY2(desktop().messages[0].text.contains(QString::fromLocal8Bit(strerror(EPERM))),
             qPrintable(desktop().messages[0].text));
    QCOMPARE(readAll(old), QByteArray("the old drawing"));
    // Hidden entries are listed as well, so a temporary file left beside the old one would be
    // found.
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
             QStringList {QStringLiteral("old.svg")});
}

void BuildWindowTest::tooManyPagesIsRefused()
{
    frmBuild* build = openOn(Page::Templates, QStringLiteral("32766"), QStringLiteral("100"), 500);
    QVERIFY(build);
    setField(*build, "paper", QStringLiteral("A4"));
    // Too many pages is told in the page label and by the disabled buttons, not as an error in the
    // status line.
    QVERIFY2(build->lblStatus()->text().isEmpty(), qPrintable(build->lblStatus()->text()));
    // No paper would do: said once, without advising larger paper.
    QCOMPARE(build->lblPages()->text(),
             QStringLiteral("The dish is too large to print at true size even on A0: save SVG or DXF."));
    QVERIFY(!build->btnSavePdf()->isEnabled());
    QVERIFY(!build->btnPrint()->isEnabled());
    // The single-sheet files have no pages to count.
    QVERIFY(build->btnSaveSvg()->isEnabled());
    // The map shows the drawings without their billions of tiles (painting those would
    // outlast the test's time limit).
    const QImage map = build->picAssembly()->grab().toImage();
    int inked = 0;
    // Looks at every second pixel in both directions, a quarter of the image, and counts the dark
    // ones. More than 100 of them means the map was drawn and not left blank.
    for (int y = 0; y < map.height(); y += 2)
        for (int x = 0; x < map.width(); x += 2) inked += qGray(map.pixel(x, y)) < 128;
    QVERIFY(inked > 100);

    // Where the largest paper would hold it, larger paper is advised, the count grouped.
    m_driver->calculate(QStringLiteral("400"), QStringLiteral("100"), 8);
    setField(*build, "pieces", 1);
    // The page count expected in the label is worked out by the library from the window's own
    // settings.
    const sheets::PagedDocument onA4 =
        sheets::MakeDocument(sheets::DrawingKind::Template, build->settings(), ".");
    // Grouping shows from four digits on, so a smaller count would test nothing in the German part
    // below.
    QVERIFY(onA4.pageCount > 1000);
    const QString text = build->lblPages()->text();
    // Qt's C locale writes numbers without group separators, which is why the grouping is checked
    // again under a German locale.
    QVERIFY2(text.contains(QLocale().toString(static_cast<qlonglong>(onA4.pageCount))
                           + QLatin1String(" pages of A4 paper")),
             qPrintable(text));
    QVERIFY(text.contains(QLatin1String("choose larger paper")));
    // Where the locale groups digits, the count is grouped.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    m_driver = std::make_unique<WindowDriver>();
    QVERIFY(m_driver->show());
    build = openOn(Page::Templates, QStringLiteral("400"), QStringLiteral("100"));
    QVERIFY(build);
    setField(*build, "pieces", 1);
    setField(*build, "paper", QStringLiteral("A4"));
    // Builds the German form by hand: 2045 pages give 2 and 45, and the padding to three digits
    // makes it 2.045. This holds for counts below a million.
    QVERIFY2(build->lblPages()->text().contains(QStringLiteral("%1.%2 pages")
                                                    .arg(onA4.pageCount / 1000)
                                                    .arg(onA4.pageCount % 1000, 3, 10, QLatin1Char('0'))),
             qPrintable(build->lblPages()->text()));
}

void BuildWindowTest::printsTheTiles()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString printed = dir.filePath(QStringLiteral("printed.pdf"));
    frmBuild* build = openOn(Page::Templates);
    QVERIFY(build);
    setField(*build, "pieces", 8);
    setField(*build, "paper", QStringLiteral("A3"));
    desktop().printAccepts = true;
    desktop().printToFile = printed;
    QTest::mouseClick(build->btnPrint(), Qt::LeftButton);
    QCOMPARE(desktop().printDialogs, 1);
    const sheets::PagedDocument document =
        sheets::MakeDocument(sheets::DrawingKind::Template, build->settings(), ".");
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {printed});
    QVERIFY(info.waitForFinished());
    const QString text = QString::fromUtf8(info.readAllStandardOutput());
    // The line end is part of the pattern, so 12 pages can't be found in 120.
    QVERIFY2(text.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(document.pageCount))),
             qPrintable(text));
    // A3, as the PDF has it: 842 x 1191 points.
    QVERIFY2(text.contains(QRegularExpression(QStringLiteral("Page size:\\s+842 x 1191 pts"))),
             qPrintable(text));
    // Printing follows the same limit as saving: a progress dialog appears above kProgressPages,
    // and none at or below it.
    QCOMPARE(desktop().progressRuns.size(), document.pageCount > frmBuild::kProgressPages ? 1 : 0);

    // Page by page what the PDF holds: the same tiles, crosses and squares at the same size.
    const QString saved = dir.filePath(QStringLiteral("saved.pdf"));
    desktop().saveAnswers = {saved};
    QTest::mouseClick(build->btnSavePdf(), Qt::LeftButton);
    const QList<QImage> printedPages = test::RenderSmallPages(printed, dir.filePath(QStringLiteral("p")));
    const QList<QImage> savedPages = test::RenderSmallPages(saved, dir.filePath(QStringLiteral("s")));
    QCOMPARE(printedPages.size(), int(document.pageCount));
    QCOMPARE(savedPages.size(), printedPages.size());
    for (int i = 0; i < printedPages.size(); ++i) {
        // The sizes are compared first, as a difference in grey makes sense between images of
        // equal size.
        QCOMPARE(printedPages[i].size(), savedPages[i].size());
        QVERIFY2(test::MeanGreyDifference(printedPages[i], savedPages[i]) < 1.0,
                 qPrintable(QStringLiteral("page %1").arg(i + 1)));
    }

    // Cancelled in the progress dialog: the print stops there, and a print to a file leaves
    // no file.
    QFile::remove(printed);
    // One piece a ring gives more pages, enough for the progress dialog in which the print is then
    // cancelled.
    setField(*build, "pieces", 1);
    desktop().cancelProgressAt = 2;
    // Removes the runs recorded so far, so the single run checked below is that of the cancelled
    // print.
    desktop().progressRuns.clear();
    QTest::mouseClick(build->btnPrint(), Qt::LeftButton);
    QCOMPARE(desktop().progressRuns.size(), 1);
    QCOMPARE(desktop().progressRuns[0].steps, (QList<int> {1, 2}));
    QVERIFY(!desktop().progressRuns[0].open);
    QVERIFY(!QFile::exists(printed));
    // Zero turns the cancelling off again.
    desktop().cancelProgressAt = 0;

    // Cancelled in the print dialog: nothing is printed.
    QFile::remove(printed);
    desktop().printAccepts = false;
    QTest::mouseClick(build->btnPrint(), Qt::LeftButton);
    // The third dialog of this test, after the full print and the one cancelled on its way; the
    // desktop isn't cleared in between, so the count goes on.
    QCOMPARE(desktop().printDialogs, 3);
    QVERIFY(!QFile::exists(printed));
}

// Qt Test finds the private slots by name through the moc file included below, calls init and
// cleanup around each row, and pairs a slot with the one that has the same name and ends in _data.
QTEST_MAIN(BuildWindowTest)
#include "build_window.moc"
