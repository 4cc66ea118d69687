#include <QtTest>

#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>
#include <optional>

#include "DishSettings.h"
#include "DrawingReaders.h"
#include "PageImages.h"
#include "tables/BuildTables.h"
#include "sheets/DrawingBuilders.h"
#include "sheets/DrawingSet.h"
#include "drawing/DrawingPainter.h"
#include "drawing/FormatBytes.h"

using namespace orvanta::tables;
using namespace orvanta::sheets;
using namespace orvanta::drawing;

// QFETCH and addColumn pass values through QVariant, so the enums used as test columns have to be
// registered, and that must happen at global scope.
Q_DECLARE_METATYPE(orvanta::sheets::DrawingKind)
Q_DECLARE_METATYPE(orvanta::tables::LengthUnit)

namespace {

// The pages of the document as printed at 300 dpi.
std::vector<QImage> Render(const PagedDocument& doc, const QTemporaryDir& dir)
{
    // Any failure to paint or to write gives an empty vector. The callers compare its size with
    // doc.pageCount before they index into it, so a failed print shows up there and not as a bad
    // access.
    const PaintedBytes pdf = PdfBytes(doc);
    const QString path = dir.filePath(QStringLiteral("doc.pdf"));
    if (!pdf.done() || !WriteAll(path, pdf.bytes)) return {};
    return RenderPdf(path, dir.path());
}

QString PageText(const QString& pdf, int page)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                          QString::number(page), pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).simplified();
}

// A position on the whole page image, not inside the search window. It is a weighted mean, so it
// can fall between two pixels.
struct Found {
    double x = 0;  // pixels
    double y = 0;
};

// The centre of a cross: the rows and columns that hold its long arms (lines through the
// centre only add to them). With `clean`, nothing when something else crosses the window,
// so that the caller can try another cross.
std::optional<Found> FindCross(const QImage& page, double xMm, double yMm, double armMm, bool clean)
{
    // The window reaches half a millimetre past the arms on each side. That spare rim is what lets
    // the clean test tell an arm that ends from a line that carries on.
    const int half = qRound(PixelsFromMm(armMm + 0.5));
    const int cx = qRound(PixelsFromMm(xMm));
    const int cy = qRound(PixelsFromMm(yMm));
    std::vector<int> rows(2 * half + 1, 0);
    std::vector<int> cols(2 * half + 1, 0);
    for (int dy = -half; dy <= half; ++dy) {
        for (int dx = -half; dx <= half; ++dx) {
            const int x = cx + dx;
            const int y = cy + dy;
            // Pixels off the page are skipped and not clamped, so a window that hangs over the
            // paper's edge counts only real pixels.
            if (x < 0 || y < 0 || x >= page.width() || y >= page.height() || Darkness(page, x, y) < 80)
                continue;
            ++rows[dy + half];
            ++cols[dx + half];
        }
    }
    // Works on one axis at a time. In the row counts the horizontal arm shows as a few rows with
    // high counts, while the vertical arm adds only its thickness to each row it passes; the
    // column counts are the same with the arms exchanged.
    auto centre = [&](const std::vector<int>& counts, double& at) {
        const int peak = *std::max_element(counts.begin(), counts.end());
        // An arm is 2 * kCrossArmMm long; a stray line would make the window busier.
        if (clean && std::abs(MmFromPixels(peak) - 2 * armMm) > 1.0) return false;
        double weight = 0;
        double moment = 0;
        int touched = 0;
        for (std::size_t i = 0; i < counts.size(); ++i) {
            touched += counts[i] > 0;
            // Keeps only the lines of pixels that belong to the long arm. Rows that hold just the
            // other arm's thickness, or a stray speck, stay below half the peak and cannot pull
            // the mean aside.
            if (counts[i] < peak / 2) continue;
            weight += counts[i];
            moment += counts[i] * static_cast<double>(i);
        }
        // The other arm spans only its own length; a line passing through spans the window.
        if (clean && MmFromPixels(touched) > 2 * armMm + 0.6) return false;
        // Turns the mean index into an offset from the middle of the window. With half = 41 and
        // equal counts at indices 45 and 46, the mean is 45.5 and the offset is 4.5 pixels.
        at = moment / weight - half;
        return true;
    };
    Found f;
    // The row counts give the vertical position and the column counts the horizontal one, so f.y
    // comes from rows and f.x from cols.
    if (!centre(rows, f.y) || !centre(cols, f.x)) return std::nullopt;
    f.x += cx;
    f.y += cy;
    return f;
}

}  // namespace

