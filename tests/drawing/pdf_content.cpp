#include <QtTest>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>
#include <set>

#include "PdfContent.h"
#include "sheets/PagedDocument.h"
#include "drawing/DrawingFile.h"
#include "drawing/FormatBytes.h"

using orvanta::kPi;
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
    void noScalingAndDatesFromTheEpoch();
    void hiddenWordsStayOutOfTheTextLayer();
};

// On the largest ring the page limit lets through, every point of every curve lies within
// 0.05 mm of its circle on paper.
void PdfContentTest::arcsStayOnTheCircle()
{
    // Doubled until refused, then halved to within 20 mm: a far larger ring only costs time.
    double fits = 1000;
    QVERIFY(!RingDocument(fits).tooManyPages());
    double refused = 2 * fits;
    while (!RingDocument(refused).tooManyPages()) {
        fits = refused;
        refused *= 2;
        QVERIFY(refused < 1e7);
    }
    while (refused - fits > 20) {
        const double mid = (fits + refused) / 2;
        (RingDocument(mid).tooManyPages() ? refused : fits) = mid;
    }
    const PagedDocument doc = RingDocument(fits);
    const PaintedBytes pdf = PdfBytes(doc);
    QVERIFY(pdf.done());
    const std::vector<PdfPage> pages = PdfPages(pdf.bytes);
    QCOMPARE(static_cast<std::int64_t>(pages.size()), doc.pageCount);

    // The tiles the outer circle runs through, away from their overlaps: as many pages must
    // draw arcs.
    const PageTiling& g = doc.parts.at(0).tiling;
    std::set<std::pair<int, int>> crossed;
    const double inset = g.overlap + 1;
    // Every 50 mm along the circle; only the tiles about the grid's step from the point.
    const double stepX = g.tileWidth - g.overlap;
    const double stepY = g.tileHeight - g.overlap;
    for (double a = 0; a < 2 * kPi; a += 50 / fits) {
        const DrawingPoint p {fits * std::cos(a), fits * std::sin(a)};
        const int column = static_cast<int>(std::floor((p.x - g.left) / stepX)) + 1;
        const int row = static_cast<int>(std::floor((g.top - p.y) / stepY)) + 1;
        for (int r = std::max(1, row - 1); r <= std::min<int>(static_cast<int>(g.rows), row + 1); ++r) {
            for (int c = std::max(1, column - 1); c <= std::min<int>(static_cast<int>(g.columns), column + 1);
                 ++c) {
                const PageTile t = g.tile(r, c);
                if (p.x > t.area.minX + inset && p.x < t.area.maxX - inset && p.y > t.area.minY + inset
                    && p.y < t.area.maxY - inset)
                    crossed.insert({r, c});
            }
        }
    }
    QVERIFY(!crossed.empty());
    // A curve's ends lie on its circle; with the radius known they give the centre, on the side
    // away from which the curve bends. Every point between must keep to that circle.
    auto strays = [&](const PdfCurve& curve) {
        auto mm = [](QPointF p) { return QPointF(p.x() * kMmPerPoint, p.y() * kMmPerPoint); };
        const QPointF a = mm(curve.p[0]);
        const QPointF b = mm(curve.p[3]);
        const QPointF middle = (a + b) / 2;
        const QPointF chord = b - a;
        const double half = std::hypot(chord.x(), chord.y()) / 2;
        const QPointF normal = QPointF(-chord.y(), chord.x()) / std::max(2 * half, 1e-12);
        const QPointF bend = mm(PdfCurveAt(curve, 0.5)) - middle;
        double best = 1e9;
        for (double radius : {fits, fits - 100}) {
            if (half > radius) continue;
            const double reach = std::sqrt(radius * radius - half * half);
            const double side = QPointF::dotProduct(bend, normal) > 0 ? -1 : 1;
            const QPointF centre = middle + normal * (side * reach);
            double off = 0;
            for (int k = 0; k <= 64; ++k) {
                const QPointF p = mm(PdfCurveAt(curve, k / 64.0)) - centre;
                off = std::max(off, std::abs(std::hypot(p.x(), p.y()) - radius));
            }
            best = std::min(best, off);
        }
        return best;
    };
    std::size_t curves = 0;
    double worst = 0;
    int pagesWithArcs = 0;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        // Tiles only: the map draws the ring reduced.
        if (doc.partOf(static_cast<int>(i + 1)) == nullptr) continue;
        const PdfPage& page = pages[i];
        pagesWithArcs += !page.curves.empty();
        for (const PdfCurve& curve : page.curves) {
            ++curves;
            worst = std::max(worst, strays(curve));
        }
    }
    QVERIFY2(
        pagesWithArcs >= static_cast<int>(crossed.size()),
        qPrintable(
            QStringLiteral("arcs on %1 pages, the ring crosses %2").arg(pagesWithArcs).arg(crossed.size())));
    qInfo("ring of %.0f mm on %lld pages: %zu curves on %d pages, farthest %.4f mm off", fits,
          static_cast<long long>(doc.pageCount), curves, pagesWithArcs, worst);
    QVERIFY2(worst <= 0.05, qPrintable(QStringLiteral("%1 mm off the circle").arg(worst)));
}

