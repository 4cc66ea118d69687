#include <QtTest>

#include <QFontInfo>
#include <QFontMetricsF>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "DishSettings.h"
#include "DrawingReaders.h"
#include "PdfContent.h"
#include "PageImages.h"
#include "sheets/DrawingSet.h"
#include "sheets/LineStyles.h"
#include "drawing/DrawingPainter.h"
#include "drawing/FormatBytes.h"

using namespace orvanta::tables;
using namespace orvanta::sheets;
using namespace orvanta::drawing;

Q_DECLARE_METATYPE(orvanta::sheets::DrawingKind)
Q_DECLARE_METATYPE(orvanta::tables::LengthUnit)
Q_DECLARE_METATYPE(orvanta::tables::BuildSettings)

namespace {

// Dark pixels inside the square, a millimetre in from its outline.
int InkInside(const QImage& page, const SquareSides& square)
{
    int dark = 0;
    const int x0 = qRound(PixelsFromMm(square.leftMm + 1));
    const int x1 = qRound(PixelsFromMm(square.leftMm + square.width - 1));
    const int y0 = qRound(PixelsFromMm(square.bottomMm - square.height + 1));
    const int y1 = qRound(PixelsFromMm(square.bottomMm - 1));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) dark += Darkness(page, x, y) >= 80;
    return dark;
}

QString PageText(const QString& pdf, int page)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                          QString::number(page), pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).simplified();
}

// The alignment crosses of a page, in mm from its top-left: a level and an upright line of a
// cross's length through the same middle.
std::vector<QPointF> Crosses(const PdfPage& page)
{
    constexpr double kPtPerMm = 72 / 25.4;
    const double arm = 2 * kCrossArmMm * kPtPerMm;
    std::vector<QPointF> found;
    for (const QLineF& a : page.lines) {
        if (std::abs(a.dy()) > 1e-3 || std::abs(std::abs(a.dx()) - arm) > 0.05) continue;
        for (const QLineF& b : page.lines) {
            if (std::abs(b.dx()) > 1e-3 || std::abs(std::abs(b.dy()) - arm) > 0.05) continue;
            if (QLineF(a.center(), b.center()).length() > 0.05) continue;
            found.push_back({a.center().x() / kPtPerMm, (page.heightPt - a.center().y()) / kPtPerMm});
        }
    }
    return found;
}

// Dark pixels in the square around a cross that are not on its arms' lines.
int StrayInk(const QImage& page, QPointF centreMm, double reachMm)
{
    const int cx = qRound(PixelsFromMm(centreMm.x()));
    const int cy = qRound(PixelsFromMm(centreMm.y()));
    const int r = qRound(PixelsFromMm(reachMm));
    const int line = qRound(PixelsFromMm(0.4));
    int stray = 0;
    for (int y = cy - r; y <= cy + r; ++y)
        for (int x = cx - r; x <= cx + r; ++x) {
            if (std::abs(x - cx) <= line || std::abs(y - cy) <= line) continue;
            if (x >= 0 && y >= 0 && x < page.width() && y < page.height())
                stray += Darkness(page, x, y) >= 80;
        }
    return stray;
}

// The calibration square of a PDF page as drawn: the upright rectangle of a side's size, in
// mm from the paper's top-left corner.
std::optional<QRectF> DrawnSquare(const PdfPage& page, double sideMm)
{
    constexpr double kPtPerMm = 72 / 25.4;
    for (const QRectF& r : page.rects) {
        if (std::abs(r.width() / kPtPerMm - sideMm) > 0.01 || std::abs(r.height() / kPtPerMm - sideMm) > 0.01)
            continue;
        return QRectF(r.left() / kPtPerMm, (page.heightPt - r.bottom()) / kPtPerMm, sideMm, sideMm);
    }
    return std::nullopt;
}

// Whether the segment from a to b passes through the rectangle (Liang-Barsky clipping).
bool SegmentMeets(QPointF a, QPointF b, const QRectF& r)
{
    double t0 = 0;
    double t1 = 1;
    const double d[2] = {b.x() - a.x(), b.y() - a.y()};
    const double lo[2] = {r.left() - a.x(), r.top() - a.y()};
    const double hi[2] = {r.right() - a.x(), r.bottom() - a.y()};
    for (int k = 0; k < 2; ++k) {
        if (d[k] == 0) {
            if (lo[k] > 0 || hi[k] < 0) return false;
            continue;
        }
        double ta = lo[k] / d[k];
        double tb = hi[k] / d[k];
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (t0 > t1) return false;
    }
    return true;
}