// A slot whose name ends in _data fills the table for the slot it is named after, which then runs
// once for each row; the other two run once.
class PdfPagesTest : public QObject {
    Q_OBJECT

private slots:
    void calibrationSquareOnEveryPage_data();
    void calibrationSquareOnEveryPage();
    void ribJointsAcrossJoinedPages();
    void crossesWithoutOverlapSitOnTheEdges();
    void printedPagesAreThoseHoldingPieces_data();
    void printedPagesAreThoseHoldingPieces();
};

void PdfPagesTest::calibrationSquareOnEveryPage_data()
{
    QTest::addColumn<DrawingKind>("kind");
    QTest::addColumn<LengthUnit>("unit");
    QTest::addColumn<double>("diameter");
    QTest::addColumn<double>("depth");
    QTest::newRow("rib 36 x 9 in") << DrawingKind::Rib << LengthUnit::Inch << 36.0 << 9.0;
    QTest::newRow("rings 36 x 9 in") << DrawingKind::Rings << LengthUnit::Inch << 36.0 << 9.0;
    QTest::newRow("petal 900 x 225 mm") << DrawingKind::Petal << LengthUnit::Millimetre << 900.0 << 225.0;
    QTest::newRow("template 36 x 9 in") << DrawingKind::Template << LengthUnit::Inch << 36.0 << 9.0;
    QTest::newRow("template deep 25 x 60 cm")
        << DrawingKind::Template << LengthUnit::Centimetre << 25.0 << 60.0;
}

void PdfPagesTest::calibrationSquareOnEveryPage()
{
    QFETCH(DrawingKind, kind);
    QFETCH(LengthUnit, unit);
    QFETCH(double, diameter);
    QFETCH(double, depth);
    BuildSettings s = Dish(diameter, depth, 16, unit);
    s.pieces = 8;
    const PagedDocument doc = MakeDocument(kind, s, ".");
    QVERIFY(doc.pageCount > 1 && !doc.tooManyPages());
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::vector<QImage> pages = Render(doc, dir);
    QCOMPARE(std::int64_t(pages.size()), doc.pageCount);

    const double side = unit == LengthUnit::Inch ? 50.8 : 50.0;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        // At the foot, or set into the drawing where the foot is taken; clean either way.
        const auto square = FindSquare(pages[i], side);
        // A page the drawing leaves no room on points to the first page's square.
        if (!square && i > 0
            && PageText(dir.filePath(QStringLiteral("doc.pdf")), int(i) + 1)
                   .contains(QStringLiteral("on page 1")))
            continue;
        QVERIFY2(square.has_value(), qPrintable(QStringLiteral("no square on page %1").arg(i + 1)));
        QVERIFY2(
            std::abs(square->width - side) < 0.1 && std::abs(square->height - side) < 0.1,
            qPrintable(
                QStringLiteral("page %1: %2 x %3 mm").arg(i + 1).arg(square->width).arg(square->height)));
    }
}