// A print dialog is told not to scale; with SOURCE_DATE_EPOCH two runs give the same bytes,
// dated from it; the cross-reference table still finds every object after the additions.
void PdfContentTest::noScalingAndDatesFromTheEpoch()
{
    const PagedDocument doc = Paginate("fixture", {}, {Ring(150)}, Paper::A4, 10);
    const QByteArray before = qgetenv("SOURCE_DATE_EPOCH");
    qputenv("SOURCE_DATE_EPOCH", "1000000000");
    const PaintedBytes first = PdfBytes(doc);
    QTest::qWait(1100);  // a clock-based date would move on
    const PaintedBytes second = PdfBytes(doc);
    qunsetenv("SOURCE_DATE_EPOCH");
    const PaintedBytes unset = PdfBytes(doc);
    if (!before.isNull()) qputenv("SOURCE_DATE_EPOCH", before);
    QVERIFY(first.done() && second.done() && unset.done());
    QVERIFY(first.bytes == second.bytes);
    // Finishing twice (a print to a file goes through it again) changes nothing; what is not
    // the writer's PDF is left alone.
    QVERIFY(FinishPdf(first.bytes) == first.bytes);
    QCOMPARE(FinishPdf(QByteArray("%PDF-1.4\nnot a writer's file")),
             QByteArray("%PDF-1.4\nnot a writer's file"));

    QTemporaryDir dir;
    auto info = [&](const QByteArray& pdf) {
        const QString path = dir.filePath(QStringLiteral("doc.pdf"));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(pdf) != pdf.size()) return QString();
        f.close();
        QProcess p;
        p.start(QStringLiteral("pdfinfo"), {QStringLiteral("-isodates"), path});
        p.waitForFinished(30000);
        // poppler says on stderr when it had to rebuild a broken cross-reference table.
        return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    };
    const QString stamped = info(first.bytes);
    QVERIFY2(stamped.contains(QRegularExpression(QStringLiteral("CreationDate:\\s+2001-09-09T01:46:40Z"))),
             qPrintable(stamped));
    QVERIFY2(stamped.contains(QRegularExpression(QStringLiteral("ModDate:\\s+2001-09-09T01:46:40Z"))),
             qPrintable(stamped));
    QVERIFY2(!stamped.contains(QLatin1String("rror")), qPrintable(stamped));
    const QString dated = info(unset.bytes);
    QVERIFY2(dated.contains(QLatin1String("CreationDate:")) && dated.contains(QLatin1String("ModDate:"))
                 && !dated.contains(QLatin1String("2001-09-09")) && !dated.contains(QLatin1String("rror")),
             qPrintable(dated));

    for (const QByteArray& pdf : {first.bytes, unset.bytes}) {
        const QMap<int, QByteArray> objects = PdfObjects(pdf);
        bool catalog = false;
        for (const QByteArray& object : objects) {
            if (!object.contains("/Type /Catalog")) continue;
            catalog = true;
            QVERIFY2(QString::fromLatin1(object).contains(QRegularExpression(
                         QStringLiteral("/ViewerPreferences\\s*<<[^>]*/PrintScaling\\s*/None"))),
                     object.constData());
        }
        QVERIFY(catalog);
        // Every entry of the table points at its own object.
        const qsizetype xref = pdf.lastIndexOf("\nxref\n");
        QVERIFY(xref > 0);
        const QList<QByteArray> rows = pdf.mid(xref + 6).split('\n');
        const int count = rows[0].split(' ').value(1).toInt();
        QCOMPARE(count, objects.lastKey() + 1);
        for (int i = 1; i < count; ++i) {
            const qsizetype offset = rows[i + 1].left(10).toLongLong();
            QVERIFY2(pdf.mid(offset).startsWith(QByteArray::number(i) + " 0 obj"),
                     qPrintable(QStringLiteral("object %1 is not at %2").arg(i).arg(offset)));
        }
    }
}

