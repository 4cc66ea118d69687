/*
 * Qt Test cases that build dish drawings and summaries from settings, then read the resulting
 * elements and text lines back. The drawing tests walk each piece's shape variants, pick out
 * marks, texts, lines or arcs, and test their extents against other lines. The summary tests pass
 * lines through the width fitting, directly or by way of a whole paged document, and compare the
 * text that comes out. Each case fetches its own data row and builds its own settings, so no state
 * passes between cases.
 */
#include <QtTest>

#include <cmath>
#include <map>
#include <sstream>

#include "DishSettings.h"
#include "tables/BuildTables.h"
#include "sheets/DrawingSet.h"
#include "sheets/PagedDocument.h"

using namespace orvanta::tables;
using namespace orvanta::sheets;

// Qt Test carries column values through the meta-type system, so both enums must be declared at
// global scope before a data slot or QFETCH uses them.
Q_DECLARE_METATYPE(orvanta::tables::LengthUnit)
Q_DECLARE_METATYPE(orvanta::tables::Paper)

namespace {

// Splits on white space, so runs of padding between table columns vanish and a blank line gives no
// words.
std::vector<std::string> Words(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// Whether an apex word ("apex ring 3", "apex 3", "apex rings 2, 5", "apex rings 2–4") names the ring.
bool Names(const std::string& word, int ring)
{
    for (std::string w : Words(word)) {
        if (!w.empty() && w.back() == ',') w.pop_back();
        // The en dash takes several bytes in UTF-8, so the upper bound starts after the literal's
        // full length, not one byte on. "2–4" gives a = 2 and b = 4, which names ring 3 but not
        // ring 5. Words such as "apex" have neither a dash nor a leading digit and match nothing.
        const std::size_t dash = w.find("\u2013");
        if (dash != std::string::npos) {
            const int a = std::stoi(w.substr(0, dash));
            const int b = std::stoi(w.substr(dash + std::string("\u2013").size()));
            if (ring >= a && ring <= b) return true;
        } else if (!w.empty() && std::isdigit(static_cast<unsigned char>(w[0])) && std::stoi(w) == ring) {
            return true;
        }
    }
    return false;
}

}  // namespace

// What a drawing carries besides its pieces' outlines: the apex marks and the summary's
// tables, kept where a builder can read them.
class FurnitureTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test finds the rows for a test by its name plus "_data", so the two slots of a pair must
    // be renamed together.
    void apexMarksOnNoOtherPiece_data();
    void apexMarksOnNoOtherPiece();
    void ribNumbersOffTheAxis_data();
    void ribNumbersOffTheAxis();
    void wideTablesContinueBelow_data();
    void wideTablesContinueBelow();
    void summaryFitsEveryPaper_data();
    void summaryFitsEveryPaper();
};

void FurnitureTest::apexMarksOnNoOtherPiece_data()
{
    // The column names and types must match the QFETCH lines of the test exactly, since rows are
    // looked up by name at run time.
    QTest::addColumn<LengthUnit>("unit");
    QTest::addColumn<double>("diameter");
    QTest::addColumn<double>("depth");
    QTest::addColumn<int>("segments");
    QTest::addColumn<int>("pieces");
    QTest::newRow("200 x 20 mm, S 20") << LengthUnit::Millimetre << 200.0 << 20.0 << 20 << 1;
    QTest::newRow("36 x 9 in") << LengthUnit::Inch << 36.0 << 9.0 << 16 << 1;
    QTest::newRow("flat 60 x 4 in, S 24") << LengthUnit::Inch << 60.0 << 4.0 << 24 << 1;
    QTest::newRow("900 x 230 mm, 2 pieces") << LengthUnit::Millimetre << 900.0 << 230.0 << 16 << 2;
    QTest::newRow("deep 40 x 25 in, 3 pieces") << LengthUnit::Inch << 40.0 << 25.0 << 16 << 3;
}