// The vertex and the joints beyond it on the next page, put together on the crosses of the
// strip the two pages share, lie where the rib table puts them.
void PdfPagesTest::ribJointsAcrossJoinedPages()
{
    const BuildSettings s = Dish(48, 12);
    const PagedDocument doc = MakeDocument(DrawingKind::Rib, s, ".");
    const PageTiling& g = doc.parts[0].tiling;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::vector<QImage> pages = Render(doc, dir);
    QCOMPARE(std::int64_t(pages.size()), doc.pageCount);

    // The page with the vertex and its right-hand neighbour.
    int row = 0;
    int column = 0;
    // Tiles are numbered from 1, so row == 0 means not found yet. The inner break leaves only the
    // column loop; the test of row in the outer condition ends the search.
    for (int r = 1; r <= g.rows && row == 0; ++r) {
        for (int c = 1; c <= g.columns; ++c) {
            const PageTile t = g.tile(r, c);
            // Strict comparisons: the vertex at (0, 0) has to lie inside the tile, not on its
            // border.
            if (t.area.minX < 0 && t.area.maxX > 0 && t.area.minY < 0 && t.area.maxY > 0) {
                row = r;
                column = c;
                break;
            }
        }
    }
    // The vertex's page must not be in the last column, since the measurement needs a neighbour to
    // its right.
    QVERIFY(row > 0 && column < g.columns);
    const PageTile a = g.tile(row, column);
    const PageTile b = g.tile(row, column + 1);
    // Only printed tiles have a number above 0, and only those have a page image to look at.
    QVERIFY(a.number > 0 && b.number > 0);
    // firstPage and number both count from 1, so the page is firstPage + number - 1 and its index
    // is one less. With firstPage 3 and number 2 that is page 4, at index 3.
    const QImage& pageA = pages[std::size_t(doc.parts[0].firstPage + a.number - 2)];
    const QImage& pageB = pages[std::size_t(doc.parts[0].firstPage + b.number - 2)];

    // Lay B over A on a cross of their shared strip.
    const double o = g.overlap * 25.4;
    const double tileW = g.tileWidth * 25.4;
    const double tileH = g.tileHeight * 25.4;
    std::optional<Found> onA;
    std::optional<Found> onB;
    // Crosses are looked for at a quarter and at three quarters of the tile's height. The drawing
    // may run through one of them, so the second is tried when the first is not clean on both
    // pages.
    for (double f : {0.25, 0.75}) {
        // The window leaves out the strip's dashed edge and the tile frame, 5 mm away.
        onA = FindCross(pageA, kPageMarginMm + tileW - o / 2, kPageMarginMm + f * tileH, kCrossArmMm, true);
        onB = FindCross(pageB, kPageMarginMm + o / 2, kPageMarginMm + f * tileH, kCrossArmMm, true);
        if (onA && onB) break;
    }
    QVERIFY2(onA && onB, "no clean cross in the shared strip");
    // Added to a pixel position on B, the shift gives the same spot in A's pixels. If the cross is
    // at x = 2400 on A and at 150 on B, the shift is 2250.
    const double shiftX = onA->x - onB->x;
    const double shiftY = onA->y - onB->y;

    const DrawingPoint vertexMm = g.toPageMm(a, {0, 0});
    // Joint crosses are 6 mm wide; the axis and the baseline meet in the vertex's.
    const double jointArm = kMarkMm / 2;
    const auto vertex = FindCross(pageA, vertexMm.x, vertexMm.y, jointArm, false);
    QVERIFY(vertex);
    const auto ribs = ComputeRibs(s);
    int measured = 0;
    for (const auto& piece : ribs) {
        const DrawingPoint joint {piece.r2, piece.y2};
        const DrawingPoint mm = g.toPageMm(b, joint);
        // Joints well inside B and clear of A, and not the rim with its square corner.
        if (joint.x <= a.area.maxX || &piece == &ribs.back()) continue;
        // The 6 mm border keeps the whole search window, half a cross plus 0.5 mm to each side,
        // away from the tile's frame.
        if (mm.x < kPageMarginMm + 6 || mm.x > kPageMarginMm + tileW - 6 || mm.y < kPageMarginMm + 6
            || mm.y > kPageMarginMm + tileH - 6) {
            continue;
        }
        const auto onPageB = FindCross(pageB, mm.x, mm.y, jointArm, false);
        QVERIFY(onPageB);
        // Both positions are in A's pixels once the shift is added, so the difference is a
        // distance across the join. Page y grows downwards and drawing y upwards, hence the plus
        // sign in the check on dy: a joint 2 inches up should give dy = -50.8 mm.
        const double dx = MmFromPixels(onPageB->x + shiftX - vertex->x);
        const double dy = MmFromPixels(onPageB->y + shiftY - vertex->y);
        QVERIFY2(std::abs(dx - joint.x * 25.4) < 0.2 && std::abs(dy + joint.y * 25.4) < 0.2,
                 qPrintable(QStringLiteral("joint %1: %2, %3 mm from the vertex, the table says %4, %5")
                                .arg(piece.piece)
                                .arg(dx)
                                .arg(-dy)
                                .arg(joint.x * 25.4)
                                .arg(joint.y * 25.4)));
        ++measured;
    }
    // The loop may skip joints for several reasons, so a minimum is demanded to keep the test from
    // passing on none.
    QVERIFY2(measured >= 2, qPrintable(QString::number(measured)));
}

