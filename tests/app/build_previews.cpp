// The Build window's pages and previews: the offset table under a sheet thickness, labels
// legible at any scale, zoom and pan, a far focus named rather than drawn.

#include "WindowDriver.h"

#include "app/build-window/BuildCrossSection.h"
#include "app/build-window/BuildPreview.h"
#include "app/build-window/BuildTable.h"
#include "app/build-window/frmBuild.h"
#include "drawing/DrawingPainter.h"
#include "sheets/DrawingSet.h"
#include "tables/TableFormat.h"
#include "tables/TableModel.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPainter>
#include <QHash>
#include <QSet>
#include <QTest>
#include <QScrollBar>
#include <QWheelEvent>

using namespace orvanta;
using orvanta::test::WindowDriver;
using Page = frmBuild::Page;

namespace {

// Walks pieces in order, then the elements within each, and copies the texts out; std::get_if
// gives null for the other shapes, which are passed over. Callers index into the result, so the
// order is stable for a given drawing.
std::vector<sheets::DrawingText> textsOf(const sheets::Drawing& d)
{
    std::vector<sheets::DrawingText> texts;
    for (const sheets::DrawingPiece& p : d.pieces)
        for (const sheets::DrawingElement& e : p.elements)
            if (const auto* t = std::get_if<sheets::DrawingText>(&e.shape)) texts.push_back(*t);
    return texts;
}

// A prefix match: rfind with position 0 can only match at the start of the text, so "rib: " finds
// a label whatever figures follow it. An empty start would match as soon as the drawing holds one
// text.
bool hasText(const sheets::Drawing& d, const std::string& start)
{
    for (const sheets::DrawingText& t : textsOf(d))
        if (t.text.rfind(start, 0) == 0) return true;
    return false;
}

// The pixels of a label painted alone through t, as the preview paints it, in the
// label's neighbourhood: inked(x, y) in the device's pixels.
struct Ink {
    QImage image;
    QPoint origin;
    // At least half covered; touched: covered at all.
    bool inked(int x, int y, int least = 128) const
    {
        const QPoint at = QPoint(x, y) - origin;
        return image.rect().contains(at) && qAlpha(image.pixel(at)) >= least;
    }
    bool touched(int x, int y) const { return inked(x, y, 1); }
    QRect area() const { return image.rect().translated(origin); }
};

Ink inkOf(const sheets::DrawingText& text, const QTransform& t)
{
    const double scale = std::hypot(t.m11(), t.m12());
    const QRect near = LabelBox(text, t, text.height * scale).toAlignedRect().adjusted(-4, -4, 4, 4);
    sheets::Drawing one;
    sheets::DrawingPiece piece;
    piece.elements.push_back({sheets::DrawingRole::Label, text});
    one.pieces.push_back(piece);
    Ink ink {QImage(near.size(), QImage::Format_ARGB32_Premultiplied), near.topLeft()};
    ink.image.fill(Qt::transparent);
    QPainter painter(&ink.image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    drawing::PaintDrawing(painter, one, t * QTransform::fromTranslate(-near.left(), -near.top()), 1);
    return ink;
}

// Which of the labels painted through t share an inked pixel with one painted before
// them: "a / b" for each such pair, once.
QStringList overlappingInk(const std::vector<sheets::DrawingText>& texts, const QTransform& t)
{
    QHash<QPoint, int> owner;
    QSet<QString> pairs;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const Ink ink = inkOf(texts[i], t);
        const QRect r = ink.area();
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                if (!ink.inked(x, y)) continue;
                const auto o = owner.find(QPoint(x, y));
                if (o != owner.end())
                    pairs.insert(QString::fromStdString(texts[std::size_t(*o)].text + " / " + texts[i].text));
                owner.insert(QPoint(x, y), int(i));
            }
    }
    QStringList sorted(pairs.begin(), pairs.end());
    sorted.sort();
    return sorted;
}

}  // namespace

class BuildPreviewsTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void offsetTableUnderASheet();
    void noneHasNoUnit();
    void tablesShowWholeAndGrowBack();
    void noLabelCutAtTheLeastSize();
    void crossSectionToScale_data();
    void crossSectionToScale();
    void labelsLegibleAtEverySize_data();
    void labelsLegibleAtEverySize();
    void previewsFitWithTheirLabels_data();
    void previewsFitWithTheirLabels();
    void everyRingLabelled_data();
    void everyRingLabelled();
    void labelInkIsWhereItIsMeasured();
    void farFocusIsNamed();
    void zoomAndPan();

private:
    // The defaults give f = 36 * 36 / (16 * 9) = 9, a focus exactly level with the rim. The
    // segments are those of the main window's bar, half the count that the settings hold.
    frmBuild* openOn(Page page, const QString& diameter = QStringLiteral("36"),
                     const QString& depth = QStringLiteral("9"), int segments = 8);
    // Holds the main window, from which openOn() fetches the Build window; a pointer it returned
    // is not to be used after this is reset.
    std::unique_ptr<WindowDriver> m_driver;
};

void BuildPreviewsTest::init()
{
    // Set before the windows are made: the expected texts in this file are written with a decimal
    // point, such as "f = 9.000 in".
    QLocale::setDefault(QLocale::c());
    m_driver = std::make_unique<WindowDriver>();
    QVERIFY(m_driver->show());
}

void BuildPreviewsTest::cleanup()
{
    m_driver.reset();
}

// Calculates first, because the Build menu's items stay disabled until a run has succeeded and
// triggering a disabled action does nothing. The window is opened by the Properties item and then
// turned to the wanted page. Null means that no window came up, so callers check the result before
// using it.
frmBuild* BuildPreviewsTest::openOn(Page page, const QString& diameter, const QString& depth, int segments)
{
    m_driver->calculate(diameter, depth, segments);
    m_driver->window->mnuBuildProperties()->trigger();
    frmBuild* build = m_driver->window->buildWindow();
    if (!build || !QTest::qWaitForWindowExposed(build)) return nullptr;
    build->showPage(page);
    // Lets the page's pending layout run, so that sizes and visibility read by the tests are the
    // settled ones.
    QApplication::processEvents();
    return build;
}

// Follows the table through a thickness of zero, half an inch and zero again; it is in view just
// while the sheet has a thickness.
void BuildPreviewsTest::offsetTableUnderASheet()
{
    frmBuild* build = openOn(Page::RibAndHoops);
    QVERIFY(build);
    QVERIFY(build->grdOffset());
    QVERIFY(!build->grdOffset()->isVisible());
    auto* thickness = qobject_cast<QDoubleSpinBox*>(build->field("thickness"));
    thickness->setValue(0.5);
    // Checked with no event processing in between, so the window has to react within setValue()
    // itself.
    QVERIFY(build->grdOffset()->isVisible());
    // Made from the window's own settings, which already hold the new thickness, so both tables
    // rest on the same input.
    const tables::Table offset = tables::MakeTable(tables::TableKind::Offset, build->settings());
    QCOMPARE(build->grdOffset()->model()->rowCount(), int(offset.rowCount()));
    // The rib edge's x at the rim, as the library has it.
    const std::size_t rim = offset.rowCount() - 1;
    // The last row is the rim. The model gives display text, so the library's number is put
    // through the same three-decimal format before the two are compared.
    QCOMPARE(build->grdOffset()->model()->index(int(rim), 3).data().toString(),
             QString::fromStdString(tables::ThreeDecimals(*offset.cell(rim, 3).number, ".")));
    thickness->setValue(0);
    QVERIFY(!build->grdOffset()->isVisible());
}