// Every ring piece whose apex is marked finds a cross on its arcs' centre; no cross or word
// naming an apex touches another piece's lines, and a word names the ring it stands for.
void FurnitureTest::apexMarksOnNoOtherPiece()
{
    QFETCH(LengthUnit, unit);
    QFETCH(double, diameter);
    QFETCH(double, depth);
    QFETCH(int, segments);
    QFETCH(int, pieces);
    BuildSettings s = Dish(diameter, depth, segments, unit);
    s.pieces = pieces;
    const Drawing d = MakeDrawings(DrawingKind::Rings, CheckedSettings::Of(s), ".").front();
    const std::vector<Ring> rings = ComputeRings(s);
    int crosses = 0;
    for (std::size_t p = 0; p < d.pieces.size(); ++p) {
        for (const auto& e : d.pieces[p].elements) {
            DrawingExtents box;
            if (const auto* m = std::get_if<DrawingMark>(&e.shape)) {
                if (m->shape != MarkShape::Cross) continue;
                ++crosses;
                box = ExtentsOf(*m);
            } else if (const auto* t = std::get_if<DrawingText>(&e.shape)) {
                // Only texts that begin with "apex " are checked; those that contain "below" are
                // passed over.
                if (t->text.rfind("apex ", 0) != 0 || t->text.find("below") != std::string::npos) continue;
                box = ExtentsOf(*t);
                // Piece ids carry the ring number straight after "ring-", and std::stoi stops at
                // the first character that is not a digit.
                const std::string ring = d.pieces[p].id.substr(std::string("ring-").size());
                QVERIFY2(Names(t->text, std::stoi(ring)),
                         qPrintable(QString::fromStdString(t->text + " on " + d.pieces[p].id)));
            } else {
                continue;
            }
            // The piece's own elements are exempt; against other pieces every element counts,
            // texts and marks as well as outlines.
            for (std::size_t q = 0; q < d.pieces.size(); ++q) {
                if (q == p) continue;
                for (const auto& other : d.pieces[q].elements)
                    QVERIFY2(!ShapeTouches(other.shape, box),
                             qPrintable(QString::fromStdString("apex mark of " + d.pieces[p].id + " on "
                                                               + d.pieces[q].id)));
            }
        }
    }
    // The rings whose apex is near enough to print, by their centres as laid out.
    int near = 0;
    // The largest cut arc of a piece gives the centre where its apex must lie. Pieces without a
    // cut arc have no such centre and are skipped.
    for (const auto& piece : d.pieces) {
        const DrawingArc* outer = nullptr;
        for (const auto& e : piece.elements)
            if (const auto* a = std::get_if<DrawingArc>(&e.shape); a && e.role == DrawingRole::Cut) {
                if (!outer || a->radius > outer->radius) outer = a;
            }
        if (!outer) continue;
        const int number = std::stoi(piece.id.substr(std::string("ring-").size()));
        // Ring numbers start at one, the vector at zero: "ring-1" reads rings[0].
        const Ring& ring = rings[static_cast<std::size_t>(number - 1)];
        // An apex is expected when the piece spans at least half a turn, or when the inner radius
        // is no more than the ring's width. A 300 degree ring in two pieces spans 150 and fails
        // the first test; with radii 40 and 90 it still counts, as 40 <= 50, but with 60 and 90 it
        // does not, as 60 > 30.
        if (!(ring.angleDeg / pieces >= 180 || ring.innerRadius <= ring.outerRadius - ring.innerRadius))
            continue;
        ++near;
        bool found = false;
        // The cross may be stored with any piece, so all are searched. The tolerance scales with
        // the dish to hold in either unit: 0.0002 for a diameter of 200.
        for (const auto& p : d.pieces)
            for (const auto& e : p.elements)
                if (const auto* m = std::get_if<DrawingMark>(&e.shape))
                    found = found
                            || (m->shape == MarkShape::Cross
                                && std::hypot(m->at.x - outer->centre.x, m->at.y - outer->centre.y)
                                       < 1e-6 * diameter);
        QVERIFY2(found, qPrintable(QString::fromStdString("no apex cross for " + piece.id)));
    }
    // Without this, a layout with no near apex would pass having checked nothing.
    QVERIFY(near > 0);
    // Pieces that share a centre may share one cross, so fewer crosses than near pieces is fine,
    // but a surplus means a cross was drawn for an apex not expected to have one.
    QVERIFY(crosses <= near);
}

