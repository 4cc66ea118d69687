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

QTEST_MAIN(PageFurnitureTest)
#include "page_furniture.moc"