// Shrinks the window and restores it, to show that the table's width follows the window both ways
// and does not stay at its narrowest.
void BuildPreviewsTest::tablesShowWholeAndGrowBack()
{
    frmBuild* build = openOn(Page::Rings);
    QVERIFY(build);
    BuildTableView* rings = build->grdRings();
    // At the window's default size every column of the Rings table is in view.
    build->resize(1000, 660);
    QApplication::processEvents();
    // A maximum of 0 means there is nothing to scroll to sideways. The check is retried while
    // events run, as the layout may take more than one pass.
    QTRY_COMPARE(rings->horizontalScrollBar()->maximum(), 0);
    const int wide = rings->width();
    // No column takes the room left over.
    int columns = 0;
    for (int c = 0; c < rings->model()->columnCount(); ++c) columns += rings->columnWidth(c);
    // Fewer than 40 px of the view may lie outside its columns: for a view 600 px wide the columns
    // must add up to more than 560.
    QVERIFY2(wide - columns < 40, qPrintable(QStringLiteral("%1 of %2").arg(columns).arg(wide)));
    build->resize(build->minimumSize());
    QApplication::processEvents();
    // Has to become narrower first; otherwise the comparison with the old width at the end would
    // prove nothing.
    QTRY_VERIFY(rings->width() < wide);
    build->resize(1000, 660);
    QApplication::processEvents();
    QTRY_COMPARE(rings->width(), wide);
}

// Compares the width each label was given with the width its text asks for, in both units and on
// every page, with the window at its minimum size.
void BuildPreviewsTest::noLabelCutAtTheLeastSize()
{
    frmBuild* build = openOn(Page::Properties);
    QVERIFY(build);
    // In millimetres the lengths' boxes are at their widest texts.
    for (const QString& unit : {QStringLiteral("inches"), QStringLiteral("millimetres")}) {
        auto* list = qobject_cast<QComboBox*>(build->field("unit"));
        list->setCurrentIndex(list->findText(unit));
        build->resize(build->minimumSize());
        for (int p = 0; p < frmBuild::kPageCount; ++p) {
            // Labels on a page that is not current are not visible, so the pages are shown in turn
            // and measured one by one.
            build->showPage(static_cast<Page>(p));
            QApplication::processEvents();
            for (QLabel* label : build->findChildren<QLabel*>()) {
                // A label that wraps may be narrower than its hint without losing text, and an
                // empty one has nothing to cut.
                if (!label->isVisible() || label->wordWrap() || label->text().isEmpty()) continue;
                QVERIFY2(label->width() >= label->sizeHint().width(),
                         qPrintable(QStringLiteral("%1 on page %2: %3 of %4 px")
                                        .arg(label->text())
                                        .arg(p)
                                        .arg(label->width())
                                        .arg(label->sizeHint().width())));
            }
        }
    }
}

void BuildPreviewsTest::noneHasNoUnit()
{
    // A deep dish has no flat-target spot: its focus lies above the rim.
    frmBuild* build = openOn(Page::Properties, QStringLiteral("10"), QStringLiteral("30"));
    QVERIFY(build);
    const QAbstractItemModel* m = build->grdProperties()->model();
    int nones = 0;
    for (int r = 0; r < m->rowCount(); ++r) {
        if (m->index(r, 1).data().toString() != QLatin1String("none")) {
            continue;
        }
        ++nones;
        QVERIFY2(m->index(r, 2).data().toString().isEmpty(), qPrintable(m->index(r, 0).data().toString()));
    }
    QVERIFY(nones > 0);
    // A length that exists keeps its unit.
    QCOMPARE(m->index(0, 2).data().toString(), QStringLiteral("in"));
    // Copied as shown: "none" with no unit after it there too.
    build->grdProperties()->copyRows(true);
    const QStringList lines = QApplication::clipboard()->text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), m->rowCount() + 1);
    int copiedNones = 0;
    for (const QString& line : lines) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.value(1) != QLatin1String("none")) continue;
        ++copiedNones;
        QVERIFY2(fields.value(2).isEmpty(), qPrintable(line));
    }
    QCOMPARE(copiedNones, nones);
}