// What of the drawing the rectangle (mm on the tile's page) lies over: a piece's outline, line
// or arc, or a word's box; empty when nothing.
QString InkUnder(const PageTiling& g, const PageTile& tile, const Drawing& drawing, const QRectF& r)
{
    const auto page = [&](DrawingPoint p) {
        const DrawingPoint mm = g.toPageMm(tile, p);
        return QPointF(mm.x, mm.y);
    };
    const auto chain = [&](const std::vector<DrawingPoint>& points, bool closed) {
        for (std::size_t i = 0; i + 1 < points.size() + (closed ? 1 : 0); ++i)
            if (SegmentMeets(page(points[i]), page(points[(i + 1) % points.size()]), r)) return true;
        return false;
    };
    for (const DrawingPiece& piece : drawing.pieces) {
        const QString id = QString::fromStdString(piece.id);
        for (const auto& outline : piece.outlines)
            if (chain(outline, true)) return id + QStringLiteral(" outline");
        for (const DrawingElement& e : piece.elements) {
            if (const auto* line = std::get_if<DrawingPolyline>(&e.shape)) {
                if (chain(line->points, line->closed)) return id + QStringLiteral(" polyline");
            } else if (const auto* l = std::get_if<DrawingLine>(&e.shape)) {
                if (chain({l->from, l->to}, false)) return id + QStringLiteral(" line");
            } else if (const auto* arc = std::get_if<DrawingArc>(&e.shape)) {
                std::vector<DrawingPoint> points;
                for (int k = 0; k <= 720; ++k) {
                    const double deg = (arc->startDeg + arc->sweepDeg * k / 720) * M_PI / 180;
                    points.push_back({arc->centre.x + arc->radius * std::cos(deg),
                                      arc->centre.y + arc->radius * std::sin(deg)});
                }
                if (chain(points, false)) return id + QStringLiteral(" arc");
            } else {
                const DrawingExtents b = ExtentsOf(e.shape);
                const QRectF box(page({b.minX, b.maxY}), page({b.maxX, b.minY}));
                if (box.intersects(r)) {
                    const auto* text = std::get_if<DrawingText>(&e.shape);
                    return id
                           + QStringLiteral(" \"%1\"").arg(text ? QString::fromStdString(text->text)
                                                                : "mark");
                }
            }
        }
    }
    return {};
}

}  // namespace

// The furniture printed on the pages beside the drawing.
class PageFurnitureTest : public QObject {
    Q_OBJECT

private slots:
    void advancesAreTheFonts_data();
    void advancesAreTheFonts();
    void mapNumbersApart_data();
    void mapNumbersApart();
    void crossesStandClear_data();
    void crossesStandClear();
    void calibrationSquareNeverOverInk_data();
    void calibrationSquareNeverOverInk();
    void squareOffEveryPiece_data();
    void squareOffEveryPiece();
};

void PageFurnitureTest::advancesAreTheFonts_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("title") << QStringLiteral("rib: D 36 in, d 9 in, f 9.000 in, S 16, 12 ribs");
    QTest::newRow("capitals") << QStringLiteral("MAXIMUM WIDTH WWW");
    QTest::newRow("narrow") << QStringLiteral("illi: 1.111 |||");
    QTest::newRow("degrees and dashes") << QStringLiteral("angle 359.299\u00b0 \u2013 apex rings 2\u20138");
    QTest::newRow("band arrows") << QStringLiteral(
        "\u25c0 calibration square 2 in \u00d7 2 in (50.8 mm) \u2192");
    QTest::newRow("Latin-1") << QStringLiteral("\u00c5ngstr\u00f6m \u00e9t\u00e9 \u00df");
}

// The sheets' table of advances against the font as Qt lays it out at a large size, where
// hinting cannot round: the same within kerning.
void PageFurnitureTest::advancesAreTheFonts()
{
    QFETCH(QString, text);
    constexpr double kEmPixels = 1000;
    const QFont font = DrawingFont("DejaVu Sans", kEmPixels);
    QCOMPARE(QFontInfo(font).family(), QStringLiteral("DejaVu Sans"));
    const double qt = QFontMetricsF(font).horizontalAdvance(text);
    const double cap = StyleOf(LineKind::Text).capHeightPerEm * kEmPixels;
    const double ours = TextAdvance(text.toStdString(), cap);
    QVERIFY2(std::abs(ours - qt) <= 0.015 * qt,
             qPrintable(QStringLiteral("%1 against Qt's %2").arg(ours).arg(qt)));
    // The table's cap height is the font's too, so heights in the drawing are what prints.
    QVERIFY(std::abs(QFontMetricsF(font).capHeight() - cap) <= 0.01 * cap);
}