// With no overlap the pages butt together: the crosses sit on the shared edge, at the same
// height on both pages.
void PdfPagesTest::crossesWithoutOverlapSitOnTheEdges()
{
    BuildSettings s = Dish(48, 12);
    s.overlap = 0;
    const PagedDocument doc = MakeDocument(DrawingKind::Rib, s, ".");
    const TiledDrawing& part = doc.parts[0];
    const PageTiling& g = part.tiling;
    // Two printed neighbours side by side.
    const PageTile* a = nullptr;
    const PageTile* b = nullptr;
    for (const auto& t : g.printed) {
        const int right = g.numberAt(t.row, t.column + 1);
        if (right > 0) {
            a = &t;
            b = &g.printed[std::size_t(right - 1)];
            break;
        }
    }
    QVERIFY(a && b);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::vector<QImage> pages = Render(doc, dir);
    QCOMPARE(std::int64_t(pages.size()), doc.pageCount);
    const QImage& pageA = pages[std::size_t(part.firstPage + a->number - 2)];
    const QImage& pageB = pages[std::size_t(part.firstPage + b->number - 2)];
    const double tileW = g.tileWidth * g.millimetresPerUnit;
    const double tileH = g.tileHeight * g.millimetresPerUnit;
    // The longest dark run across the window, in mm: a cross's arm, not the frame's edge.
    const auto arm = [](const QImage& page, double xMm, double yMm) {
        int longest = 0;
        for (int y = qRound(PixelsFromMm(yMm - 0.3)); y <= qRound(PixelsFromMm(yMm + 0.3)); ++y) {
            int run = 0;
            for (int x = qRound(PixelsFromMm(xMm - kCrossArmMm - 1));
                 x <= qRound(PixelsFromMm(xMm + kCrossArmMm + 1)); ++x) {
                run = Darkness(page, x, y) >= 80 ? run + 1 : 0;
                longest = std::max(longest, run);
            }
        }
        return MmFromPixels(longest);
    };
    int found = 0;
    for (double f : {0.25, 0.75}) {
        // Near its share of the edge, moved off the drawing where a line comes too close.
        const double preferred = kPageMarginMm + f * tileH;
        double y = preferred;
        bool seen = false;
        for (double d = 0; d < tileH / 4 && !seen; d += 0.25) {
            for (double at : {preferred + d, preferred - d}) {
                seen = std::abs(arm(pageA, kPageMarginMm + tileW, at) - 2 * kCrossArmMm) < 0.5;
                if (seen) {
                    y = at;
                    break;
                }
            }
        }
        QVERIFY2(std::abs(arm(pageA, kPageMarginMm + tileW, y) - 2 * kCrossArmMm) < 0.5,
                 "no cross on the right edge");
        QVERIFY2(std::abs(arm(pageB, kPageMarginMm, y) - 2 * kCrossArmMm) < 0.5, "no cross on the left edge");
        const auto onA = FindCross(pageA, kPageMarginMm + tileW, y, kCrossArmMm, false);
        const auto onB = FindCross(pageB, kPageMarginMm, y, kCrossArmMm, false);
        if (!onA || !onB) continue;
        QVERIFY2(std::abs(MmFromPixels(onA->x) - (kPageMarginMm + tileW)) < 0.2, "cross off the right edge");
        QVERIFY2(std::abs(MmFromPixels(onB->x) - kPageMarginMm) < 0.2, "cross off the left edge");
        QVERIFY(std::abs(MmFromPixels(onA->y - onB->y)) < 0.2);
        ++found;
    }
    QVERIFY(found >= 1);
}

void PdfPagesTest::printedPagesAreThoseHoldingPieces_data()
{
    QTest::addColumn<DrawingKind>("kind");
    QTest::addColumn<LengthUnit>("unit");
    QTest::addColumn<double>("diameter");
    QTest::addColumn<double>("depth");
    QTest::addColumn<int>("pieces");
    QTest::addColumn<double>("overlap");  // mm
    QTest::newRow("rings 36 x 9 in") << DrawingKind::Rings << LengthUnit::Inch << 36.0 << 9.0 << 1 << 10.0;
    QTest::newRow("template 36 x 9 in, no overlap")
        << DrawingKind::Template << LengthUnit::Inch << 36.0 << 9.0 << 1 << 0.0;
    QTest::newRow("rings 1500 x 180 mm")
        << DrawingKind::Rings << LengthUnit::Millimetre << 1500.0 << 180.0 << 1 << 10.0;
    QTest::newRow("rings 3 m in 8") << DrawingKind::Rings << LengthUnit::Inch << 118.0 << 20.0 << 8 << 10.0;
    QTest::newRow("petal 900 x 225 mm")
        << DrawingKind::Petal << LengthUnit::Millimetre << 900.0 << 225.0 << 1 << 10.0;
}