void FurnitureTest::ribNumbersOffTheAxis_data()
{
    QTest::addColumn<LengthUnit>("unit");
    QTest::addColumn<double>("diameter");
    QTest::addColumn<double>("depth");
    QTest::addColumn<double>("thickness");
    QTest::newRow("36 x 9 in") << LengthUnit::Inch << 36.0 << 9.0 << 0.0;
    QTest::newRow("900 x 230 mm") << LengthUnit::Millimetre << 900.0 << 230.0 << 0.0;
    QTest::newRow("36 x 9 in, t 0.5") << LengthUnit::Inch << 36.0 << 9.0 << 0.5;
}

// The axis is the line the board is squared on: no joint number is printed over it.
void FurnitureTest::ribNumbersOffTheAxis()
{
    QFETCH(LengthUnit, unit);
    QFETCH(double, diameter);
    QFETCH(double, depth);
    QFETCH(double, thickness);
    BuildSettings s = Dish(diameter, depth, 16, unit);
    s.thickness = thickness;
    const Drawing d = MakeDrawings(DrawingKind::Rib, CheckedSettings::Of(s), ".").front();
    const DrawingPiece& rib = d.pieces.front();
    std::vector<DrawingLine> axis;
    // The comparison with zero is exact: a line counts as the axis only if both its ends lie at x
    // = 0.
    for (const auto& e : rib.elements)
        if (const auto* l = std::get_if<DrawingLine>(&e.shape); l && l->from.x == 0 && l->to.x == 0)
            axis.push_back(*l);
    // Exactly one axis line is required, which also makes axis.front() valid in the loop below.
    QCOMPARE(int(axis.size()), 1);
    int numbers = 0;
    for (const auto& e : rib.elements) {
        const auto* t = std::get_if<DrawingText>(&e.shape);
        // Joint numbers are told from other texts by holding digits alone: "12" is checked, "12
        // mm" is not.
        if (!t || t->text.find_first_not_of("0123456789") != std::string::npos) continue;
        ++numbers;
        QVERIFY2(!ShapeTouches(axis.front(), ExtentsOf(*t)), qPrintable(QString::fromStdString(t->text)));
    }
    // Guards against a pass with no numbers to look at.
    QVERIFY(numbers >= 2);
}

void FurnitureTest::wideTablesContinueBelow_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("width");
    QTest::addColumn<QStringList>("fitted");
    // Columns are set apart by two blanks, and the widest line, the header, is 19 characters long,
    // so width 19 is the exact fit.
    const QStringList table {"Rings", "Ring  Aaa  Bbb  Ccc", "   1  1.5  2.5  3.5", "  12  4.5  5.5  6.5"};
    QTest::newRow("fits as it is") << table << 19 << table;
    // At 17 the header through Bbb takes 14 and Ccc would make it 19, so Ccc moves to a second
    // part under a repeated title and first column.
    QTest::newRow("one column moves on")
        << table << 17 << QStringList {"Rings",    "Ring  Aaa  Bbb",    "   1  1.5  2.5", "  12  4.5  5.5",
                                       "",         "Rings (continued)", "Ring  Ccc",      "   1  3.5",
                                       "  12  6.5"};
    // "Ring  Aaa" fills the 9 exactly. The title wraps too, and "(continued)" keeps its 11
    // characters because a single word is not split.
    QTest::newRow("a column a part") << table << 9
                                     << QStringList {
                                            "Rings",       "Ring  Aaa", "   1  1.5", "  12  4.5", "", "Rings",
                                            "(continued)", "Ring  Bbb", "   1  2.5", "  12  5.5", "", "Rings",
                                            "(continued)", "Ring  Ccc", "   1  3.5", "  12  6.5"};
    // At 12, "Chord and" is 9 long and "sagitta:" would make it 18, so the line breaks there;
    // blank lines are kept.
    QTest::newRow("words wrap between words")
        << QStringList {"Chord and sagitta: of one piece", "", "x"} << 12
        << QStringList {"Chord and", "sagitta: of", "one piece", "", "x"};
}