// The four dishes put the focus level with the rim, above it, below it and far above it, with the
// expected labels worked out by hand and not by the library.
void BuildPreviewsTest::crossSectionToScale_data()
{
    QTest::addColumn<QString>("diameter");
    QTest::addColumn<QString>("depth");
    QTest::addColumn<QString>("focal");  // D^2 / 16d
    QTest::addColumn<QString>("rimAngle");  // seen from the focus, axis to rim: atan2(R, f - d)
    // The distance is |f - d| and the word carries the sign: 1.25 - 5 = -3.75 reads "3.750 in
    // below", while a difference of zero reads "above".
    QTest::addColumn<QString>("rim");
    // At the same depth of 1, a focus at 25 is still drawn in place and one at 625 becomes an
    // arrow.
    QTest::addColumn<bool>("arrow");
    // f = d: the focus in the rim's plane, a rim angle of 90 degrees.
    QTest::newRow("36 x 9") << "36"
                            << "9"
                            << "focus, f = 9.000 in"
                            << "rim angle 90.000°"
                            << "focus 0.000 in above the rim" << false;
    // f = 400 / 16 = 25, d = 1: tan = 10 / 24, 22.620 degrees.
    QTest::newRow("20 x 1") << "20"
                            << "1"
                            << "focus, f = 25.000 in"
                            << "rim angle 22.620°"
                            << "focus 24.000 in above the rim" << false;
    // f = 100 / 80 = 1.25 below the rim at 5: atan2(5, -3.75) = 126.870 degrees.
    QTest::newRow("10 x 5") << "10"
                            << "5"
                            << "focus, f = 1.250 in"
                            << "rim angle 126.870°"
                            << "focus 3.750 in below the rim" << false;
    // tan = 50 / 624.
    QTest::newRow("100 x 1, far focus") << "100"
                                        << "1"
                                        << "focus, f = 625.000 in"
                                        << "rim angle 4.581°"
                                        << "focus 624.000 in above the rim" << true;
}

void BuildPreviewsTest::crossSectionToScale()
{
    QFETCH(QString, diameter);
    QFETCH(QString, depth);
    QFETCH(QString, focal);
    QFETCH(QString, rimAngle);
    QFETCH(QString, rim);
    QFETCH(bool, arrow);
    frmBuild* build = openOn(Page::Properties, diameter, depth);
    QVERIFY(build);
    BuildCrossSection* section = build->picSection();
    QVERIFY(section && section->isVisible());
    // The whole list is compared, so the order of the labels and the absence of a further one are
    // tested too.
    QCOMPARE(section->labels(), (QStringList {focal, rimAngle, rim}));
    QCOMPARE(section->focusAsArrow(), arrow);
    // Painted: the blue dish and the red focus or its arrow.
    const QImage picture = section->grab().toImage();
    int blue = 0;
    int red = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            // A true condition adds 1. White passes neither test, since its red is too high for
            // the first and its green and blue too high for the second.
            blue += c.blue() > 120 && c.red() < 80;
            red += c.red() > 150 && c.green() < 80 && c.blue() < 80;
        }
    // Low floors: they show that both marks were painted without tying the test to their exact
    // size.
    QVERIFY(blue > 50);
    QVERIFY(red > 10);
}

void BuildPreviewsTest::labelsLegibleAtEverySize_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("small") << QSize(200, 150);
    QTest::newRow("default") << QSize(450, 480);
    QTest::newRow("large") << QSize(1400, 1000);
    QTest::newRow("very large") << QSize(2800, 2000);
}

void BuildPreviewsTest::labelsLegibleAtEverySize()
{
    QFETCH(QSize, size);
    // A fine rib: 500 joints along 18 in, their numbers far below a pixel at true scale.
    tables::BuildSettings s;
    s.diameter = 36;
    s.depth = 9;
    s.segments = 1000;
    const sheets::Drawing rib = sheets::MakeRibDrawing(s, ".");
    const QRectF area(QPointF(0, 0), QSizeF(size));
    const QTransform t = drawing::FitTransform(rib.extents(), area);
    const double scale = std::hypot(t.m11(), t.m12());
    const sheets::Drawing shown = LegibleLabels(rib, t, area);
    const std::vector<sheets::DrawingText> texts = textsOf(shown);
    QVERIFY(!texts.empty());
    QVERIFY(texts.size() <= textsOf(rib).size());
    // Legible when small, and no larger than the window's own text when large.
    for (const sheets::DrawingText& text : texts) {
        QVERIFY2(text.height * scale >= kLegibleLabelPx - 1e-9, text.text.c_str());
        QVERIFY2(text.height * scale <= kLargestLabelPx + 1e-9,
                 qPrintable(QStringLiteral("%1: %2 px").arg(text.text.c_str()).arg(text.height * scale)));
    }
    // Labels that name something win over numbers at every size.
    QVERIFY(hasText(shown, "focus"));
    QVERIFY(hasText(shown, "rib: "));
    // No two kept labels overlap on screen.
    QCOMPARE(overlappingInk(texts, t), QStringList());
}