void PageFurnitureTest::mapNumbersApart_data()
{
    QTest::addColumn<DrawingKind>("kind");
    QTest::addColumn<LengthUnit>("unit");
    QTest::addColumn<double>("diameter");
    QTest::addColumn<double>("depth");
    QTest::addColumn<int>("segments");
    QTest::newRow("rings 200 x 20 mm, S 20")
        << DrawingKind::Rings << LengthUnit::Millimetre << 200.0 << 20.0 << 20;
    QTest::newRow("petal 36 x 9 in") << DrawingKind::Petal << LengthUnit::Inch << 36.0 << 9.0 << 16;
    QTest::newRow("rings 36 x 9 in") << DrawingKind::Rings << LengthUnit::Inch << 36.0 << 9.0 << 16;
}

// On the assembly map a page's number and a piece's number never print over each other: the
// words of the first page's upper half that are numbers, of two sizes, keep apart.
void PageFurnitureTest::mapNumbersApart()
{
    QFETCH(DrawingKind, kind);
    QFETCH(LengthUnit, unit);
    QFETCH(double, diameter);
    QFETCH(double, depth);
    QFETCH(int, segments);
    const PagedDocument doc = MakeDocument(kind, Dish(diameter, depth, segments, unit), ".");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("doc.pdf"));
    const PaintedBytes pdf = PdfBytes(doc);
    QVERIFY(pdf.done() && WriteAll(path, pdf.bytes));
    QProcess p;
    p.start(QStringLiteral("pdftotext"),
            {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
             QStringLiteral("-bbox"), path, QStringLiteral("-")});
    QVERIFY(p.waitForFinished(60000));
    const QString xml = QString::fromUtf8(p.readAllStandardOutput());
    const QRegularExpression word(QStringLiteral(
        R"re(xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">(\d+)</word>)re"));
    // Below the map, the band's words hold numbers too; the drawing's own words, shrunk on the
    // map, are far smaller than either kind of number.
    std::vector<QRectF> numbers;
    const double bandTop = (PaperSizeMm(doc.paper).heightMm - kPageMarginMm - kInfoBandMm) * 72 / 25.4;
    double tallest = 0;
    for (auto m = word.globalMatch(xml); m.hasNext();) {
        const auto w = m.next();
        const QRectF box(QPointF(w.captured(1).toDouble(), w.captured(2).toDouble()),
                         QPointF(w.captured(3).toDouble(), w.captured(4).toDouble()));
        if (box.bottom() >= bandTop) continue;
        // The font's line box, trimmed to about its digits' ink.
        numbers.push_back(box.adjusted(0, box.height() * 0.2, 0, -box.height() * 0.2));
        tallest = std::max(tallest, box.height());
    }
    numbers.erase(std::remove_if(numbers.begin(), numbers.end(),
                                 [&](const QRectF& r) { return r.height() < 0.3 * 0.6 * tallest; }),
                  numbers.end());
    QVERIFY(numbers.size() >= 4);
    for (std::size_t i = 0; i < numbers.size(); ++i)
        for (std::size_t j = i + 1; j < numbers.size(); ++j) {
            const double a = numbers[i].height();
            const double b = numbers[j].height();
            if (std::abs(a - b) < 0.1 * std::max(a, b)) continue;  // two of a kind
            QVERIFY2(!numbers[i].intersects(numbers[j]),
                     qPrintable(QStringLiteral("numbers at %1,%2 and %3,%4 overlap")
                                    .arg(numbers[i].x())
                                    .arg(numbers[i].y())
                                    .arg(numbers[j].x())
                                    .arg(numbers[j].y())));
        }
}

