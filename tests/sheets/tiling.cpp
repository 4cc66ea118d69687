/*
 * Checks how drawings are cut into printable pages: the boxes of shapes, the grid of tiles over a
 * box, and whole documents with a summary, numbered parts and turned pieces. The early tests feed
 * hand-made boxes to TilePages and TiledPageCount, where sizes can be worked out on paper. The
 * later ones turn settings into a document with MakeDocument and walk its parts, their pieces and
 * their printed tiles, often against the same drawings from MakeDrawings before paging. No test
 * keeps state for another, so they can run alone or in any order.
 */
#include <QtTest>

#include <cmath>

#include <map>
#include <optional>

#include "DishSettings.h"
#include "DrawingFixture.h"
#include "sheets/DrawingSet.h"
#include "sheets/PagedDocument.h"
#include "sheets/RingPieces.h"

using namespace orvanta::tables;
using namespace orvanta::sheets;

// Qt Test stores the values of data rows as QVariant, so each type of our own used in addColumn
// and QFETCH needs this. The macro must stand outside any namespace, hence the full names, and
// before the first use of the type.
Q_DECLARE_METATYPE(orvanta::tables::LengthUnit)
Q_DECLARE_METATYPE(orvanta::tables::Paper)
Q_DECLARE_METATYPE(orvanta::tables::BuildSettings)
Q_DECLARE_METATYPE(orvanta::sheets::DrawingKind)

class TilingTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs each private slot as a test. A failed QVERIFY or QCOMPARE returns from the
    // function it stands in, so the checks after it in the same slot do not run for that row.
    void extentsReachTheTrueShape();
    // A slot ending in _data is not a test: it runs first and fills the table for the slot of the
    // same name, which then runs once for each row. Renaming one without the other breaks the
    // pair.
    void tilesCoverTheDrawingAndShareTheOverlap_data();
    void tilesCoverTheDrawingAndShareTheOverlap();
    void pointsLandOnThePageAtTrueSize();
    void orientationNeedingFewerPagesWins();
    void hugeDrawingsAreCountedNotOverflowed();
    void overlapTooLargeForThePaperIsInvalid();
    void documentNumbersPagesThrough();
    void piecesThatFitAPageArePrintedWhole_data();
    void piecesThatFitAPageArePrintedWhole();
    void wordsSharePagesWithPieces_data();
    void wordsSharePagesWithPieces();
    void summaryTablesDoNotBreakHeadless_data();
    void summaryTablesDoNotBreakHeadless();
    void indexFindsWhatEveryShapeWould();
    void petalLabelsWholeOnAPage_data();
    void petalLabelsWholeOnAPage();
    void wordsReadUprightInPlace_data();
    void wordsReadUprightInPlace();
};

void TilingTest::extentsReachTheTrueShape()
{
    // An arc's box reaches its axis crossings, not only its end points.
    const DrawingExtents arc = ExtentsOf(DrawingArc {{6, 0}, 2.5, 10, 250});
    // The arc starts at 10 degrees and sweeps 250, so it ends at 260. It passes 180, which puts
    // its left side at 6 - 2.5 = 3.5, and 90, which puts its top at 2.5.
    QCOMPARE(arc.minX, 3.5);
    QCOMPARE(arc.maxY, 2.5);
    // Neither 0 nor 270 degrees is on the arc, so its right side is the start point at 10 degrees
    // and its bottom the end point at 260, about -2.46 and not -2.5.
    QVERIFY(std::abs(arc.maxX - (6 + 2.5 * std::cos(10 * M_PI / 180))) < 1e-12);
    QVERIFY(std::abs(arc.minY - 2.5 * std::sin(260 * M_PI / 180)) < 1e-12);
    // A full-circle sweep from an odd angle reaches all four sides.
    const DrawingExtents ring = ExtentsOf(DrawingArc {{0, 0}, 1, 45, 359});
    // From 45 degrees a sweep of 359 ends at 404, which is 44. The gap of one degree lies between
    // the axes, so 90, 180, 270 and 360 are all crossed and the box is that of the full circle.
    QVERIFY(std::abs(ring.minX + 1) < 1e-12 && std::abs(ring.maxX - 1) < 1e-12);
    QVERIFY(std::abs(ring.minY + 1) < 1e-12 && std::abs(ring.maxY - 1) < 1e-12);
    // Text grows with its length and turns with its angle.
    const DrawingExtents flat = ExtentsOf(DrawingText {{0, 0}, "abcd", 1, TextAnchor::BottomLeft, 0});
    const DrawingExtents upright = ExtentsOf(DrawingText {{0, 0}, "abcd", 1, TextAnchor::BottomLeft, 90});
    // Four characters of height 1 are wider than 3 and lower than 2. The bounds are loose on
    // purpose of the check: it pins the way the box grows, not the exact width of a letter.
    QVERIFY(flat.width() > 3 && flat.height() < 2);
    QVERIFY(upright.height() > 3 && upright.width() < 2);
    QVERIFY(upright.maxX <= 0.31);  // a quarter turn counter-clockwise lies to the left
}