void BuildPreviewsTest::previewsFitWithTheirLabels_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("diameter");
    QTest::addColumn<QString>("depth");
    QTest::addColumn<int>("segments");
    QTest::addColumn<QSize>("size");  // of the window; empty: its least size
    const struct {
        const char* name;
        Page page;
        const char* diameter;
        const char* depth;
        int segments;
    } dishes[] = {
        {"rings 40 4", Page::Rings, "40", "4", 16},    {"rings 36 9", Page::Rings, "36", "9", 16},
        {"rings 36 9 S 8", Page::Rings, "36", "9", 8}, {"rib 40 4", Page::RibAndHoops, "40", "4", 16},
        {"petal 36 9", Page::Petal, "36", "9", 16},
    };
    for (const QSize& size : {QSize(), QSize(1000, 660), QSize(1260, 1000)}) {
        const QString at = size.isEmpty() ? QStringLiteral("least size")
                                          : QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        for (const auto& d : dishes)
            QTest::addRow("%s, %s", d.name, qPrintable(at))
                << int(d.page) << QString::fromLatin1(d.diameter) << QString::fromLatin1(d.depth)
                << d.segments << size;
    }
}

void BuildPreviewsTest::previewsFitWithTheirLabels()
{
    QFETCH(int, page);
    QFETCH(QString, diameter);
    QFETCH(QString, depth);
    QFETCH(QSize, size);
    QFETCH(int, segments);
    frmBuild* build = openOn(Page(page), diameter, depth, segments);
    QVERIFY(build);
    build->resize(size.isEmpty() ? build->minimumSize() : size);
    QApplication::processEvents();
    BuildPreview* preview = build->preview(page == int(Page::Rings)         ? PreviewKind::Rings
                                           : page == int(Page::RibAndHoops) ? PreviewKind::Rib
                                                                            : PreviewKind::Petal);
    QVERIFY(preview && preview->isVisible());
    const QRectF seen = QRectF(preview->rect()).adjusted(-0.5, -0.5, 0.5, 0.5);
    const QTransform t = preview->toWidget();
    // A line has no area, so QRectF::contains would not take it.
    const auto inView = [&seen](const QRectF& box) {
        return box.left() >= seen.left() && box.right() <= seen.right() && box.top() >= seen.top()
               && box.bottom() <= seen.bottom();
    };
    // Every piece whole in view.
    for (const sheets::DrawingPiece& piece : preview->shownDrawing().pieces)
        for (const sheets::DrawingElement& e : piece.elements) {
            if (std::holds_alternative<sheets::DrawingText>(e.shape)) continue;
            const sheets::DrawingExtents x = sheets::ExtentsOf(e.shape);
            const QRectF box = t.mapRect(QRectF(x.minX, x.minY, x.width(), x.height()));
            QVERIFY2(inView(box), qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 in %6x%7")
                                                 .arg(piece.id.c_str())
                                                 .arg(box.x())
                                                 .arg(box.y())
                                                 .arg(box.width())
                                                 .arg(box.height())
                                                 .arg(preview->width())
                                                 .arg(preview->height())));
        }
    // Every label painted inside the view, in whole words, at a size that reads.
    const std::vector<sheets::DrawingText> all = textsOf(preview->shownDrawing());
    const QRectF content = QRectF(preview->rect()).adjusted(8, 8, -8, -8);
    const sheets::Drawing shown = LegibleLabels(preview->shownDrawing(), t, content);
    const double scale = std::hypot(t.m11(), t.m12());
    for (const sheets::DrawingText& text : textsOf(shown)) {
        const double capPx = text.height * scale;
        QVERIFY(capPx >= kLegibleLabelPx - 1e-9 && capPx <= kLargestLabelPx + 1e-9);
        const QRectF box = LabelBox(text, t, capPx);
        QVERIFY2(inView(box), qPrintable(QStringLiteral("\"%1\" at %2..%3 in %4")
                                             .arg(text.text.c_str())
                                             .arg(box.left())
                                             .arg(box.right())
                                             .arg(preview->width())));
        bool whole = false;
        for (const sheets::DrawingText& original : all) {
            if (original.text == text.text) whole = true;
            // A piece's name short of room: up to its first comma ("ring 5"), or its number.
            const std::string head = original.text.substr(0, original.text.find(','));
            if (head != original.text
                && (text.text == head
                    || (head.size() > text.text.size() + 1
                        && head.compare(head.size() - text.text.size() - 1, std::string::npos,
                                        " " + text.text)
                               == 0)))
                whole = true;
            const std::string ellipsis = " …";
            if (text.text.size() > ellipsis.size()
                && text.text.compare(text.text.size() - ellipsis.size(), ellipsis.size(), ellipsis) == 0) {
                const std::string head = text.text.substr(0, text.text.size() - ellipsis.size());
                // Cut at a word's end: what follows in the full text is a space or a comma.
                if (original.text.rfind(head, 0) == 0 && original.text.size() > head.size()
                    && (original.text[head.size()] == ' ' || original.text[head.size()] == ','))
                    whole = true;
            }
        }
        QVERIFY2(whole, text.text.c_str());
    }
}