// A label just past a tile's edge is clipped away on that page: it must not be there at all,
// or a search finds it on a page that does not show it. Its own page shows it.
void PdfContentTest::hiddenWordsStayOutOfTheTextLayer()
{
    Drawing d;
    d.name = "words";
    d.title = "two rows";
    d.unit = LengthUnit::Millimetre;
    DrawingPiece board;
    board.id = "board";
    board.add(DrawingRole::Cut, DrawingPolyline {{{0, 0}, {150, 0}, {150, 400}, {0, 400}}, true});
    d.pieces.push_back(board);
    PagedDocument doc = Paginate("words", {}, {d}, Paper::A4, 10);
    const PageTiling& g0 = doc.parts.at(0).tiling;
    QVERIFY(g0.rows >= 2);
    const PageTile top = g0.tile(1, 1);
    // Below the first row's tile, by less than the painter's reach past a tile.
    auto& piece = doc.parts[0].drawing.pieces[0];
    piece.add(DrawingRole::Label,
              DrawingText {{20, top.area.maxY - 30}, "ALPHA", 5, TextAnchor::BottomLeft, 0});
    piece.add(DrawingRole::Label,
              DrawingText {{20, top.area.minY - 12}, "OMEGA", 5, TextAnchor::BottomLeft, 0});
    const PaintedBytes pdf = PdfBytes(doc);
    QVERIFY(pdf.done());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("words.pdf"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly) && f.write(pdf.bytes) == pdf.bytes.size());
    f.close();
    auto textOf = [&](std::int64_t page) {
        QProcess p;
        p.start(QStringLiteral("pdftotext"),
                {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page),
                 path, QStringLiteral("-")});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    // ALPHA is on the first row's tile only, OMEGA on the second row's.
    int alphaPages = 0;
    int omegaPages = 0;
    for (std::int64_t page = 1; page <= doc.pageCount; ++page) {
        // Tiles only: the map shows the whole drawing reduced, words and all.
        if (doc.partOf(static_cast<int>(page)) == nullptr) continue;
        const QString text = textOf(page);
        const bool alpha = text.contains(QLatin1String("ALPHA"));
        const bool omega = text.contains(QLatin1String("OMEGA"));
        alphaPages += alpha;
        omegaPages += omega;
        QVERIFY2(!(alpha && omega), qPrintable(QStringLiteral("page %1: %2").arg(page).arg(text)));
    }
    QCOMPARE(alphaPages, 1);
    QCOMPARE(omegaPages, 1);
}

QTEST_MAIN(PdfContentTest)
#include "pdf_content.moc"