void TilingTest::tilesCoverTheDrawingAndShareTheOverlap_data()
{
    // Each QFETCH in the test must use a column's name and type exactly as given here. Width,
    // height and overlap are in the row's unit, while paper sizes are in millimetres.
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<LengthUnit>("unit");
    QTest::addColumn<Paper>("paper");
    QTest::addColumn<double>("overlap");
    QTest::newRow("one page") << 100.0 << 80.0 << LengthUnit::Millimetre << Paper::A4 << 10.0;
    // A4 is 210 mm wide, so 190 mm fills an upright tile exactly when the two side margins take 20
    // mm. This row and the next stand on either side of the point where an upright page needs a
    // second column.
    QTest::newRow("exactly one tile wide") << 190.0 << 50.0 << LengthUnit::Millimetre << Paper::A4 << 10.0;
    // Upright, this width would need two columns, but a landscape tile is wide enough for it, so
    // one page can still do. The checks below hold for whichever way the paper is turned.
    QTest::newRow("just over one tile") << 190.001 << 50.0 << LengthUnit::Millimetre << Paper::A4 << 10.0;
    QTest::newRow("36 in rings on letter") << 60.0 << 45.0 << LengthUnit::Inch << Paper::Letter << 0.5;
    QTest::newRow("metres on a0, no overlap") << 3.0 << 2.0 << LengthUnit::Metre << Paper::A0 << 0.0;
    QTest::newRow("feet on tabloid") << 5.0 << 1.0 << LengthUnit::Foot << Paper::Tabloid << 0.1;
}

void TilingTest::tilesCoverTheDrawingAndShareTheOverlap()
{
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(LengthUnit, unit);
    QFETCH(Paper, paper);
    QFETCH(double, overlap);
    DrawingExtents e;
    // The box is set off from the origin: a width of 100 runs from -33.3 to 66.7, and the bottom
    // is at 7. A tiling that took the origin for a corner of the drawing would leave part of it
    // uncovered.
    e.include({-width / 3, 7});
    e.include({width - width / 3, 7 + height});
    const PageTiling g = TilePages(e, unit, paper, overlap);
    QVERIFY(g.valid);
    QVERIFY(g.pageCount() >= 1);

    // The tile is the paper less the margins and the band, at 1:1.
    const PaperSize dims = PaperSizeMm(paper);
    // The tiling picks the way the paper lies, so the expected size has to follow its landscape
    // flag. Margins come off all four sides, but the info band comes off the height in both cases.
    const double paperW = g.landscape ? dims.heightMm : dims.widthMm;
    const double paperH = g.landscape ? dims.widthMm : dims.heightMm;
    const double mm = MillimetresPerUnit(unit);
    QVERIFY(std::abs(g.tileWidth * mm - (paperW - 2 * kPageMarginMm)) < 1e-9);
    QVERIFY(std::abs(g.tileHeight * mm - (paperH - 2 * kPageMarginMm - kInfoBandMm)) < 1e-9);

    // The joined box alone would not show a gap between tiles. Together with the strips checked
    // inside the loop it does: neighbours that share a strip of zero width or more leave nothing
    // between them.
    DrawingExtents covered;
    for (int r = 1; r <= g.rows; ++r) {
        for (int c = 1; c <= g.columns; ++c) {
            // Rows and columns count from 1, and numbers run along a row before going down: with 3
            // columns, row 2 column 1 is number 4.
            const PageTile t = g.tile(r, c);
            QCOMPARE(t.number, (r - 1) * int(g.columns) + c);
            covered.merge(t.area);
            // Right and lower neighbours share a strip exactly `overlap` wide.
            if (c < g.columns) QVERIFY(std::abs(t.area.maxX - g.tile(r, c + 1).area.minX - overlap) < 1e-9);
            // Row 1 is the top row and y grows upwards in the drawing, so the next row's upper
            // edge is compared with this row's lower edge.
            if (r < g.rows) QVERIFY(std::abs(g.tile(r + 1, c).area.maxY - t.area.minY - overlap) < 1e-9);
        }
    }
    QVERIFY(covered.minX <= e.minX && covered.maxX >= e.maxX);
    QVERIFY(covered.minY <= e.minY && covered.maxY >= e.maxY);
    // No more tiles than needed: dropping a column or a row would leave part uncovered.
    const double step = g.tileWidth - overlap;
    // A row of n tiles covers n * step + overlap, since only the first tile counts in full. With
    // tiles of 190 and an overlap of 10 the step is 180: one tile covers 190, two cover 370. One
    // column fewer must fall short of the width.
    QVERIFY(g.columns == 1 || (g.columns - 1) * step + overlap < e.width());
    QVERIFY(g.rows == 1 || (g.rows - 1) * (g.tileHeight - overlap) + overlap < e.height());
}

void TilingTest::pointsLandOnThePageAtTrueSize()
{
    // Twenty inches is more than either side of a letter page, so there is a second column
    // whichever way the paper lies, and tile (1, 2) exists.
    DrawingExtents e;
    e.include({0, 0});
    e.include({20, 20});
    const PageTiling g = TilePages(e, LengthUnit::Inch, Paper::Letter, 0.5);
    const PageTile a = g.tile(1, 1);
    const PageTile b = g.tile(1, 2);
    // A point in the shared strip is on both pages, one tile step apart on the paper.
    const DrawingPoint p {a.area.maxX - 0.25, a.area.maxY - 3};
    // The point is 0.25 in from the right edge of the first tile, the middle of the 0.5 in strip,
    // so it is also 0.25 in from the left edge of the second.
    const DrawingPoint onA = g.toPageMm(a, p);
    const DrawingPoint onB = g.toPageMm(b, p);
    // On the first page the point is at the margin plus tileWidth - 0.25 inches, on the second at
    // the margin plus 0.25. The difference is tileWidth - 0.5, times 25.4 for millimetres.
    QVERIFY(std::abs(onA.x - onB.x - (g.tileWidth - 0.5) * 25.4) < 1e-9);
    QCOMPARE(onA.y, onB.y);
    // Page y runs down from the top edge, against the drawing's y: 3 in below the tile's top comes
    // out as 76.2 mm below the margin.
    QVERIFY(std::abs(onA.y - (kPageMarginMm + 3 * 25.4)) < 1e-9);
    QVERIFY(std::abs(onB.x - (kPageMarginMm + 0.25 * 25.4)) < 1e-9);
}