void BuildPreviewsTest::everyRingLabelled_data()
{
    QTest::addColumn<QString>("diameter");
    QTest::addColumn<QString>("depth");
    QTest::addColumn<int>("segments");
    QTest::addColumn<QSize>("size");  // of the window; empty: its least size
    QTest::addColumn<bool>("offCuts");  // every ring's band has room for "ring N"
    for (const QSize& size : {QSize(), QSize(1000, 660)}) {
        const QString at = size.isEmpty() ? QStringLiteral("least size")
                                          : QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        QTest::addRow("40 4, %s", qPrintable(at)) << "40"
                                                  << "4" << 8 << size << false;
        QTest::addRow("36 9, %s", qPrintable(at)) << "36"
                                                  << "9" << 8 << size << true;
        QTest::addRow("40 4 S 16, %s", qPrintable(at)) << "40"
                                                       << "4" << 16 << size << false;
    }
}

void BuildPreviewsTest::everyRingLabelled()
{
    QFETCH(QString, diameter);
    QFETCH(QString, depth);
    QFETCH(int, segments);
    QFETCH(QSize, size);
    QFETCH(bool, offCuts);
    frmBuild* build = openOn(Page::Rings, diameter, depth, segments);
    QVERIFY(build);
    build->resize(size.isEmpty() ? build->minimumSize() : size);
    QApplication::processEvents();
    BuildPreview* preview = build->picRings();
    QVERIFY(preview && preview->isVisible());
    const QTransform t = preview->toWidget();
    const QRectF content = QRectF(preview->rect()).adjusted(8, 8, -8, -8);
    const sheets::Drawing& drawn = preview->shownDrawing();
    const sheets::Drawing shown = LegibleLabels(drawn, t, content);
    QCOMPARE(shown.pieces.size(), drawn.pieces.size());
    int rings = 0;
    for (std::size_t p = 0; p < shown.pieces.size(); ++p) {
        const std::string& id = drawn.pieces[p].id;
        if (id.rfind("ring-", 0) != 0) continue;
        ++rings;
        // Named by its number, alone or as "ring N, ...".
        const std::string number = id.substr(5);
        bool named = false;
        for (const sheets::DrawingElement& e : shown.pieces[p].elements)
            if (const auto* text = std::get_if<sheets::DrawingText>(&e.shape))
                named = named || text->text == number || text->text == "ring " + number
                        || text->text.rfind("ring " + number + ",", 0) == 0;
        QVERIFY2(named, qPrintable(QStringLiteral("ring %1 has no label in a %2x%3 preview")
                                       .arg(number.c_str())
                                       .arg(preview->width())
                                       .arg(preview->height())));
        // Where the ring's band has room for its name in some form, no cut line runs through it.
        if (!offCuts) continue;
        bool invertible = false;
        const QTransform back = t.inverted(&invertible);
        QVERIFY(invertible);
        for (const sheets::DrawingElement& e : shown.pieces[p].elements) {
            const auto* text = std::get_if<sheets::DrawingText>(&e.shape);
            if (!text || text->text.rfind("ring " + number, 0) != 0) continue;
            const Ink ink = inkOf(*text, t);
            const QRect r = ink.area();
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x) {
                    if (!ink.inked(x, y)) continue;
                    const QRectF pixel = back.mapRect(QRectF(x, y, 1, 1));
                    sheets::DrawingExtents box;
                    box.include({pixel.left(), pixel.top()});
                    box.include({pixel.right(), pixel.bottom()});
                    for (const sheets::DrawingElement& cut : drawn.pieces[p].elements)
                        QVERIFY2(cut.role != sheets::DrawingRole::Cut
                                     || !sheets::ShapeTouches(cut.shape, box),
                                 qPrintable(QStringLiteral("\"%1\" inked on a cut line at %2,%3")
                                                .arg(text->text.c_str())
                                                .arg(x)
                                                .arg(y)));
                }
        }
    }
    QCOMPARE(rings, segments);
    const std::vector<sheets::DrawingText> texts = textsOf(shown);
    for (const sheets::DrawingText& text : texts) {
        // Read from the left or from below, never from above.
        const double turn = std::remainder(text.angleDeg, 360.0);
        QVERIFY2(turn > -90 - 1e-9 && turn <= 90 + 1e-9,
                 qPrintable(QStringLiteral("%1 turned %2°").arg(text.text.c_str()).arg(text.angleDeg)));
    }
    QCOMPARE(overlappingInk(texts, t), QStringList());
}