void PageFurnitureTest::crossesStandClear_data()
{
    QTest::addColumn<DrawingKind>("kind");
    QTest::addColumn<LengthUnit>("unit");
    QTest::addColumn<double>("diameter");
    QTest::addColumn<double>("depth");
    QTest::newRow("rings 36 x 9 in") << DrawingKind::Rings << LengthUnit::Inch << 36.0 << 9.0;
    QTest::newRow("petal 60 x 15 in") << DrawingKind::Petal << LengthUnit::Inch << 60.0 << 15.0;
    QTest::newRow("rib 1500 x 400 mm") << DrawingKind::Rib << LengthUnit::Millimetre << 1500.0 << 400.0;
}

// A cross is found again only where nothing else is drawn across it: no line or word of the
// drawing comes within its arms, on any page where the drawing leaves a place for it.
void PageFurnitureTest::crossesStandClear()
{
    QFETCH(DrawingKind, kind);
    QFETCH(LengthUnit, unit);
    QFETCH(double, diameter);
    QFETCH(double, depth);
    const PagedDocument doc = MakeDocument(kind, Dish(diameter, depth, 16, unit), ".");
    QVERIFY(!doc.tooManyPages());
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("doc.pdf"));
    const PaintedBytes pdf = PdfBytes(doc);
    QVERIFY(pdf.done() && WriteAll(path, pdf.bytes));
    const std::vector<QImage> images = RenderPdf(path, dir.path());
    const std::vector<PdfPage> pages = PdfPages(pdf.bytes);
    QCOMPARE(images.size(), pages.size());
    int crosses = 0;
    int busy = 0;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        for (const QPointF& c : Crosses(pages[i])) {
            ++crosses;
            const int stray = StrayInk(images[i], c, kCrossArmMm);
            busy += stray > 0;
        }
    }
    QVERIFY(crosses > 8);
    QVERIFY2(busy == 0,
             qPrintable(QStringLiteral("%1 of %2 crosses with ink across them").arg(busy).arg(crosses)));
}

void PageFurnitureTest::calibrationSquareNeverOverInk_data()
{
    QTest::addColumn<DrawingKind>("kind");
    QTest::addColumn<LengthUnit>("unit");
    QTest::addColumn<double>("diameter");
    QTest::addColumn<double>("depth");
    QTest::newRow("petal 36 x 9 in") << DrawingKind::Petal << LengthUnit::Inch << 36.0 << 9.0;
    QTest::newRow("rings 200 x 20 mm") << DrawingKind::Rings << LengthUnit::Millimetre << 200.0 << 20.0;
    QTest::newRow("rib 40 x 25 in") << DrawingKind::Rib << LengthUnit::Inch << 40.0 << 25.0;
}

// Every page either shows a clean square, nothing inside its outline, or tells where the
// square is; the page it points to has one.
void PageFurnitureTest::calibrationSquareNeverOverInk()
{
    QFETCH(DrawingKind, kind);
    QFETCH(LengthUnit, unit);
    QFETCH(double, diameter);
    QFETCH(double, depth);
    const PagedDocument doc = MakeDocument(kind, Dish(diameter, depth, 16, unit), ".");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("doc.pdf"));
    const PaintedBytes pdf = PdfBytes(doc);
    QVERIFY(pdf.done() && WriteAll(path, pdf.bytes));
    const std::vector<QImage> pages = RenderPdf(path, dir.path());
    QCOMPARE(std::int64_t(pages.size()), doc.pageCount);
    const double side = unit == LengthUnit::Inch ? 50.8 : 50.0;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const auto square = FindSquare(pages[i], side);
        if (square) {
            QVERIFY2(InkInside(pages[i], *square) == 0,
                     qPrintable(QStringLiteral("ink in the square of page %1").arg(i + 1)));
            continue;
        }
        QVERIFY2(i > 0, "no square on the first page");
        QVERIFY2(PageText(path, int(i) + 1).contains(QStringLiteral("on page 1")),
                 qPrintable(QStringLiteral("page %1 has no square and says not where").arg(i + 1)));
    }
}

