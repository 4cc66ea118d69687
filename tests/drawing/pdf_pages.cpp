#include <QtTest>

#include <QTemporaryDir>

#include <cmath>
#include <optional>

#include "DishSettings.h"
#include "DrawingReaders.h"
#include "PageImages.h"
#include "tables/BuildTables.h"
#include "sheets/DrawingBuilders.h"
#include "sheets/DrawingSet.h"
#include "drawing/FormatBytes.h"

using namespace orvanta::tables;
using namespace orvanta::sheets;
using namespace orvanta::drawing;

Q_DECLARE_METATYPE(orvanta::sheets::DrawingKind)
Q_DECLARE_METATYPE(orvanta::tables::LengthUnit)

namespace {

// The pages of the document as printed at 300 dpi.
std::vector<QImage> Render(const PagedDocument& doc, const QTemporaryDir& dir)
{
    const auto bytes = PdfBytes(doc);
    const QString path = dir.filePath(QStringLiteral("doc.pdf"));
    if (!bytes || !WriteAll(path, *bytes)) return {};
    return RenderPdf(path, dir.path());
}

struct Found {
    double x = 0;  // pixels
    double y = 0;
};

// The centre of a cross: the rows and columns that hold its long arms (lines through the
// centre only add to them). With `clean`, nothing when something else crosses the window,
// so that the caller can try another cross.
std::optional<Found> FindCross(const QImage& page, double xMm, double yMm, double armMm, bool clean)
{
    const int half = qRound(PixelsFromMm(armMm + 0.5));
    const int cx = qRound(PixelsFromMm(xMm));
    const int cy = qRound(PixelsFromMm(yMm));
    std::vector<int> rows(2 * half + 1, 0);
    std::vector<int> cols(2 * half + 1, 0);
    for (int dy = -half; dy <= half; ++dy) {
        for (int dx = -half; dx <= half; ++dx) {
            const int x = cx + dx;
            const int y = cy + dy;
            if (x < 0 || y < 0 || x >= page.width() || y >= page.height() || Darkness(page, x, y) < 80)
                continue;
            ++rows[dy + half];
            ++cols[dx + half];
        }
    }
    auto centre = [&](const std::vector<int>& counts, double& at) {
        const int peak = *std::max_element(counts.begin(), counts.end());
        // An arm is 2 * kCrossArmMm long; a stray line would make the window busier.
        if (clean && std::abs(MmFromPixels(peak) - 2 * armMm) > 1.0) return false;
        double weight = 0;
        double moment = 0;
        int touched = 0;
        for (std::size_t i = 0; i < counts.size(); ++i) {
            touched += counts[i] > 0;
            if (counts[i] < peak / 2) continue;
            weight += counts[i];
            moment += counts[i] * static_cast<double>(i);
        }
        // The other arm spans only its own length; a line passing through spans the window.
        if (clean && MmFromPixels(touched) > 2 * armMm + 0.6) return false;
        at = moment / weight - half;
        return true;
    };
    Found f;
    if (!centre(rows, f.y) || !centre(cols, f.x)) return std::nullopt;
    f.x += cx;
    f.y += cy;
    return f;
}

}  // namespace

class PdfPagesTest : public QObject {
    Q_OBJECT

private slots:
    void calibrationSquareOnEveryPage_data();
    void calibrationSquareOnEveryPage();
    void ribJointsAcrossJoinedPages();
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
        // The paper's own height, as rendered, places the square: 10 mm in from the corner.
        const double heightMm = MmFromPixels(pages[i].height());
        const auto square = MeasureSquare(pages[i], kPageMarginMm, heightMm - kPageMarginMm, side);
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
    const BuildSettings s = Dish(36, 9);
    const PagedDocument doc = MakeDocument(DrawingKind::Rib, s, ".");
    const PageTiling& g = doc.parts[0].tiling;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::vector<QImage> pages = Render(doc, dir);
    QCOMPARE(std::int64_t(pages.size()), doc.pageCount);

    // The page with the vertex and its right-hand neighbour.
    int row = 0;
    int column = 0;
    for (int r = 1; r <= g.rows && row == 0; ++r) {
        for (int c = 1; c <= g.columns; ++c) {
            const PageTile t = g.tile(r, c);
            if (t.area.minX < 0 && t.area.maxX > 0 && t.area.minY < 0 && t.area.maxY > 0) {
                row = r;
                column = c;
                break;
            }
        }
    }
    QVERIFY(row > 0 && column < g.columns);
    const PageTile a = g.tile(row, column);
    const PageTile b = g.tile(row, column + 1);
    const QImage& pageA = pages[std::size_t(a.number - 1)];
    const QImage& pageB = pages[std::size_t(b.number - 1)];

    // Lay B over A on a cross of their shared strip.
    const double o = g.overlap * 25.4;
    const double tileW = g.tileWidth * 25.4;
    const double tileH = g.tileHeight * 25.4;
    std::optional<Found> onA;
    std::optional<Found> onB;
    for (double f : {0.25, 0.75}) {
        // The window leaves out the strip's dashed edge and the tile frame, 5 mm away.
        onA = FindCross(pageA, kPageMarginMm + tileW - o / 2, kPageMarginMm + f * tileH, kCrossArmMm, true);
        onB = FindCross(pageB, kPageMarginMm + o / 2, kPageMarginMm + f * tileH, kCrossArmMm, true);
        if (onA && onB) break;
    }
    QVERIFY2(onA && onB, "no clean cross in the shared strip");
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
        if (mm.x < kPageMarginMm + 6 || mm.x > kPageMarginMm + tileW - 6 || mm.y < kPageMarginMm + 6
            || mm.y > kPageMarginMm + tileH - 6) {
            continue;
        }
        const auto onPageB = FindCross(pageB, mm.x, mm.y, jointArm, false);
        QVERIFY(onPageB);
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
    QVERIFY2(measured >= 2, qPrintable(QString::number(measured)));
}

QTEST_MAIN(PdfPagesTest)
#include "pdf_pages.moc"
