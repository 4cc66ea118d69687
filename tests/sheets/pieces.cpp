#include <QtTest>

#include <algorithm>
#include <string>

#include "DishSettings.h"
#include "tables/BuildTables.h"
#include "sheets/DrawingSet.h"
#include "sheets/RingPieces.h"
#include "tables/TableModel.h"

using namespace orvanta::tables;
using namespace orvanta::sheets;

// Lets the enums be stored in test data columns; the macro has to stand outside any namespace,
// hence the full names.
Q_DECLARE_METATYPE(orvanta::tables::LengthUnit)
Q_DECLARE_METATYPE(orvanta::tables::Paper)

namespace {

// Pages each ring's piece takes in the drawing, tiled on its own cut lines' box.
std::vector<std::int64_t> PiecePages(const BuildSettings& s)
{
    std::vector<std::int64_t> pages;
    const Drawing d = MakeRingsDrawing(s, ".");
    for (const auto& piece : d.pieces) {
        if (piece.id.rfind("ring-", 0) != 0) continue;
        // The box starts empty and grows by cut lines alone. Labels may stand beside a ring, and
        // counting them would make a piece seem too large for its page.
        DrawingExtents cut;
        for (const auto& e : piece.elements)
            if (e.role == DrawingRole::Cut) cut.merge(ExtentsOf(e.shape));
        pages.push_back(TilePages(cut, s.unit, s.effectivePaper(), s.effectiveOverlap()).pageCount());
    }
    return pages;
}

// Also true when the drawing has no ring pieces, as there is then nothing that fails.
bool AllOnOnePage(const BuildSettings& s)
{
    for (std::int64_t n : PiecePages(s))
        if (n != 1) return false;
    return true;
}

}  // namespace

class PiecesTest : public QObject {
    Q_OBJECT

private slots:
    void autoKeepsEachPieceOnOnePage_data();
    void autoKeepsEachPieceOnOnePage();
    void autoWithoutAFitTakesFewestPages();
    void autoCutsEachRingForItself_data();
    void autoCutsEachRingForItself();
    void refusalSuggestsWhatFits();
};

void PiecesTest::autoKeepsEachPieceOnOnePage_data()
{
    QTest::addColumn<double>("diameter");
    QTest::addColumn<double>("depth");
    QTest::addColumn<LengthUnit>("unit");
    QTest::addColumn<Paper>("paper");
    QTest::addColumn<double>("seam");
    QTest::newRow("36 x 9 in on letter") << 36.0 << 9.0 << LengthUnit::Inch << Paper::Letter << 0.0;
    QTest::newRow("36 x 9 in, seam") << 36.0 << 9.0 << LengthUnit::Inch << Paper::Letter << 0.5;
    QTest::newRow("1500 x 180 mm on a4") << 1500.0 << 180.0 << LengthUnit::Millimetre << Paper::A4 << 0.0;
    QTest::newRow("3 m on a3") << 118.0 << 20.0 << LengthUnit::Inch << Paper::A3 << 0.0;
    QTest::newRow("small, one whole ring each") << 6.0 << 1.0 << LengthUnit::Inch << Paper::Letter << 0.0;
}

// The count chosen puts every ring's piece on one page, and one piece fewer would not.
void PiecesTest::autoKeepsEachPieceOnOnePage()
{
    QFETCH(double, diameter);
    QFETCH(double, depth);
    QFETCH(LengthUnit, unit);
    QFETCH(Paper, paper);
    QFETCH(double, seam);
    BuildSettings s = Dish(diameter, depth, 16, unit);
    s.paper = paper;
    s.seam = seam;
    const int pieces = ChooseRingPieces(s);
    s.pieces = pieces;
    QVERIFY2(AllOnOnePage(s), qPrintable(QString::number(pieces)));
    // Trying one piece fewer proves the count is the smallest: if 4 is chosen, 4 must fit and 3
    // must not. A choice of 1 has nothing below it to try.
    if (pieces > 1) {
        s.pieces = pieces - 1;
        QVERIFY2(!AllOnOnePage(s), qPrintable(QString::number(pieces)));
    }
}

// Rings wider than the page: no count puts them on one page; the one chosen needs no more
// pages per piece than the most pieces would.
void PiecesTest::autoWithoutAFitTakesFewestPages()
{
    // Only four segments make the rings so wide that cutting them into more pieces narrows their
    // angle but not their radial width.
    BuildSettings s = Dish(400, 100, 4);
    const int pieces = ChooseRingPieces(s);
    QVERIFY(pieces >= 1 && pieces <= kMostRingPieces);
    s.pieces = pieces;
    QVERIFY(!AllOnOnePage(s));
    std::int64_t chosen = 0;
    // PiecePages counts one piece of each ring, so the sums compare pages per piece and not the
    // pages needed for the full number of pieces.
    for (auto n : PiecePages(s)) chosen += n;
    s.pieces = kMostRingPieces;
    std::int64_t most = 0;
    for (auto n : PiecePages(s)) most += n;
    QVERIFY2(chosen <= most, qPrintable(QStringLiteral("%1 pieces: %2 pages, %3: %4")
                                            .arg(pieces)
                                            .arg(chosen)
                                            .arg(kMostRingPieces)
                                            .arg(most)));
}