void BuildPreviewsTest::labelInkIsWhereItIsMeasured()
{
    // The ring pieces' words, level and turned, at the least and the largest size.
    tables::BuildSettings s;
    s.diameter = 40;
    s.depth = 4;
    s.segments = 8;
    const sheets::Drawing rings = sheets::MakeRingsDrawing(s, ".");
    const QSize size(500, 500);
    const QTransform t = drawing::FitTransform(rings.extents(), QRectF(QPointF(0, 0), QSizeF(size)));
    const double scale = std::hypot(t.m11(), t.m12());
    for (const double capPx : {kLegibleLabelPx, kLargestLabelPx})
        for (const double turn : {0, 90, 30})
            for (sheets::DrawingText text : textsOf(rings)) {
                text.height = capPx / scale;
                text.angleDeg = turn;
                const Ink ink = inkOf(text, t);
                const QPolygonF outline = LabelInk(text, t, capPx, 1);  // a pixel for the antialiasing
                QRect inkBox;
                const QRect r = ink.area();
                for (int y = r.top(); y <= r.bottom(); ++y)
                    for (int x = r.left(); x <= r.right(); ++x)
                        if (ink.touched(x, y)) {
                            inkBox |= QRect(x, y, 1, 1);
                            QVERIFY2(outline.containsPoint(QPointF(x + 0.5, y + 0.5), Qt::OddEvenFill),
                                     qPrintable(QStringLiteral("\"%1\" inked at %2,%3 outside its outline")
                                                    .arg(text.text.c_str())
                                                    .arg(x)
                                                    .arg(y)));
                        }
                // And no wider than the ink (a pixel each side for where its edges fall), so that
                // labels side by side are not kept apart for room they leave empty; a turn
                // off the axes leaves the box's corners empty.
                if (turn == 30) continue;
                const QRectF measured = LabelInk(text, t, capPx).boundingRect();
                QVERIFY2(!inkBox.isEmpty() && measured.width() <= inkBox.width() + 2
                             && measured.height() <= inkBox.height() + 2,
                         qPrintable(QStringLiteral("\"%1\" measured %2x%3, inked %4x%5")
                                        .arg(text.text.c_str())
                                        .arg(measured.width())
                                        .arg(measured.height())
                                        .arg(inkBox.width())
                                        .arg(inkBox.height())));
            }
}