void TilingTest::orientationNeedingFewerPagesWins()
{
    DrawingExtents wide;
    wide.include({0, 0});
    wide.include({260, 120});  // one landscape A4 tile, two portrait ones
    const PageTiling w = TilePages(wide, LengthUnit::Millimetre, Paper::A4, 10);
    QVERIFY(w.landscape);
    QCOMPARE(w.pageCount(), std::int64_t {1});
    DrawingExtents tall;
    tall.include({0, 0});
    // At 200 high this box is taller than a landscape A4 tile, which has less than 210 mm, margins
    // and band taken off, but it fits one upright tile. The two boxes together show that neither
    // way is simply the default.
    tall.include({120, 200});
    const PageTiling t = TilePages(tall, LengthUnit::Millimetre, Paper::A4, 10);
    QVERIFY(!t.landscape);
    QCOMPARE(t.pageCount(), std::int64_t {1});
    // Counted without the list: the same pages.
    QCOMPARE(TiledPageCount(wide, LengthUnit::Millimetre, Paper::A4, 10), std::optional<std::int64_t> {1});
    DrawingExtents big;
    big.include({0, 0});
    big.include({1000, 700});
    const PageTiling b = TilePages(big, LengthUnit::Millimetre, Paper::A4, 10);
    QVERIFY(b.pageCount() > 4);
    // TiledPageCount must agree with TilePages over several pages too, where a difference in
    // rounding or in the choice of orientation would show. It returns an optional, so the expected
    // count is wrapped in one.
    QCOMPARE(TiledPageCount(big, LengthUnit::Millimetre, Paper::A4, 10), std::optional(b.pageCount()));
}

void TilingTest::hugeDrawingsAreCountedNotOverflowed()
{
    DrawingExtents e;
    e.include({0, 0});
    // A side of 1e9 m over tiles shorter than 0.297 m takes more than 3.3e9 columns, past a 32-bit
    // int. The area over that of an A4 sheet, 0.0624 square metres, gives more than 1.6e19 pages,
    // past a signed 64-bit count as well.
    e.include({1e9, 1e9});
    const PageTiling g = TilePages(e, LengthUnit::Metre, Paper::A4, 0.01);
    QVERIFY(g.valid);
    QCOMPARE(TiledPageCount(e, LengthUnit::Metre, Paper::A4, 0.01), std::optional(g.pageCount()));
    // A count that wrapped round could come out negative or small and pass for a printable
    // drawing. The exact value is not pinned, only that it stays above the limit and that both
    // functions give the same one.
    QVERIFY(g.pageCount() > kMaxPages);
    QVERIFY(g.tooManyPages());
}

void TilingTest::overlapTooLargeForThePaperIsInvalid()
{
    DrawingExtents e;
    e.include({0, 0});
    e.include({1000, 1000});
    // The overlap must leave a step forward from tile to tile. On A4 in millimetres 150 is refused
    // and 50 is accepted, so the bound lies between them.
    QVERIFY(!TilePages(e, LengthUnit::Millimetre, Paper::A4, 150).valid);
    // Where TilePages clears its valid flag, TiledPageCount returns an empty optional, so a caller
    // has to test for it before using the count.
    QVERIFY(!TiledPageCount(e, LengthUnit::Millimetre, Paper::A4, 150));
    QVERIFY(!TilePages(e, LengthUnit::Millimetre, Paper::A4, -1).valid);
    // Comparisons with NaN are false, so a test such as overlap < 0 alone would let it through and
    // the sizes worked out from it would be NaN too.
    QVERIFY(!TilePages(e, LengthUnit::Millimetre, Paper::A4, std::nan("")).valid);
    QVERIFY(TilePages(e, LengthUnit::Millimetre, Paper::A4, 50).valid);
}

