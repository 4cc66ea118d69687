#include <QtTest>

#include <cmath>
#include <set>

#include "PdfContent.h"
#include "sheets/PagedDocument.h"
#include "drawing/FormatBytes.h"

using namespace orvanta::tables;
using namespace orvanta::sheets;
using namespace orvanta::drawing;

// What the PDF's pages say, read from their content streams: the curves as written, the words
// in the text layer, the document's dictionaries.

namespace {

constexpr double kMmPerPoint = 25.4 / 72;

// A whole flat ring of the given outer radius (mm), 100 mm wide.
Drawing Ring(double radius)
{
    Drawing d;
    d.name = "ring";
    d.title = "one ring";
    d.unit = LengthUnit::Millimetre;
    DrawingPiece piece;
    piece.id = "ring";
    piece.add(DrawingRole::Cut, DrawingArc {{0, 0}, radius, 0, 360});
    piece.add(DrawingRole::Cut, DrawingArc {{0, 0}, radius - 100, 0, 360});
    d.pieces.push_back(piece);
    return d;
}

PagedDocument RingDocument(double radius)
{
    return Paginate("ring", {}, {Ring(radius)}, Paper::A0, 10);
}

}  // namespace

class PdfContentTest : public QObject {
    Q_OBJECT

private slots:
    void arcsStayOnTheCircle();
};

// On the largest ring the page limit lets through, every point of every curve lies within
// 0.05 mm of its circle on paper.
void PdfContentTest::arcsStayOnTheCircle()
{
    double fits = 1000;
    double refused = 1e6;
    QVERIFY(!RingDocument(fits).tooManyPages());
    QVERIFY(RingDocument(refused).tooManyPages());
    while (refused - fits > 1) {
        const double mid = (fits + refused) / 2;
        (RingDocument(mid).tooManyPages() ? refused : fits) = mid;
    }
    const PagedDocument doc = RingDocument(fits);
    const PaintedBytes pdf = PdfBytes(doc);
    QVERIFY(pdf.done());
    const std::vector<PdfPage> pages = PdfPages(pdf.bytes);
    QCOMPARE(static_cast<std::int64_t>(pages.size()), doc.pageCount);

    const TiledDrawing& part = doc.parts.at(0);
    const PageTiling& g = part.tiling;
    // The pages the outer circle runs through, away from their overlaps: each must draw it.
    std::set<int> crossed;
    const double inset = g.overlap + 1;
    for (double a = 0; a < 2 * kPi; a += 1 / fits) {
        const DrawingPoint p {fits * std::cos(a), fits * std::sin(a)};
        for (int r = 1; r <= g.rows; ++r) {
            for (int c = 1; c <= g.columns; ++c) {
                const PageTile t = g.tile(r, c);
                if (p.x > t.area.minX + inset && p.x < t.area.maxX - inset && p.y > t.area.minY + inset
                    && p.y < t.area.maxY - inset)
                    crossed.insert(part.firstPage + t.number - 1);
            }
        }
    }
    QVERIFY(!crossed.empty());
    std::size_t curves = 0;
    double worst = 0;
    int pagesWithArcs = 0;
    for (int r = 1; r <= g.rows; ++r) {
        for (int c = 1; c <= g.columns; ++c) {
            const PageTile tile = g.tile(r, c);
            const PdfPage& page = pages.at(static_cast<std::size_t>(part.firstPage + tile.number - 2));
            const DrawingPoint centre = g.toPageMm(tile, {0, 0});
            pagesWithArcs += !page.curves.empty();
            if (crossed.count(part.firstPage + tile.number - 1))
                QVERIFY2(!page.curves.empty(),
                         qPrintable(
                             QStringLiteral("page %1 lacks its arc").arg(part.firstPage + tile.number - 1)));
            for (const PdfCurve& curve : page.curves) {
                ++curves;
                auto radiusAt = [&](double t) {
                    const QPointF p = PdfCurveAt(curve, t);
                    return std::hypot(p.x() * kMmPerPoint - centre.x,
                                      (page.heightPt - p.y()) * kMmPerPoint - centre.y);
                };
                // The curve belongs to the circle its start lies on.
                const double start = radiusAt(0);
                const double radius =
                    std::abs(start - fits) < std::abs(start - (fits - 100)) ? fits : fits - 100;
                for (int k = 0; k <= 64; ++k) worst = std::max(worst, std::abs(radiusAt(k / 64.0) - radius));
            }
        }
    }
    qInfo("ring of %.0f mm on %lld pages: %zu curves on %d pages, farthest %.4f mm off", fits,
          static_cast<long long>(doc.pageCount), curves, pagesWithArcs, worst);
    QVERIFY2(worst <= 0.05, qPrintable(QStringLiteral("%1 mm off the circle").arg(worst)));
}

QTEST_MAIN(PdfContentTest)
#include "pdf_content.moc"