void BuildPreviewsTest::farFocusIsNamed()
{
    // 100 x 1: the focus D^2 / 16d = 625 above the vertex, 625 times the depth.
    frmBuild* build = openOn(Page::RibAndHoops, QStringLiteral("100"), QStringLiteral("1"));
    QVERIFY(build);
    BuildPreview* rib = build->picRib();
    // The drawing names the focus rather than running its axis up to it, which would fill
    // pages with nothing else.
    const sheets::DrawingExtents full = rib->drawing()->extents();
    QVERIFY(full.maxY < 50);
    const sheets::DrawingExtents shown = rib->shownDrawing().extents();
    // Fitted to the piece, not to the focus: the half-rib of 50 is wider than the view is tall.
    QVERIFY2(shown.maxY < 50, qPrintable(QString::number(shown.maxY)));
    QVERIFY(hasText(rib->shownDrawing(), "focus, f = 625.000 in"));
    // The piece fills the preview's width rather than a sliver of it.
    const QTransform t = rib->toWidget();
    const double widthPx = (shown.maxX - shown.minX) * std::hypot(t.m11(), t.m12());
    QVERIFY2(widthPx > 0.8 * (rib->width() - 16), qPrintable(QString::number(widthPx)));

    // A deep dish keeps its focus ring where it is.
    m_driver->calculate(QStringLiteral("36"), QStringLiteral("9"));
    QCOMPARE(rib->shownDrawing().extents().maxY, rib->drawing()->extents().maxY);
}

void BuildPreviewsTest::zoomAndPan()
{
    frmBuild* build = openOn(Page::Rings);
    QVERIFY(build);
    BuildPreview* rings = build->picRings();
    // Whole pixels: the press below lands on a whole pixel, the moves on these exact points.
    const QPointF centre(rings->width() / 2, rings->height() / 2);
    const auto pointAt = [rings](QPointF at) {
        bool ok = false;
        const QPointF p = rings->toWidget().inverted(&ok).map(at);
        return p;
    };
    rings->setFocus();
    QTest::keySequence(rings, QKeySequence(Qt::CTRL | Qt::Key_Plus));
    QVERIFY(rings->zoom() > 1);
    QTest::keySequence(rings, QKeySequence(Qt::CTRL | Qt::Key_0));
    QCOMPARE(rings->zoom(), 1.0);
    QTest::keySequence(rings, QKeySequence(Qt::CTRL | Qt::Key_Minus));
    QVERIFY(rings->zoom() < 1);
    build->action("actFit")->trigger();

    // The wheel zooms about the pointer: the drawing's point under it stays under it.
    const QPointF under(rings->width() * 0.3, rings->height() * 0.4);
    const QPointF before = pointAt(under);
    QWheelEvent wheel(under, rings->mapToGlobal(under), QPoint(), QPoint(0, 240), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(rings, &wheel);
    QVERIFY(rings->zoom() > 1.3);
    const QPointF after = pointAt(under);
    QVERIFY(std::abs(after.x() - before.x()) < 1e-6 && std::abs(after.y() - before.y()) < 1e-6);

    // A drag of 40 px to the right moves the drawing with it.
    const QPointF was = pointAt(centre);
    QTest::mousePress(rings, Qt::LeftButton, {}, centre.toPoint());
    QMouseEvent move(QEvent::MouseMove, centre + QPointF(40, 0), rings->mapToGlobal(centre + QPointF(40, 0)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(rings, &move);
    QTest::mouseRelease(rings, Qt::LeftButton, {}, (centre + QPointF(40, 0)).toPoint());
    const QPointF now = pointAt(centre + QPointF(40, 0));
    QVERIFY(std::abs(now.x() - was.x()) < 1e-6 && std::abs(now.y() - was.y()) < 1e-6);
}

QTEST_MAIN(BuildPreviewsTest)
#include "build_previews.moc"