void TilingTest::documentNumbersPagesThrough()
{
    Drawing big = FixtureDrawing(LengthUnit::Inch);
    const Drawing small = FixtureDrawing(LengthUnit::Inch);
    // This relies on the fixture's first element being a polyline: std::get throws for another
    // shape. Only that outline grows five times, which is enough to spread the piece over several
    // pages, while the second drawing stays as it is.
    auto& outline = std::get<DrawingPolyline>(big.pieces[0].elements[0].shape);
    for (auto& p : outline.points) p = {p.x * 5, p.y * 5};
    std::vector<std::string> summary(400, std::string(60, 'x'));
    // The 400 lines have no blanks among them, so flowing them can drop none, and the count below
    // can be held to at least 400.
    const PagedDocument doc = Paginate("both", summary, {big, small}, Paper::Letter, 0.5);
    QVERIFY(doc.valid);
    QVERIFY(doc.summaryLayout.pages >= 2);  // 400 lines do not fit below the map
    // Each drawing's pieces go on parts of their own, numbered on from the one before.
    QVERIFY(doc.parts.size() >= 2);
    // The summary comes first and pages count from 1, so a summary of 2 pages puts the first part
    // on page 3.
    QCOMPARE(doc.parts[0].firstPage, doc.summaryLayout.pages + 1);
    for (std::size_t i = 1; i < doc.parts.size(); ++i)
        QCOMPARE(doc.parts[i].firstPage,
                 doc.parts[i - 1].firstPage + int(doc.parts[i - 1].tiling.pageCount()));
    // The last page is the last part's first page plus its pages less one: a part of 4 pages from
    // page 7 ends the document at page 10.
    QCOMPARE(doc.pageCount, doc.parts.back().firstPage - 1 + doc.parts.back().tiling.pageCount());
    // Every summary line has a place: the first page below the map, then full pages.
    // The lines as flowed, headings repeated where the block breaks.
    const SummaryLayout& s = doc.summaryLayout;
    const int lines = int(doc.summary.size());
    QVERIFY(lines >= 400);
    // The first page holds fewer lines because the map takes its upper part. With one page fewer,
    // as checked last, the lines would not all have a place, so the summary takes no page it does
    // not need.
    const int capacity = s.firstPageLines + (s.pages - 1) * s.linesPerColumn * s.columnsPerPage;
    QVERIFY(capacity >= lines);
    QVERIFY(capacity - s.linesPerColumn * s.columnsPerPage < lines);
}

void TilingTest::piecesThatFitAPageArePrintedWhole_data()
{
    QTest::addColumn<DrawingKind>("kind");
    QTest::addColumn<BuildSettings>("settings");
    // A count of 0 asks for the chosen number of pieces. Settings are passed by value, so each row
    // gets a copy of its own.
    const auto on = [](BuildSettings s, Paper paper, int pieces) {
        s.paper = paper;
        // The paper has to be set before this call, since the number of pieces that fits depends
        // on the page.
        s.pieces = pieces > 0 ? pieces : ChooseRingPieces(s);
        return s;
    };
    QTest::newRow("rings 36x9, letter") << DrawingKind::Rings << on(Dish(36, 9), Paper::Letter, 0);
    QTest::newRow("rings 900x230 mm, a4")
        << DrawingKind::Rings << on(Dish(900, 230, 16, LengthUnit::Millimetre), Paper::A4, 0);
    QTest::newRow("rings 2000x500 mm S 24, a3")
        << DrawingKind::Rings << on(Dish(2000, 500, 24, LengthUnit::Millimetre), Paper::A3, 0);
    QTest::newRow("rings 200x20 mm S 20, 1 piece")
        << DrawingKind::Rings << on(Dish(200, 20, 20, LengthUnit::Millimetre), Paper::A4, 1);
    // The 1 only fills the argument: WithRingPiecesChosen then gives each ring its own count.
    QTest::newRow("rings 36x9, letter, each ring its count")
        << DrawingKind::Rings << WithRingPiecesChosen(on(Dish(36, 9), Paper::Letter, 1));
    QTest::newRow("template 900x230 mm, a4, each ring its count")
        << DrawingKind::Template
        << WithRingPiecesChosen(on(Dish(900, 230, 16, LengthUnit::Millimetre), Paper::A4, 1));
    QTest::newRow("petals 60x15, letter") << DrawingKind::Petal << on(Dish(60, 15), Paper::Letter, 1);
    QTest::newRow("template 36x9, letter") << DrawingKind::Template << on(Dish(36, 9), Paper::Letter, 0);
    QTest::newRow("template 7x1.1 ft, tabloid")
        << DrawingKind::Template << on(Dish(7, 1.1, 16, LengthUnit::Foot), Paper::Tabloid, 0);
}