void PiecesTest::autoCutsEachRingForItself_data()
{
    QTest::addColumn<double>("diameter");
    QTest::addColumn<double>("depth");
    QTest::addColumn<LengthUnit>("unit");
    QTest::addColumn<Paper>("paper");
    QTest::addColumn<double>("seam");
    QTest::newRow("36 x 9 in") << 36.0 << 9.0 << LengthUnit::Inch << Paper::Letter << 0.0;
    QTest::newRow("36 x 9 in, seam") << 36.0 << 9.0 << LengthUnit::Inch << Paper::Letter << 0.5;
    QTest::newRow("1500 x 180 mm on a4") << 1500.0 << 180.0 << LengthUnit::Millimetre << Paper::A4 << 0.0;
}

// The inner rings need not be cut as finely as the outermost: each ring gets a count of its
// own, its piece still on one page, the rings drawing on no more pages than one count for
// all needs; the table and the drawing say every ring's count.
void PiecesTest::autoCutsEachRingForItself()
{
    QFETCH(double, diameter);
    QFETCH(double, depth);
    QFETCH(LengthUnit, unit);
    QFETCH(Paper, paper);
    QFETCH(double, seam);
    BuildSettings one = Dish(diameter, depth, 16, unit);
    one.paper = paper;
    one.seam = seam;
    const BuildSettings each = WithRingPiecesChosen(one);
    one.pieces = ChooseRingPieces(one);
    QCOMPARE(each.ringPieces.size(), std::size_t(8));
    QCOMPARE(each.pieces, *std::max_element(each.ringPieces.begin(), each.ringPieces.end()));
    QVERIFY(AllOnOnePage(each));
    // Fewer pages, or as many with fewer pieces to cut; the innermost ring, smallest, in
    // fewer pieces than the outermost.
    int cut = 0;
    for (int n : each.ringPieces) cut += n;
    const std::int64_t pagesEach = MakeDocument(DrawingKind::Rings, each, ".").pageCount;
    const std::int64_t pagesOne = MakeDocument(DrawingKind::Rings, one, ".").pageCount;
    QVERIFY2(pagesEach < pagesOne || (pagesEach == pagesOne && cut < 8 * one.pieces),
             qPrintable(QStringLiteral("%1 pages, %2 pieces against %3 pages, %4 pieces")
                            .arg(pagesEach)
                            .arg(cut)
                            .arg(pagesOne)
                            .arg(8 * one.pieces)));
    QVERIFY(each.ringPieces.front() < each.ringPieces.back());

    // The table adds a column of the counts; each piece's angle is the ring's over its count.
    const Table t = MakeTable(TableKind::Rings, each);
    const auto column = [&](std::string_view key) {
        for (std::size_t c = 0; c < t.columns.size(); ++c)
            if (t.columns[c].key == key) return c;
        return t.columns.size();
    };
    const std::size_t pieces = column("pieces");
    QVERIFY(pieces < t.columns.size());
    QCOMPARE(column("piece_angle_deg"), std::size_t(9));
    const std::size_t width = t.columns.size();
    const Drawing d = MakeRingsDrawing(each, ".");
    for (std::size_t k = 0; k < 8; ++k) {
        const int n = each.ringPieces[k];
        QCOMPARE(*t.cells[k * width + pieces].number, double(n));
        QVERIFY(std::abs(*t.cells[k * width + 9].number * n - *t.cells[k * width + 8].number) < 1e-9);
        // "ring 3, cut 4" on the piece, or "ring 3: cut 4" in the legend.
        const std::string ring = "ring " + std::to_string(k + 1);
        bool said = false;
        for (const DrawingPiece& piece : d.pieces)
            for (const DrawingElement& e : piece.elements)
                if (const auto* text = std::get_if<DrawingText>(&e.shape))
                    said = said || text->text.rfind(ring + ", cut " + std::to_string(n), 0) == 0
                           || text->text.rfind(ring + ": cut " + std::to_string(n) + ",", 0) == 0;
        QVERIFY2(said, ring.c_str());
    }
    // Without its own counts the table keeps its columns.
    QCOMPARE(MakeTable(TableKind::Rings, one).columns.size(), width - 1);
}

// Past the page limit, the message names a piece count that fits and one fewer that does not,
// and a paper that fits.
void PiecesTest::refusalSuggestsWhatFits()
{
    BuildSettings s = Dish(200, 40);
    const PagedDocument doc = MakeDocument(DrawingKind::Template, s, ".");
    QVERIFY(doc.tooManyPages());
    const std::string text = TooManyPagesText(doc, CheckedSettings::Of(s));
    const std::size_t at = text.find("--pieces ");
    QVERIFY2(at != std::string::npos, text.c_str());
    const int pieces = std::stoi(text.substr(at + 9));
    BuildSettings more = s;
    more.pieces = pieces;
    QVERIFY(!MakeDocument(DrawingKind::Template, more, ".").tooManyPages());
    more.pieces = pieces - 1;
    QVERIFY(MakeDocument(DrawingKind::Template, more, ".").tooManyPages());
    const std::size_t paper = text.find("choose larger paper, ");
    QVERIFY2(paper != std::string::npos, text.c_str());
    const auto key = text.substr(paper + 21);
    BuildSettings larger = s;
    for (Paper p : kPapers)
        if (PaperKey(p) == key) larger.paper = p;
    QVERIFY2(larger.paper.has_value(), key.c_str());
    QVERIFY(!MakeDocument(DrawingKind::Template, larger, ".").tooManyPages());
}

QTEST_APPLESS_MAIN(PiecesTest)
#include "pieces.moc"