void PageFurnitureTest::squareOffEveryPiece_data()
{
    QTest::addColumn<DrawingKind>("kind");
    QTest::addColumn<BuildSettings>("settings");
    const auto on = [](BuildSettings s, Paper paper) {
        s.paper = paper;
        return s;
    };
    for (Paper paper : {Paper::Letter, Paper::A4}) {
        const char* name = paper == Paper::Letter ? "letter" : "a4";
        QTest::addRow("rings 36 x 9 in, %s", name) << DrawingKind::Rings << on(Dish(36, 9), paper);
        QTest::addRow("rings 200 x 20 mm S 20, %s", name)
            << DrawingKind::Rings << on(Dish(200, 20, 20, LengthUnit::Millimetre), paper);
        QTest::addRow("rings 900 x 230 mm, %s", name)
            << DrawingKind::Rings << on(Dish(900, 230, 16, LengthUnit::Millimetre), paper);
        QTest::addRow("rings 24 x 4 in S 24, %s", name) << DrawingKind::Rings << on(Dish(24, 4, 24), paper);
        QTest::addRow("petal 36 x 9 in, %s", name) << DrawingKind::Petal << on(Dish(36, 9), paper);
        QTest::addRow("petal 12 x 3 in, %s", name) << DrawingKind::Petal << on(Dish(12, 3), paper);
        QTest::addRow("rib 40 x 25 in, %s", name) << DrawingKind::Rib << on(Dish(40, 25), paper);
        QTest::addRow("rib 1500 x 400 mm, %s", name)
            << DrawingKind::Rib << on(Dish(1500, 400, 16, LengthUnit::Millimetre), paper);
        QTest::addRow("template 36 x 9 in, %s", name) << DrawingKind::Template << on(Dish(36, 9), paper);
        QTest::addRow("template 7 x 1.1 ft, %s", name)
            << DrawingKind::Template << on(Dish(7, 1.1, 16, LengthUnit::Foot), paper);
    }
    // A cross of the left strip, moved down off the rings, reached the square's corner.
    QTest::newRow("rings 292 x 29 mm S 22, a4")
        << DrawingKind::Rings << on(Dish(292, 29, 22, LengthUnit::Millimetre), Paper::A4);
}

// On every page of tiles, packed or cut from a larger piece, the square as drawn lies over no
// outline, line or word of the drawing; a page without one says where it is.
void PageFurnitureTest::squareOffEveryPiece()
{
    QFETCH(DrawingKind, kind);
    QFETCH(BuildSettings, settings);
    const PagedDocument doc = MakeDocument(kind, settings, ".");
    QVERIFY(doc.valid && !doc.tooManyPages());
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("doc.pdf"));
    const PaintedBytes pdf = PdfBytes(doc);
    QVERIFY(pdf.done() && WriteAll(path, pdf.bytes));
    const std::vector<PdfPage> pages = PdfPages(pdf.bytes);
    QCOMPARE(std::int64_t(pages.size()), doc.pageCount);
    const double side = CalibrationSquareMm(settings.unit);
    int squares = 0;
    for (int page = 1; page <= int(pages.size()); ++page) {
        const PdfPage& drawn = pages[std::size_t(page - 1)];
        const std::optional<QRectF> square = DrawnSquare(drawn, side);
        const TiledDrawing* part = doc.partOf(page);
        if (!part) {
            QVERIFY2(square, qPrintable(QStringLiteral("no square on summary page %1").arg(page)));
            continue;
        }
        if (!square) {
            QVERIFY2(PageText(path, page).contains(QStringLiteral("on page 1")),
                     qPrintable(QStringLiteral("page %1 has no square and says not where").arg(page)));
            continue;
        }
        ++squares;
        const PageTile& tile = part->tiling.printed[std::size_t(page - part->firstPage)];
        // The drawing is printed within the tile's frame only.
        const PageTiling& g = part->tiling;
        const QRectF frame(kPageMarginMm, kPageMarginMm, g.tileWidth * g.millimetresPerUnit,
                           g.tileHeight * g.millimetresPerUnit);
        const QRectF over = square->intersected(frame);
        const QString under = over.isEmpty() ? QString() : InkUnder(g, tile, part->drawing, over);
        QVERIFY2(under.isEmpty(),
                 qPrintable(QStringLiteral("page %1: the square over %2").arg(page).arg(under)));
        // Nor does a cross of the strips, painted after the square.
        for (const QPointF& c : Crosses(drawn)) {
            const QRectF arms(c.x() - kCrossArmMm, c.y() - kCrossArmMm, 2 * kCrossArmMm, 2 * kCrossArmMm);
            QVERIFY2(!arms.intersects(*square),
                     qPrintable(QStringLiteral("page %1: a cross at %2, %3 mm on the square")
                                    .arg(page)
                                    .arg(c.x())
                                    .arg(c.y())));
        }
    }
    QVERIFY(squares > 0);
}

QTEST_MAIN(PageFurnitureTest)
#include "page_furniture.moc"