// Every piece a page can hold (turned either way) is printed on exactly one page, whole;
// every piece of the drawings is in the document once.
void TilingTest::piecesThatFitAPageArePrintedWhole()
{
    QFETCH(DrawingKind, kind);
    QFETCH(BuildSettings, settings);
    const PagedDocument doc = MakeDocument(kind, settings, ".");
    QVERIFY(doc.valid);
    QVERIFY(!doc.tooManyPages());
    const PaperSize paper = PaperSizeMm(settings.effectivePaper());
    const double perMm = 1 / MillimetresPerUnit(settings.unit);
    // The usable page in the drawing's unit: side by foot is an upright page, longSide by
    // shortSide a landscape one. The band comes off the height in both, so the second pair is not
    // the first with its sides swapped.
    const double side = (paper.widthMm - 2 * kPageMarginMm) * perMm;
    const double foot = (paper.heightMm - 2 * kPageMarginMm - kInfoBandMm) * perMm;
    const double longSide = (paper.heightMm - 2 * kPageMarginMm) * perMm;
    const double shortSide = (paper.widthMm - 2 * kPageMarginMm - kInfoBandMm) * perMm;
    // A piece can also be turned a quarter, so its width and height are tried both ways against
    // each page. A piece of 250 by 100 on a page of 190 by 260 fits only when turned.
    const auto fits = [](const DrawingExtents& e, double w, double h) {
        return (e.width() <= w && e.height() <= h) || (e.height() <= w && e.width() <= h);
    };
    std::map<std::string, int> seen;
    int whole = 0;
    for (const TiledDrawing& part : doc.parts) {
        for (const DrawingPiece& piece : part.drawing.pieces) {
            ++seen[part.drawing.name + "/" + piece.id];
            const DrawingExtents e = piece.extents();
            // A piece too large for both pages has to be split over tiles, so it is only counted
            // as seen and not held to one page.
            if (!fits(e, side, foot) && !fits(e, longSide, shortSide)) continue;
            // HoldsPiece answers for a whole drawing, so the piece is put in one by itself.
            // Otherwise a neighbour on the same tile would count as this piece.
            Drawing alone;
            alone.unit = part.drawing.unit;
            alone.pieces = {piece};
            int pages = 0;
            bool inside = false;
            for (const PageTile& tile : part.tiling.printed) {
                if (!HoldsPiece(alone, tile.area)) continue;
                ++pages;
                // Each tile that holds some of the piece overwrites this, so it says something
                // about the piece only together with pages == 1.
                inside = e.minX >= tile.area.minX && e.maxX <= tile.area.maxX && e.minY >= tile.area.minY
                         && e.maxY <= tile.area.maxY;
            }
            QVERIFY2(pages == 1 && inside, qPrintable(QStringLiteral("%1: on %2 pages%3")
                                                          .arg(QString::fromStdString(piece.id))
                                                          .arg(pages)
                                                          .arg(inside ? "" : ", not whole")));
            ++whole;
        }
    }
    // Guards against a row passing without a check, if no piece of it were small enough for a
    // page.
    QVERIFY(whole > 0);
    for (const Drawing& d : MakeDrawings(kind, CheckedSettings::Of(settings), ".")) {
        for (const DrawingPiece& piece : d.pieces) {
            if (piece.extents().empty) continue;
            // A piece missing from the document gets 0 from the map, one placed twice gets 2, and
            // both fail here. Pieces without extent have nothing to print and are left out.
            QCOMPARE(seen[d.name + "/" + piece.id], 1);
        }
    }
}

void TilingTest::wordsSharePagesWithPieces_data()
{
    QTest::addColumn<DrawingKind>("kind");
    QTest::addColumn<BuildSettings>("settings");
    const auto on = [](BuildSettings s, Paper paper) {
        s.paper = paper;
        return s;
    };
    // Every row has to give real pieces to cut, since the test asks for one on each part.
    QTest::newRow("rib 24x6, letter") << DrawingKind::Rib << on(Dish(24, 6), Paper::Letter);
    QTest::newRow("rib 36x9, letter") << DrawingKind::Rib << on(Dish(36, 9), Paper::Letter);
    QTest::newRow("petals 609.6x73.2 mm, a4")
        << DrawingKind::Petal << on(Dish(609.6, 73.2, 16, LengthUnit::Millimetre), Paper::A4);
    QTest::newRow("rings 36x9, letter, each ring its count")
        << DrawingKind::Rings << WithRingPiecesChosen(on(Dish(36, 9), Paper::Letter));
}

// Titles and legends go where pieces leave room: no page holds words alone, and the title is
// on paper once.
void TilingTest::wordsSharePagesWithPieces()
{
    QFETCH(DrawingKind, kind);
    QFETCH(BuildSettings, settings);
    const PagedDocument doc = MakeDocument(kind, settings, ".");
    QVERIFY(doc.valid);
    int titles = 0;
    for (const TiledDrawing& part : doc.parts) {
        bool cut = false;
        for (const DrawingPiece& piece : part.drawing.pieces) {
            // Having outlines is what tells a piece to cut from one that holds only words, such as
            // a title or legend. One such piece is enough for the part.
            cut = cut || !piece.outlines.empty();
            titles += piece.id.find("title") != std::string::npos ? 1 : 0;
        }
        QVERIFY2(cut, qPrintable(QStringLiteral("page %1 holds words alone").arg(part.firstPage)));
    }
    // Counted over all parts: 0 would mean the title was lost in placing the words, 2 that it was
    // repeated.
    QCOMPARE(titles, 1);
}

void TilingTest::summaryTablesDoNotBreakHeadless_data()
{
    // Three lines below the map, then columns of five; "T" and "H" are a table's title and
    // column heads, "." a padding line.
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("flowed");
    QTest::newRow("fits below the map") << QStringList {"T", "H", "1"} << QStringList {"T", "H", "1"};
    QTest::newRow("second table moves to the next column")
        << QStringList {"T", "H", "", "U", "G", "1"} << QStringList {"T", "H", ".", "U", "G", "1"};
    QTest::newRow("blank dropped at the top of a column")
        << QStringList {"T", "H", "1", "", "U", "G", "1", "2"}
        << QStringList {"T", "H", "1", "U", "G", "1", "2"};
    // Traced by columns: T H 1 below the map, then T H 2 3 4, then T H 5 6. The two repeated
    // heading lines leave three rows to a full column.
    QTest::newRow("long table repeats its heading")
        << QStringList {"T", "H", "1", "2", "3", "4", "5", "6"}
        << QStringList {"T", "H", "1", "T", "H", "2", "3", "4", "T", "H", "5", "6"};
    // After A and the blank one line is left below the map, too little for a heading and a row. It
    // is padded, and the table starts the next column: T H 1 2 3, then T H 4.
    QTest::newRow("heading never left alone at a column's foot")
        << QStringList {"A", "", "T", "H", "1", "2", "3", "4"}
        << QStringList {"A", ".", ".", "T", "H", "1", "2", "3", "T", "H", "4"};
}