void FurnitureTest::wideTablesContinueBelow()
{
    QFETCH(QStringList, lines);
    QFETCH(int, width);
    QFETCH(QStringList, fitted);
    std::vector<std::string> in;
    for (const QString& l : lines) in.push_back(l.toStdString());
    // Collected as a QStringList so that QCOMPARE can report the first index at which the lists
    // differ.
    QStringList out;
    for (const std::string& l : FitSummaryWidth(in, static_cast<std::size_t>(width)))
        out << QString::fromStdString(l);
    QCOMPARE(out, fitted);
}

void FurnitureTest::summaryFitsEveryPaper_data()
{
    QTest::addColumn<Paper>("paper");
    QTest::addColumn<double>("thickness");
    // Crosses every paper with both thicknesses; the row name shows the paper as its enum number.
    for (Paper paper : kPapers) {
        for (double t : {0.0, 0.5}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, t %2").arg(int(paper)).arg(t))) << paper << t;
        }
    }
}

// The template's summary as paginated: no line reaches past the printable width, and every
// number of the tables is still there, as often as before or more (a continued part repeats
// the rows' first column).
void FurnitureTest::summaryFitsEveryPaper()
{
    QFETCH(Paper, paper);
    QFETCH(double, thickness);
    BuildSettings s = Dish(36, 9);
    s.thickness = thickness;
    s.paper = paper;
    const PagedDocument doc = MakeDocument(DrawingKind::Template, s, ".");
    const PaperSize dims = PaperSizeMm(paper);
    // Built from the same settings as the document, but before pagination, to serve as the
    // reference for the word counts.
    const std::vector<std::string> original = TemplateSummary(CheckedSettings::Of(s), ".");
    std::map<std::string, int> before;
    std::map<std::string, int> after;
    for (const auto& l : original)
        for (const auto& w : Words(l)) ++before[w];
    double widest = 0;
    for (const auto& l : doc.summary) {
        // Length is counted in bytes, so a multi-byte UTF-8 character can only make a line seem
        // wider, never narrower.
        widest = std::max(widest, static_cast<double>(l.size()) * kSummaryCharMm);
        for (const auto& w : Words(l)) ++after[w];
    }
    // A column's text across, from the left margin; the gap after it is blank.
    const std::size_t perColumn = static_cast<std::size_t>(doc.summaryLayout.columnsPerPage);
    // The columns on a page have one gap fewer than their number: two columns of 80 mm with a 5 mm
    // gap would need 165 mm. The subtraction is unsigned, so it relies on at least one column per
    // page. The small addend absorbs rounding.
    QVERIFY2(widest * static_cast<double>(perColumn)
                     + kSummaryColumnGapMm * static_cast<double>(perColumn - 1)
                 <= dims.widthMm - 2 * kPageMarginMm + 1e-9,
             qPrintable(QStringLiteral("%1 mm of text in %2 columns").arg(widest).arg(perColumn)));
    // A word lost in pagination reads as zero from the map and fails here. Added words, such as
    // those of repeated titles, are not objected to.
    for (const auto& [word, n] : before) QVERIFY2(after[word] >= n, qPrintable(QString::fromStdString(word)));
}

// Supplies a main without an application object. The moc output is included after it because the
// Q_OBJECT class is defined in this source file, not in a header.
QTEST_APPLESS_MAIN(FurnitureTest)
#include "furniture.moc"