// Every drawing painted whole at 1 px per mm: each printed tile has ink in it, no tile left
// out has any.
void PdfPagesTest::printedPagesAreThoseHoldingPieces()
{
    QFETCH(DrawingKind, kind);
    QFETCH(LengthUnit, unit);
    QFETCH(double, diameter);
    QFETCH(double, depth);
    QFETCH(int, pieces);
    QFETCH(double, overlap);
    BuildSettings s = Dish(diameter, depth, 16, unit);
    s.pieces = pieces;
    // The overlap column is in millimetres for every row, but the settings hold it in the
    // drawing's own unit: 10 mm becomes about 0.394 in an inch row.
    s.overlap = overlap / MillimetresPerUnit(unit);
    const PagedDocument doc = MakeDocument(kind, s, ".");
    QVERIFY(!doc.tooManyPages());
    int printed = 0;
    for (const auto& part : doc.parts) {
        const PageTiling& g = part.tiling;
        const double perUnit = g.millimetresPerUnit;  // 1 px per mm
        // Each tile after the first adds its width less the overlap. Three columns of width 7 that
        // overlap by 0.5 cover 3 * 6.5 + 0.5 = 20 units.
        const double width = (g.columns * (g.tileWidth - g.overlap) + g.overlap) * perUnit;
        const double height = (g.rows * (g.tileHeight - g.overlap) + g.overlap) * perUnit;
        QImage image(int(std::ceil(width)) + 1, int(std::ceil(height)) + 1, QImage::Format_Grayscale8);
        image.fill(Qt::white);
        // QTransform applies the call made last to a point first, so a point is moved and then
        // scaled: x becomes (x - left) * perUnit and y becomes (top - y) * perUnit, which puts the
        // drawing's top left corner at pixel (0, 0).
        QTransform t;
        t.scale(perUnit, -perUnit);
        t.translate(-g.left, -g.top);
        {
            QPainter painter(&image);
            PaintDrawing(painter, part.drawing, t, 1.0);
        }
        // Looks for ink inside the tile, widened by grow pixels on every side or narrowed when
        // grow is negative. A tile over columns 100 to 300 is searched from 98 to 302 with 2, and
        // from 102 to 298 with -2. The top corner uses maxY because the transform flips y.
        const auto inked = [&](const PageTile& tile, int grow) {
            const QPointF a = t.map(QPointF(tile.area.minX, tile.area.maxY));
            const QPointF b = t.map(QPointF(tile.area.maxX, tile.area.minY));
            for (int y = std::max(0, int(a.y()) - grow); y <= std::min(image.height() - 1, int(b.y()) + grow);
                 ++y) {
                for (int x = std::max(0, int(a.x()) - grow);
                     x <= std::min(image.width() - 1, int(b.x()) + grow); ++x) {
                    // Grey levels from 250 up count as blank, so the faintest traces of smoothing
                    // are not taken for ink.
                    if (qGray(image.pixel(x, y)) < 250) return true;
                }
            }
            return false;
        };
        for (int r = 1; r <= g.rows; ++r) {
            for (int c = 1; c <= g.columns; ++c) {
                const PageTile tile = g.tile(r, c);
                // Edges a pixel wide either way: a line on the border belongs to both.
                if (tile.number > 0) {
                    ++printed;
                    QVERIFY2(inked(tile, 2),
                             qPrintable(QStringLiteral("%1: page %2 (row %3, column %4) is empty")
                                            .arg(QString::fromStdString(part.drawing.name))
                                            .arg(part.firstPage + tile.number - 1)
                                            .arg(r)
                                            .arg(c)));
                } else {
                    QVERIFY2(!inked(tile, -2),
                             qPrintable(QStringLiteral("%1: row %2, column %3 left out, not empty")
                                            .arg(QString::fromStdString(part.drawing.name))
                                            .arg(r)
                                            .arg(c)));
                }
            }
        }
    }
    // Ties the tiles counted here to the document: its pages are the summary pages plus one for
    // each printed tile.
    QCOMPARE(doc.pageCount, doc.summaryLayout.pages + printed);
}

QTEST_MAIN(PdfPagesTest)
#include "pdf_pages.moc"