void TilingTest::summaryTablesDoNotBreakHeadless()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, flowed);
    // Small sizes set by hand keep the rows short. FlowSummary gets its line counts from this
    // layout and not from a paper size.
    SummaryLayout layout;
    layout.firstPageLines = 3;
    layout.linesPerColumn = 5;
    layout.columnsPerPage = 2;
    std::vector<std::string> in;
    for (const QString& l : lines) in.push_back(l.toStdString());
    QStringList out;
    for (const std::string& l : FlowSummary(in, layout))
        out << (l.empty() ? QStringLiteral(".") : QString::fromStdString(l));
    QCOMPARE(out, flowed);
}

void TilingTest::indexFindsWhatEveryShapeWould()
{
    DrawingPiece piece;
    piece.add(DrawingRole::Cut, DrawingLine {{0, 0}, {10, 0}});
    piece.add(DrawingRole::Cut, DrawingArc {{20, 0}, 5, 0, 90});  // (25, 0) round to (20, 5)
    piece.add(DrawingRole::Label, DrawingText {{40, 0}, "word", 2, TextAnchor::BottomLeft, 0});
    piece.add(DrawingRole::Mark, DrawingMark {{50, 0}, 2, MarkShape::Cross});
    Drawing drawing;
    drawing.pieces.push_back(piece);
    // The index is built once the drawing has all its pieces, and then asked about many boxes.
    const PieceIndex index(drawing);
    const auto box = [](double x0, double y0, double x1, double y1) {
        DrawingExtents e;
        e.include({x0, y0});
        e.include({x1, y1});
        return e;
    };
    // A box that only meets the line's end holds it.
    QVERIFY(index.holds(box(10, -0.5, 10.5, 0.5)));
    // Inside the arc's box, but nearer its centre than its radius: no part of the arc.
    QVERIFY(!index.holds(box(21, 1, 22, 2)));
    // Between heights 2 and 3.5 the arc runs at x = 20 + sqrt(25 - y^2), 23.57 to 24.58.
    QVERIFY(index.holds(box(24, 2, 26, 3.5)));
    // The nearest corner, (24.7, 2), is sqrt(4.7^2 + 2^2) = 5.11 from the centre, just outside the
    // radius of 5, though the box overlaps the arc's own box.
    QVERIFY(!index.holds(box(24.7, 2, 26, 3.5)));
    QVERIFY(!index.holds(box(60, -1, 61, 1)));
    // Everywhere over the drawing, small boxes and large, as every shape is asked on its own.
    for (double size : {0.5, 3.0}) {
        // The range reaches past the shapes on each side, so boxes that hold nothing are compared
        // as well. Small boxes fit inside the arc's curve and between shapes, large ones can meet
        // a shape by an edge or a corner only.
        for (double x = -2; x < 56; x += 0.75) {
            for (double y = -3; y < 7; y += 0.75) {
                const DrawingExtents b = box(x, y, x + size, y + size);
                QCOMPARE(index.holds(b), HoldsPiece(drawing, b));
            }
        }
    }
}

void TilingTest::petalLabelsWholeOnAPage_data()
{
    QTest::addColumn<DrawingKind>("kind");
    QTest::addColumn<BuildSettings>("settings");
    const auto on = [](BuildSettings s, Paper paper, int petals) {
        // The number of petals sets how wide each one is: fewer petals are wider and need more
        // columns for the same dish.
        s.paper = paper;
        s.petals = petals;
        return s;
    };
    // Petals a page and a half to two pages wide, tiled in two or three columns.
    QTest::newRow("72 x 18 in, 8 petals, letter") << DrawingKind::Petal << on(Dish(72, 18), Paper::Letter, 8);
    QTest::newRow("72 x 18 in, 16 petals, a4") << DrawingKind::Petal << on(Dish(72, 18), Paper::A4, 16);
    QTest::newRow("36 x 9 in, 4 petals, letter") << DrawingKind::Petal << on(Dish(36, 9), Paper::Letter, 4);
    QTest::newRow("24 x 6 in, 6 petals, a4") << DrawingKind::Petal << on(Dish(24, 6), Paper::A4, 6);
    QTest::newRow("2000 x 400 mm, 6 petals, a4")
        << DrawingKind::Petal << on(Dish(2000, 400, 16, LengthUnit::Millimetre), Paper::A4, 6);
    QTest::newRow("7 x 1.1 ft, 6 petals, letter")
        << DrawingKind::Petal << on(Dish(7, 1.1, 16, LengthUnit::Foot), Paper::Letter, 6);
    QTest::newRow("template 100 x 20 in, 8 petals, a4")
        << DrawingKind::Template << on(Dish(100, 20), Paper::A4, 8);
}

// A petal tiled over several columns: every station label is whole on some page, and no page
// of the petal prints parts of words only (a strip between tiles along the labels leaves a
// page of their first letters).
void TilingTest::petalLabelsWholeOnAPage()
{
    QFETCH(DrawingKind, kind);
    QFETCH(BuildSettings, settings);
    const PagedDocument doc = MakeDocument(kind, settings, ".");
    QVERIFY(doc.valid && !doc.tooManyPages());
    const auto inside = [](const DrawingExtents& w, const DrawingExtents& a) {
        return w.minX >= a.minX && w.maxX <= a.maxX && w.minY >= a.minY && w.maxY <= a.maxY;
    };
    // Boxes that only touch count as meeting, and a word flush with a tile's edge counts as inside
    // it, so such a word is whole there and not cut.
    const auto meets = [](const DrawingExtents& w, const DrawingExtents& a) {
        return w.maxX >= a.minX && w.minX <= a.maxX && w.maxY >= a.minY && w.minY <= a.maxY;
    };
    int labels = 0;
    bool split = false;
    for (const TiledDrawing& part : doc.parts) {
        // A template's document holds other drawings too. Their words are passed over, so the
        // count of labels at the end is that of the petal alone.
        if (part.drawing.name != "petal") continue;
        split = split || part.tiling.columns > 1;
        std::vector<std::pair<std::string, DrawingExtents>> words;
        for (const DrawingPiece& piece : part.drawing.pieces) {
            for (const DrawingElement& e : piece.elements) {
                if (const auto* text = std::get_if<DrawingText>(&e.shape))
                    words.push_back({text->text, ExtentsOf(e.shape)});
            }
        }
        for (const auto& word : words) {
            // The pair is taken apart by hand because the lambda below captures box, and C++17
            // does not let a lambda capture a structured binding.
            const std::string& text = word.first;
            const DrawingExtents& box = word.second;
            // Station labels are the texts that begin with "s ". The other words are not required
            // to be whole, but they still count in the check of each page.
            if (text.rfind("s ", 0) != 0) continue;
            ++labels;
            const bool whole = std::any_of(part.tiling.printed.begin(), part.tiling.printed.end(),
                                           [&](const PageTile& t) { return inside(box, t.area); });
            QVERIFY2(whole,
                     qPrintable(QStringLiteral("\"%1\" whole on no page").arg(QString::fromStdString(text))));
        }
        for (const PageTile& tile : part.tiling.printed) {
            int whole = 0;
            int cut = 0;
            for (const auto& [text, box] : words) {
                // The conditional picks which of the two counters to raise. A page with no words
                // passes, as does one where a cut word stands beside a whole one: the overlap lets
                // a word cut here be whole on the next page.
                if (!meets(box, tile.area)) continue;
                (inside(box, tile.area) ? whole : cut) += 1;
            }
            QVERIFY2(cut == 0 || whole > 0, qPrintable(QStringLiteral("page %1 holds %2 words, none whole")
                                                           .arg(part.firstPage + tile.number - 1)
                                                           .arg(cut)));
        }
    }
    // Without a part of two or more columns no label could have been cut by a tile's side edge,
    // and the row would prove nothing.
    QVERIFY(split);
    // Each station must have exactly one label over all the petal's parts, so a label that was
    // lost or drawn twice fails even if the others are whole.
    QCOMPARE(labels, settings.stations);
}

void TilingTest::wordsReadUprightInPlace_data()
{
    QTest::addColumn<DrawingKind>("kind");
    QTest::addColumn<BuildSettings>("settings");
    const auto on = [](BuildSettings s, Paper paper) {
        s.paper = paper;
        return s;
    };
    for (const Paper paper : {Paper::Letter, Paper::A4}) {
        const char* name = paper == Paper::Letter ? "letter" : "a4";
        // addRow builds the row's name in the manner of printf, so each paper gets a name of its
        // own; newRow takes the name as it stands.
        QTest::addRow("rings 36x9, %s", name) << DrawingKind::Rings << on(Dish(36, 9), paper);
        QTest::addRow("rings 200x20 mm S 20, %s", name)
            << DrawingKind::Rings << on(Dish(200, 20, 20, LengthUnit::Millimetre), paper);
        QTest::addRow("petals 36x9, %s", name) << DrawingKind::Petal << on(Dish(36, 9), paper);
        QTest::addRow("template 36x9, %s", name) << DrawingKind::Template << on(Dish(36, 9), paper);
    }
    QTest::newRow("template 36x9, letter, each ring its count")
        << DrawingKind::Template << WithRingPiecesChosen(on(Dish(36, 9), Paper::Letter));
}

// However a piece is turned to lie on a page or around its apex, its words read upright
// (within a quarter turn of the page's x axis), and each word's box is where the piece's turn
// and move take the word as drawn: on the line it was written along, centred where it was.
void TilingTest::wordsReadUprightInPlace()
{
    QFETCH(DrawingKind, kind);
    QFETCH(BuildSettings, settings);
    const auto upright = [](const DrawingText& t) {
        // The remainder brings any angle between -180 and 180: 350 becomes -10 and passes, 270
        // becomes -90 and fails. Exactly 90 is allowed and -90 is not, so a vertical word has one
        // right way up, and the small margin keeps rounding from tipping it over.
        const double a = std::remainder(t.angleDeg, 360);
        return a > -90 + 1e-6 && a <= 90 + 1e-6;
    };
    // A word turned half round to read upright gets another anchor and angle, but the middle of
    // its box stays put, so the middles are compared.
    const auto centre = [](const DrawingText& t) {
        const DrawingExtents e = ExtentsOf(t);
        return DrawingPoint {(e.minX + e.maxX) / 2, (e.minY + e.maxY) / 2};
    };
    // Two ends of the piece's first straight edge, to find how the page turned and moved it.
    const auto edge = [](const DrawingPiece& piece) -> std::optional<std::pair<DrawingPoint, DrawingPoint>> {
        for (const DrawingElement& e : piece.elements) {
            if (const auto* l = std::get_if<DrawingLine>(&e.shape)) return std::make_pair(l->from, l->to);
            const auto* p = std::get_if<DrawingPolyline>(&e.shape);
            if (p && p->points.size() >= 2) return std::make_pair(p->points[0], p->points[1]);
        }
        // A piece with no straight edge, such as one of words alone, gives no turn to measure. Its
        // words are still checked for reading upright.
        return std::nullopt;
    };
    const CheckedSettings checked = CheckedSettings::Of(settings);
    const std::vector<Drawing> drawn = MakeDrawings(kind, checked, ".");
    // The pointers lead into drawn, which must stay alive and unchanged while they are used.
    std::map<std::string, const DrawingPiece*> asDrawn;
    for (const Drawing& d : drawn) {
        for (const DrawingPiece& piece : d.pieces) asDrawn[d.name + "/" + piece.id] = &piece;
    }
    // The sheet is a drawing of its own and not a paged one, so only the reading direction of its
    // words is checked.
    const Drawing sheet = MakeSheet(kind, checked, ".");
    for (const DrawingPiece& piece : sheet.pieces) {
        for (const DrawingElement& e : piece.elements) {
            if (const auto* t = std::get_if<DrawingText>(&e.shape))
                QVERIFY2(upright(*t), qPrintable(QStringLiteral("sheet: \"%1\" at %2\u00b0")
                                                     .arg(QString::fromStdString(t->text))
                                                     .arg(t->angleDeg)));
        }
    }
    const PagedDocument doc = MakeDocument(kind, settings, ".");
    QVERIFY(doc.valid && !doc.tooManyPages());
    int words = 0;
    for (const TiledDrawing& part : doc.parts) {
        for (const DrawingPiece& piece : part.drawing.pieces) {
            const DrawingPiece* source = asDrawn[part.drawing.name + "/" + piece.id];
            // Looking up a name that was never drawn puts a null pointer in the map, which is
            // caught here before it is used.
            QVERIFY(source);
            // Elements are matched by index below, and the edges by being the first in each list,
            // so paging must keep their number and order.
            QCOMPARE(piece.elements.size(), source->elements.size());
            const auto from = edge(*source);
            const auto to = edge(piece);
            QCOMPARE(bool(from), bool(to));
            double turn = 0;
            DrawingPoint move {0, 0};
            if (from) {
                // The angle between the edge as drawn and as placed. It can be off by a full turn
                // where atan2 wraps, which changes neither its sine and cosine nor the remainder
                // taken below.
                turn = std::atan2(to->second.y - to->first.y, to->second.x - to->first.x)
                       - std::atan2(from->second.y - from->first.y, from->second.x - from->first.x);
                const double c = std::cos(turn);
                const double s = std::sin(turn);
                // The turn is about the origin, and the move is what is left after it. A quarter
                // turn takes (1, 0) to (0, 1); if the edge now starts at (5, 5), the move is (5,
                // 4), and a word centred at (3, 0) belongs at (5, 7).
                move = {to->first.x - (c * from->first.x - s * from->first.y),
                        to->first.y - (s * from->first.x + c * from->first.y)};
            }
            const double turnDeg = turn * 180 / M_PI;
            for (std::size_t i = 0; i < piece.elements.size(); ++i) {
                const auto* t = std::get_if<DrawingText>(&piece.elements[i].shape);
                if (!t) continue;
                ++words;
                const QString what =
                    QStringLiteral("page %1, %2: \"%3\" at %4\u00b0")
                        .arg(part.firstPage)
                        .arg(QString::fromStdString(piece.id), QString::fromStdString(t->text))
                        .arg(t->angleDeg);
                QVERIFY2(upright(*t), qPrintable(what));
                const auto* was = std::get_if<DrawingText>(&source->elements[i].shape);
                QVERIFY(was && was->text == t->text);
                // Without an edge there is no turn or move to hold the word's place against.
                if (!from) continue;
                // The same line: the angles differ by the turn, or by the turn and a half turn.
                const double off = std::remainder(t->angleDeg - was->angleDeg - turnDeg, 180);
                QVERIFY2(std::abs(off) < 1e-6, qPrintable(what));
                const DrawingPoint c0 = centre(*was);
                const double c = std::cos(turn);
                const double s = std::sin(turn);
                const DrawingPoint c1 = centre(*t);
                // The tolerance grows with the distance from the origin, as rounding does: 1e-6 up
                // to a distance of 1, 2e-4 at 200.
                const double tol = 1e-6 * std::max(1.0, std::hypot(c1.x, c1.y));
                QVERIFY2(std::abs(c * c0.x - s * c0.y + move.x - c1.x) < tol
                             && std::abs(s * c0.x + c * c0.y + move.y - c1.y) < tol,
                         qPrintable(what + QStringLiteral(" moved off its place")));
            }
        }
    }
    // A row whose pages held no words would otherwise pass unchecked.
    QVERIFY(words > 0);
}

// Makes a main that runs the tests without an application object. The class with Q_OBJECT is
// defined in this source file and not in a header, so the moc output has to be included after it.
QTEST_APPLESS_MAIN(TilingTest)
#include "tiling.moc"
