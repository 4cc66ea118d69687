/*
 * Checks the drawings for ribs, rings and petals by measuring their geometry and the room between
 * their labels. Each test fills a BuildSettings, has a drawing made from it, picks a piece by its
 * id and sorts the piece's shapes by role and type. The helpers then work out distances, angles
 * and text boxes independently of the code that drew them, or the values are compared with the
 * computed tables. Cut lines are where material is cut, marks are drawn inside them, and labels
 * are texts. The last test compares titles instead of shapes. Lengths are in the unit of the
 * settings, so tolerances given in millimetres are converted first.
 */
#include <QtTest>

#include <algorithm>
#include <cmath>

#include "DishSettings.h"
#include "tables/BuildTables.h"
#include "sheets/DrawingSet.h"

using namespace orvanta::tables;
using namespace orvanta::sheets;

// Lets a whole BuildSettings be a column of a test table, as petalEdgeFollowsTheCurve_data uses
// it.
Q_DECLARE_METATYPE(BuildSettings)

namespace {

// Collects the shapes of one type and role in the order in which they stand in the piece; the ring
// tests rely on that order to find the outer arc first. The pointers lead into the piece, so the
// drawing has to outlive them and must not be changed meanwhile.
template <typename Shape>
std::vector<const Shape*> ShapesOf(const DrawingPiece& piece, DrawingRole role)
{
    std::vector<const Shape*> found;
    for (const auto& e : piece.elements) {
        if (e.role == role) {
            if (const auto* s = std::get_if<Shape>(&e.shape)) found.push_back(s);
        }
    }
    return found;
}

// Returns the first piece with this id, or null, which the tests check before using it. The
// pointer belongs to the drawing.
const DrawingPiece* Piece(const Drawing& d, const std::string& id)
{
    for (const auto& p : d.pieces)
        if (p.id == id) return &p;
    return nullptr;
}

// Projects p onto the line through a and b and holds the foot of the perpendicular between the two
// ends. For p (5,3), a (0,0) and b (4,0), t is 20/16 = 1.25, cut to 1, and the distance is that to
// b, about 3.16. The ends must differ, since the squared length is the divisor.
double DistanceToSegment(DrawingPoint p, DrawingPoint a, DrawingPoint b)
{
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

// Counts the polygon's edges that a ray from p to the right crosses; an odd count means inside. In
// the square from (0,0) to (4,4), the point (1,1) crosses only the right side, at x = 4. An empty
// polygon has nothing inside.
bool Inside(DrawingPoint p, const std::vector<DrawingPoint>& polygon)
{
    bool in = false;
    for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const DrawingPoint a = polygon[i];
        const DrawingPoint b = polygon[j];
        // The first condition lets through only edges with one end above p and the other not. It
        // thereby also drops level edges, for which the division would be by zero.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

// Two texts' boxes neither overlap nor touch; texts turned alike are compared upright.
bool Apart(DrawingText a, DrawingText b)
{
    // Texts turned by the same angle are turned back together about the origin, which keeps their
    // places relative to each other. At 90 degrees an anchor at (0,5) moves to (5,0). Texts with
    // different angles are compared by their extents as they stand.
    if (a.angleDeg == b.angleDeg) {
        const double c = std::cos(a.angleDeg * M_PI / 180);
        const double s = std::sin(a.angleDeg * M_PI / 180);
        for (DrawingText* t : {&a, &b}) {
            t->at = {c * t->at.x + s * t->at.y, -s * t->at.x + c * t->at.y};
            t->angleDeg = 0;
        }
    }
    const DrawingExtents p = ExtentsOf(a);
    const DrawingExtents q = ExtentsOf(b);
    // One clear direction is enough: the boxes are apart if one ends, in x or in y, no later than
    // the other begins.
    return p.maxX <= q.minX || q.maxX <= p.minX || p.maxY <= q.minY || q.maxY <= p.minY;
}

// Points along a piece's cut lines, no further apart than step.
std::vector<DrawingPoint> CutSamples(const DrawingPiece& piece, double step)
{
    std::vector<DrawingPoint> out;
    auto segment = [&](DrawingPoint a, DrawingPoint b) {
        // Rounds the number of steps up, so the spacing never exceeds step: a length of 1 with a
        // step of 0.3 gives 4 parts and 5 points. A segment without length still gets one part,
        // which avoids dividing by zero.
        const int n = std::max(1, int(std::ceil(std::hypot(b.x - a.x, b.y - a.y) / step)));
        for (int i = 0; i <= n; ++i) out.push_back({a.x + (b.x - a.x) * i / n, a.y + (b.y - a.y) * i / n});
    };
    for (const auto* arc : ShapesOf<DrawingArc>(piece, DrawingRole::Cut)) {
        // The same count along the curve, where radius times the angle in radians is the length:
        // radius 10 over 90 degrees is 15.7 long, which at a step of 0.2 makes 79 parts.
        const int n = std::max(1, int(std::ceil(arc->radius * arc->sweepDeg * M_PI / 180 / step)));
        for (int i = 0; i <= n; ++i) {
            const double a = (arc->startDeg + arc->sweepDeg * i / n) * M_PI / 180;
            out.push_back(
                {arc->centre.x + arc->radius * std::cos(a), arc->centre.y + arc->radius * std::sin(a)});
        }
    }
    for (const auto* line : ShapesOf<DrawingLine>(piece, DrawingRole::Cut)) segment(line->from, line->to);
    for (const auto* line : ShapesOf<DrawingPolyline>(piece, DrawingRole::Cut)) {
        for (std::size_t i = 0; i + 1 < line->points.size(); ++i)
            segment(line->points[i], line->points[i + 1]);
        // The points of a closed polyline do not repeat the first one, so the last edge has to be
        // added.
        if (line->closed) segment(line->points.back(), line->points.front());
    }
    return out;
}

// Tells how far p lies round the arc from its start, as seen from the centre, from 0 up to but not
// including 360. For a start of 350 degrees and a point at 10, the difference is -340; fmod leaves
// it there, and adding 360 gives 20. Comparing the result with sweepDeg tells whether the arc
// passes in that direction.
double AngleIn(const DrawingArc& arc, DrawingPoint p)
{
    double deg = std::atan2(p.y - arc.centre.y, p.x - arc.centre.x) * 180 / M_PI - arc.startDeg;
    deg = std::fmod(deg, 360.0);
    return deg < 0 ? deg + 360 : deg;
}

// Distance from p to the piece's cut lines, each taken exactly.
double DistanceToCut(DrawingPoint p, const DrawingPiece& piece)
{
    // Larger than any distance in a drawing, so the first line found replaces it; it is also the
    // answer for a piece without cut lines.
    double d = 1e300;
    for (const auto* arc : ShapesOf<DrawingArc>(piece, DrawingRole::Cut)) {
        // The distance to the full circle counts only where the arc really runs in the direction
        // of p. Elsewhere the nearest point of the arc is one of its two ends, which the loop
        // below measures.
        if (AngleIn(*arc, p) <= arc->sweepDeg) {
            d = std::min(d, std::abs(std::hypot(p.x - arc->centre.x, p.y - arc->centre.y) - arc->radius));
        }
        for (double deg : {arc->startDeg, arc->startDeg + arc->sweepDeg}) {
            const DrawingPoint e {arc->centre.x + arc->radius * std::cos(deg * M_PI / 180),
                                  arc->centre.y + arc->radius * std::sin(deg * M_PI / 180)};
            d = std::min(d, std::hypot(p.x - e.x, p.y - e.y));
        }
    }
    for (const auto* line : ShapesOf<DrawingLine>(piece, DrawingRole::Cut))
        d = std::min(d, DistanceToSegment(p, line->from, line->to));
    for (const auto* line : ShapesOf<DrawingPolyline>(piece, DrawingRole::Cut)) {
        for (std::size_t i = 0; i + 1 < line->points.size(); ++i)
            d = std::min(d, DistanceToSegment(p, line->points[i], line->points[i + 1]));
    }
    return d;
}

// Inside the ring's sector: between its arcs, within its angle.
bool InSector(DrawingPoint p, const DrawingPiece& piece)
{
    const auto arcs = ShapesOf<DrawingArc>(piece, DrawingRole::Cut);
    // Takes the first cut arc as the outer one, so the piece must have at least one. Without a
    // second arc the sector reaches to the apex and the inner radius is 0.
    const DrawingArc& outer = *arcs[0];
    const double r = std::hypot(p.x - outer.centre.x, p.y - outer.centre.y);
    const double inner = arcs.size() > 1 ? arcs[1]->radius : 0;
    // Strict comparisons: a point on an arc or at the end angle does not count as inside.
    return r < outer.radius && r > inner && AngleIn(outer, p) < outer.sweepDeg;
}

}  // namespace

class BuildersTest : public QObject {
    Q_OBJECT

private slots:
    void ringPiecesAreTheTablesSectors_data();
    void ringPiecesAreTheTablesSectors();
    void seamTabLiesOutsideTheRing();
    void petalEdgeFollowsTheCurve_data();
    void petalEdgeFollowsTheCurve();
    void petalSeamSurroundsThePetal_data();
    void petalSeamSurroundsThePetal();
    void stationLabelsDoNotCrowd_data();
    void stationLabelsDoNotCrowd();
    void ringLabelsKeepApart_data();
    void ringLabelsKeepApart();
    void labelsCrossNoCutLine_data();
    void labelsCrossNoCutLine();
    void jointNumbersKeepApart_data();
    void jointNumbersKeepApart();
    void titlesNameTheSettingsThatDiffer_data();
    void titlesNameTheSettingsThatDiffer();
};

void BuildersTest::ringPiecesAreTheTablesSectors_data()
{
    QTest::addColumn<int>("diameter");
    QTest::addColumn<int>("depth");
    QTest::addColumn<int>("pieces");
    QTest::addColumn<double>("seam");
    QTest::addColumn<QString>("unit");
    // The seam is given in the row's own unit, so 0.5 here is half an inch, while 10.0 in the
    // millimetre row is ten millimetres.
    QTest::newRow("36 x 9, whole rings nested") << 36 << 9 << 1 << 0.0 << "in";
    QTest::newRow("36 x 9 in three, seam") << 36 << 9 << 3 << 0.5 << "in";
    QTest::newRow("1500 x 180 mm, seam") << 1500 << 180 << 1 << 10.0 << "mm";
    QTest::newRow("deep in two") << 10 << 30 << 2 << 0.0 << "in";
}

// Two arcs about one apex with the table's radii and the piece's angle; no piece comes
// nearer another than the seam plus 3 mm, nor lies inside it.
void BuildersTest::ringPiecesAreTheTablesSectors()
{
    QFETCH(int, diameter);
    QFETCH(int, depth);
    QFETCH(int, pieces);
    QFETCH(double, seam);
    QFETCH(QString, unit);
    // Only units that ParseUnit knows may stand in the table, since its result is used without a
    // check.
    BuildSettings s = Dish(diameter, depth, 16, *ParseUnit(unit.toStdString()));
    s.pieces = pieces;
    s.seam = seam;
    const Drawing d = MakeRingsDrawing(s, ".");
    const auto table = ComputeRings(s);
    std::vector<const DrawingPiece*> rings;
    for (const auto& ring : table) {
        const DrawingPiece* piece = Piece(d, "ring-" + std::to_string(ring.ring));
        QVERIFY(piece);
        const auto arcs = ShapesOf<DrawingArc>(*piece, DrawingRole::Cut);
        // A ring whose inner radius is 0 runs to the apex and has only its outer arc to cut.
        QCOMPARE(int(arcs.size()), ring.innerRadius > 0 ? 2 : 1);
        QCOMPARE(arcs[0]->radius, ring.outerRadius);
        QVERIFY(std::abs(arcs[0]->sweepDeg - ring.pieceAngleDeg) < 1e-9);
        if (arcs.size() == 2) {
            QCOMPARE(arcs[1]->radius, ring.innerRadius);
            // Compared exactly, without a tolerance: both arcs have to share one centre, or the
            // ring would not have the same width all round.
            QVERIFY(arcs[1]->centre.x == arcs[0]->centre.x && arcs[1]->centre.y == arcs[0]->centre.y);
        }
        // The words for a ring may stand in its own piece, as "cut 3", or in another piece with
        // the ring's number in front, as "ring 2: cut 3". Either place satisfies the check.
        bool labelled = false;
        const std::string cut = "cut " + std::to_string(pieces);
        for (const auto* t : ShapesOf<DrawingText>(*piece, DrawingRole::Label))
            labelled |= t->text.find(cut) != std::string::npos;
        for (const auto& p : d.pieces) {
            for (const auto* t : ShapesOf<DrawingText>(p, DrawingRole::Label))
                labelled |=
                    t->text.find("ring " + std::to_string(ring.ring) + ": " + cut) != std::string::npos;
        }
        QVERIFY(labelled);
        rings.push_back(piece);
    }
    // The length of one millimetre in the drawing's unit, about 0.0394 for inches. With a seam of
    // 0.5 in, the gap below is 0.5 + 3 x 0.0394, about 0.618 in.
    const double mm = 1 / MillimetresPerUnit(s.unit);
    const double gap = seam + 3 * mm;
    for (std::size_t i = 0; i < rings.size(); ++i) {
        const auto samples = CutSamples(*rings[i], 0.2 * mm);
        // Both orders of a pair are tested, because a ring may lie inside another without the
        // reverse being true.
        for (std::size_t j = 0; j < rings.size(); ++j) {
            if (i == j) continue;
            double nearest = 1e300;
            for (const auto& p : samples) nearest = std::min(nearest, DistanceToCut(p, *rings[j]));
            // One ring is sampled at points 0.2 mm apart and measured against the other's lines,
            // and up to 0.3 mm less than the gap is let pass.
            QVERIFY2(
                nearest >= gap - 0.3 * mm,
                qPrintable(
                    QStringLiteral("rings %1 and %2: %3 apart").arg(i + 1).arg(j + 1).arg(nearest / mm)));
            // One point is enough. The cut lines have just been shown not to meet, so a ring that
            // has one point in the other's sector lies in it as a whole.
            QVERIFY2(!InSector(samples.front(), *rings[j]),
                     qPrintable(QStringLiteral("ring %1 inside ring %2").arg(i + 1).arg(j + 1)));
        }
    }
}

// The tab is `seam` wide beyond one straight edge, on the side away from the sector.
void BuildersTest::seamTabLiesOutsideTheRing()
{
    BuildSettings s = Dish(36, 9, 16);
    // Rings are cut in four here, which leaves straight edges to which a tab can be joined.
    s.pieces = 4;
    s.seam = 0.5;
    const Drawing d = MakeRingsDrawing(s, ".");
    const DrawingPiece* piece = Piece(d, "ring-5");
    QVERIFY(piece);
    const auto arcs = ShapesOf<DrawingArc>(*piece, DrawingRole::Cut);
    // The ring's only cut polyline is its tab. Points 0 and 3 lie on the sector's straight edge,
    // and points 1 and 2 are the outer corners.
    const auto tabs = ShapesOf<DrawingPolyline>(*piece, DrawingRole::Cut);
    QCOMPARE(tabs.size(), std::size_t {1});
    const DrawingPoint apex = arcs[0]->centre;
    // May exceed 360 degrees, as the start angle and the sweep are simply added.
    const double sectorEnd = arcs[0]->startDeg + arcs[0]->sweepDeg;
    const auto& tab = tabs[0]->points;
    QCOMPARE(tab.size(), std::size_t {4});
    for (std::size_t i : {std::size_t {1}, std::size_t {2}}) {
        // Beyond the edge at the sector's end angle, by exactly the seam.
        const double angle = std::atan2(tab[i].y - apex.y, tab[i].x - apex.x) * 180 / M_PI;
        // The end angle is brought into 0 to 360 first, so that 400 becomes 40; atan2 gives angles
        // from -180 to 180, and a negative one is accepted on its own.
        QVERIFY2(angle > sectorEnd - 360 * std::floor(sectorEnd / 360) || angle < 0,
                 qPrintable(QString::number(angle)));
        // Measured against the line from point 0 to point 3, so the tab has its full width at both
        // corners.
        QVERIFY(std::abs(DistanceToSegment(tab[i], tab[0], tab[3]) - 0.5) < 1e-9);
    }
}

void BuildersTest::petalEdgeFollowsTheCurve_data()
{
    QTest::addColumn<BuildSettings>("settings");
    // Takes the settings by value, so each row changes its own copy of the dish.
    const auto with = [](BuildSettings s, int petals, int stations, double hole, double seam) {
        s.petals = petals;
        s.stations = stations;
        s.hole = hole;
        s.seam = seam;
        return s;
    };
    QTest::newRow("36x9") << Dish(36, 9);
    QTest::newRow("900x230 mm") << Dish(900, 230, 16, LengthUnit::Millimetre);
    QTest::newRow("7x1.1 ft") << Dish(7, 1.1, 16, LengthUnit::Foot);
    QTest::newRow("deep 40x25") << Dish(40, 25);
    QTest::newRow("6 petals, 5 stations") << with(Dish(60, 15), 6, 5, 0, 0);
    QTest::newRow("hole, seam") << with(Dish(48, 10), 8, 7, 4, 0.5);
    QTest::newRow("3 petals, 2 stations, mm")
        << with(Dish(2000, 800, 16, LengthUnit::Millimetre), 3, 2, 0, 0);
}

// Between the stations the drawn edge stays within 0.05 mm of the true edge, x = pi r(s) / k
// at height s over the first station: measured across, which is never less than the distance.
void BuildersTest::petalEdgeFollowsTheCurve()
{
    QFETCH(BuildSettings, settings);
    const Drawing d = MakePetalDrawing(settings, ".");
    const DrawingPiece* petal = Piece(d, "petal");
    QVERIFY(petal);
    // With a seam, the cut line runs outside the petal and the petal's own edge is drawn as a
    // mark. Without one, the edge itself is cut. The curve to be checked is the petal's edge in
    // both cases.
    const auto lines =
        ShapesOf<DrawingPolyline>(*petal, settings.seam > 0 ? DrawingRole::Mark : DrawingRole::Cut);
    QCOMPARE(lines.size(), std::size_t {1});
    const std::vector<DrawingPoint>& outline = lines[0]->points;
    // Focal length of a parabola from its diameter and depth: 36 x 36 / (16 x 9) = 9 for the first
    // row.
    const double f = settings.diameter * settings.diameter / (16 * settings.depth);
    // Length along the parabola from the vertex out to radius r, by the closed formula. For r = 18
    // and f = 9, u is 1 and the length is 9 x (1.4142 + 0.8814), about 20.66.
    const auto arc = [&](double r) {
        const double u = r / (2 * f);
        return f * (u * std::sqrt(1 + u * u) + std::asinh(u));
    };
    // The radius at arc length s, by halving: s(r) >= r.
    const auto radius = [&](double s) {
        double lo = 0;
        double hi = s;
        // The limit on the turns is needed because lo and hi can end as neighbouring numbers that
        // never become equal. Long before 200 halvings the interval is as narrow as a double
        // allows.
        for (int i = 0; i < 200 && lo < hi; ++i) {
            const double mid = (lo + hi) / 2;
            (arc(mid) < s ? lo : hi) = mid;
        }
        return lo;
    };
    // The petal starts at the hole's edge, so height 0 in the drawing is already this far along
    // the curve from the vertex.
    const double s0 = arc(settings.hole);
    const double perMm = 1 / MillimetresPerUnit(settings.unit);
    double worst = 0;
    int edges = 0;
    for (std::size_t i = 0; i < outline.size(); ++i) {
        const DrawingPoint a = outline[i];
        const DrawingPoint b = outline[(i + 1) % outline.size()];
        // Leaves only the right half, where x is the half width, and skips level edges such as the
        // rim, which do not follow the curve.
        if (a.x < 0 || b.x < 0 || a.y == b.y) continue;
        ++edges;
        // Measures 17 points on each edge, both ends included. The straight edge departs from the
        // curve between its ends, so checking the stations alone would miss the error.
        for (int k = 0; k <= 16; ++k) {
            const double y = a.y + (b.y - a.y) * k / 16;
            const double x = a.x + (b.x - a.x) * k / 16;
            // Each petal takes an equal share of the circle, 2 pi r / petals, and half of that
            // lies on each side of the middle line.
            worst = std::max(worst, std::abs(x - M_PI * radius(s0 + y) / settings.petals));
        }
    }
    // Makes sure that the loop measured something: an outline with no usable edges would leave
    // worst at 0 and pass.
    QVERIFY(edges >= settings.stations - 1);
    QVERIFY2(worst <= 0.05 * perMm, qPrintable(QStringLiteral("%1 mm off").arg(worst / perMm)));
}

void BuildersTest::petalSeamSurroundsThePetal_data()
{
    QTest::addColumn<double>("hole");
    QTest::newRow("from the vertex") << 0.0;
    QTest::newRow("from a hole") << 3.0;
}

void BuildersTest::petalSeamSurroundsThePetal()
{
    QFETCH(double, hole);
    BuildSettings s = Dish(36, 9, 16);
    s.seam = 0.5;
    s.hole = hole;
    const Drawing d = MakePetalDrawing(s, ".");
    const DrawingPiece* petal = Piece(d, "petal");
    QVERIFY(petal);
    // With a seam set, the cut polyline is the seam line and the marked one is the petal itself.
    const auto cut = ShapesOf<DrawingPolyline>(*petal, DrawingRole::Cut);
    const auto marks = ShapesOf<DrawingPolyline>(*petal, DrawingRole::Mark);
    QCOMPARE(cut.size(), std::size_t {1});
    QCOMPARE(marks.size(), std::size_t {1});
    const auto& outer = cut[0]->points;
    const auto& inner = marks[0]->points;
    // Every point of the long edges lies inside the seam line and `seam` from it, or more;
    // the ends lie on the lines of the rim and of the hole.
    std::size_t rim = 0;
    // Finds the first of the highest points. The outline climbs one side and comes down the other,
    // so the two corners of the rim are at rim and rim + 1.
    for (std::size_t i = 0; i < inner.size(); ++i)
        if (inner[i].y > inner[rim].y) rim = i;
    for (std::size_t i = 0; i < inner.size(); ++i) {
        const DrawingPoint p = inner[i];
        // The four ends are left out: the two rim corners and the first and last points at the
        // bottom. They may lie on the cut line itself, as no seam is added beyond the rim.
        const bool end = i == 0 || i == rim || i == rim + 1 || i + 1 == inner.size();
        if (end) continue;
        QVERIFY(Inside(p, outer));
        double nearest = 1e9;
        for (std::size_t k = 0; k < outer.size(); ++k)
            nearest = std::min(nearest, DistanceToSegment(p, outer[k], outer[(k + 1) % outer.size()]));
        // A point may lie further from the cut line than the seam, but not nearer; 1e-9 allows for
        // rounding.
        QVERIFY2(nearest > 0.5 - 1e-9, qPrintable(QStringLiteral("station %1: %2").arg(i).arg(nearest)));
    }
    double top = -1e9;
    double bottom = 1e9;
    for (const auto& p : outer) {
        top = std::max(top, p.y);
        bottom = std::min(bottom, p.y);
    }
    // The cut ends level with the rim, so the seam runs only along the sides there.
    QCOMPARE(top, inner[rim].y);
    if (hole > 0)
        QCOMPARE(bottom, 0.0);
    else
        QCOMPARE(bottom, -0.5);  // cut off square under the tip
    // The petal's width at the rim is the table's arc of the parallel.
    const auto table = ComputePetals(s);
    // Searching for the largest x gives the half width at the rim, as x is counted from the
    // petal's middle line.
    double widest = 0;
    for (const auto& p : inner) widest = std::max(widest, p.x);
    QCOMPARE(widest, table.back().halfWidth);
}

void BuildersTest::stationLabelsDoNotCrowd_data()
{
    QTest::addColumn<int>("stations");
    QTest::addColumn<QString>("unit");
    QTest::newRow("default, every station") << 21 << "in";
    // Too many stations to label each one. The rim has to keep its label even when it does not
    // fall on the regular interval.
    QTest::newRow("200, thinned, rim off the stride") << 200 << "in";
    QTest::newRow("10000 in millimetres") << 10000 << "mm";
    QTest::newRow("two") << 2 << "in";
}

// Labels of the arc length keep apart, the vertex's and the rim's always among them; no
// station line is empty.
void BuildersTest::stationLabelsDoNotCrowd()
{
    QFETCH(int, stations);
    QFETCH(QString, unit);
    BuildSettings s = Dish(36, 9, 16);
    s.stations = stations;
    // Changes only the unit, not the numbers, so the millimetre row is a dish 36 mm across and
    // leaves very little room for its 10000 stations.
    s.unit = *ParseUnit(unit.toStdString());
    const Drawing d = MakePetalDrawing(s, ".");
    const DrawingPiece* petal = Piece(d, "petal");
    QVERIFY(petal);
    std::vector<double> ys;
    double height = 0;
    for (const auto* t : ShapesOf<DrawingText>(*petal, DrawingRole::Label)) {
        // Only texts that start with "s " give an arc length; the petal's other labels are passed
        // over.
        if (t->text.rfind("s ", 0) != 0) continue;
        ys.push_back(t->at.y);
        height = t->height;
    }
    QVERIFY(ys.size() >= 2);
    // A station at the vertex has no width, and a line drawn for it would begin and end at one
    // point.
    for (const auto* line : ShapesOf<DrawingLine>(*petal, DrawingRole::Mark))
        QVERIFY2(line->from.x != line->to.x || line->from.y != line->to.y, "a station line of no length");
    // Sorted by height, so comparing neighbours below covers the closest pairs whatever order the
    // labels were drawn in.
    std::sort(ys.begin(), ys.end());
    const auto table = ComputePetals(s);
    // Each label stands just over its station's line.
    QVERIFY(ys.front() >= 0 && ys.front() < height);
    // Heights in the drawing count from the first station, so its arc length is taken off that of
    // the rim.
    const double rim = table.back().s - table.front().s;
    QVERIFY(ys.back() >= rim && ys.back() < rim + height);
    // Needs one and a half text heights from one label to the next, which leaves half a height
    // free between them.
    for (std::size_t i = 1; i < ys.size(); ++i)
        QVERIFY2(ys[i] - ys[i - 1] > 1.5 * height,
                 qPrintable(
                     QStringLiteral("labels %1 and %2: %3 apart").arg(i - 1).arg(i).arg(ys[i] - ys[i - 1])));
}

void BuildersTest::ringLabelsKeepApart_data()
{
    QTest::addColumn<int>("diameter");
    QTest::addColumn<int>("depth");
    QTest::addColumn<int>("pieces");
    // Very small and very deep dishes are the hard rows: their rings offer little room for words.
    QTest::newRow("tiny, words beside the cones") << 1 << 1 << 1;
    QTest::newRow("36 x 9") << 36 << 9 << 1;
    QTest::newRow("36 x 9 in four") << 36 << 9 << 4;
    QTest::newRow("deep") << 10 << 30 << 1;
    QTest::newRow("tiny, deep") << 1 << 30 << 2;
}

// No two words of a ring's label print over each other.
void BuildersTest::ringLabelsKeepApart()
{
    QFETCH(int, diameter);
    QFETCH(int, depth);
    QFETCH(int, pieces);
    BuildSettings s = Dish(diameter, depth, 16);
    s.pieces = pieces;
    const Drawing d = MakeRingsDrawing(s, ".");
    for (const auto& piece : d.pieces) {
        const auto labels = ShapesOf<DrawingText>(piece, DrawingRole::Label);
        // Compares each pair of labels once, and only within one piece; the words of different
        // pieces are not set against each other here.
        for (std::size_t i = 0; i < labels.size(); ++i) {
            for (std::size_t k = i + 1; k < labels.size(); ++k) {
                QVERIFY2(Apart(*labels[i], *labels[k]), qPrintable(QStringLiteral("%1: labels %2 and %3")
                                                                       .arg(QString::fromStdString(piece.id))
                                                                       .arg(i)
                                                                       .arg(k)));
            }
        }
    }
}

void BuildersTest::labelsCrossNoCutLine_data()
{
    QTest::addColumn<int>("diameter");
    QTest::addColumn<int>("depth");
    QTest::addColumn<int>("segments");
    QTest::addColumn<int>("pieces");
    QTest::addColumn<double>("seam");
    QTest::addColumn<double>("thickness");
    QTest::newRow("36 x 9") << 36 << 9 << 16 << 1 << 0.0 << 0.0;
    QTest::newRow("36 x 9 in four, seam, sheet") << 36 << 9 << 16 << 4 << 0.5 << 0.25;
    QTest::newRow("tiny") << 1 << 1 << 16 << 1 << 0.0 << 0.0;
    QTest::newRow("tiny, deep, in two") << 1 << 30 << 16 << 2 << 0.0 << 0.0;
    QTest::newRow("deep") << 10 << 30 << 16 << 1 << 0.0 << 0.0;
    // 200 segments on the same dish make the rings so narrow that the label has to find its place
    // under tight conditions.
    QTest::newRow("many narrow rings") << 36 << 9 << 200 << 8 << 0.0 << 0.0;
    QTest::newRow("shallow, wide") << 120 << 6 << 24 << 16 << 0.0 << 0.0;
}

// No word's box, taken upright in its own turn, meets a cut line or a petal's seam line of
// any piece; each ring carries its number inside or beside itself.
void BuildersTest::labelsCrossNoCutLine()
{
    QFETCH(int, diameter);
    QFETCH(int, depth);
    QFETCH(int, segments);
    QFETCH(int, pieces);
    QFETCH(double, seam);
    QFETCH(double, thickness);
    BuildSettings s = Dish(diameter, depth, segments);
    s.pieces = pieces;
    s.seam = seam;
    s.thickness = thickness;
    // The same settings go through three kinds of drawing, so one row tries the words of ribs,
    // rings and petals.
    for (const Drawing& d : {MakeRibDrawing(s, "."), MakeRingsDrawing(s, "."), MakePetalDrawing(s, ".")}) {
        // Lines are gathered from the whole drawing before any text is tested, because a label can
        // also run into the line of a neighbouring piece.
        std::vector<DrawingShape> lines;
        for (const auto& piece : d.pieces) {
            for (const auto& e : piece.elements) {
                // The petal's marked polyline is its own edge when a seam is added. Words must not
                // cross it either, although it is not cut. Station lines are of another shape type
                // and do not count.
                const bool seamLine = piece.id == "petal" && e.role == DrawingRole::Mark
                                      && std::holds_alternative<DrawingPolyline>(e.shape);
                if (e.role == DrawingRole::Cut || seamLine) lines.push_back(e.shape);
            }
        }
        for (const auto& piece : d.pieces) {
            for (const auto* text : ShapesOf<DrawingText>(piece, DrawingRole::Label)) {
                // Turn the lines back by the text's angle, so that its box is exact.
                DrawingPiece turned;
                for (const auto& line : lines) turned.add(DrawingRole::Cut, line);
                // The lines and the anchor below must be turned by the same angle about the same
                // point, or the text would be tested in the wrong place.
                turned.rotate(-text->angleDeg);
                DrawingText upright = *text;
                const double c = std::cos(text->angleDeg * M_PI / 180);
                const double sn = std::sin(text->angleDeg * M_PI / 180);
                upright.at = {c * text->at.x + sn * text->at.y, -sn * text->at.x + c * text->at.y};
                upright.angleDeg = 0;
                const DrawingExtents box = ExtentsOf(upright);
                for (const auto& e : turned.elements) {
                    // Tests the box against the shape itself and not against the shape's extents,
                    // so a label may stand in the hollow of an arc.
                    QVERIFY2(!ShapeTouches(e.shape, box),
                             qPrintable(QStringLiteral("%1: \"%2\" crosses a cut line")
                                            .arg(QString::fromStdString(piece.id),
                                                 QString::fromStdString(text->text))));
                }
            }
        }
    }
    const Drawing rings = MakeRingsDrawing(s, ".");
    for (const auto& ring : ComputeRings(s)) {
        const DrawingPiece* piece = Piece(rings, "ring-" + std::to_string(ring.ring));
        QVERIFY(piece);
        const std::string number = std::to_string(ring.ring);
        bool named = false;
        // Accepts the bare number or a text that begins with "ring", the number and a comma. The
        // comma matters: without it, "ring 10," would also count as the label of ring 1.
        for (const auto* t : ShapesOf<DrawingText>(*piece, DrawingRole::Label))
            named |= t->text == number || t->text.rfind("ring " + number + ",", 0) == 0;
        QVERIFY2(named, qPrintable(QStringLiteral("ring %1 has no number").arg(ring.ring)));
    }
}

void BuildersTest::jointNumbersKeepApart_data()
{
    QTest::addColumn<int>("diameter");
    QTest::addColumn<int>("depth");
    QTest::addColumn<int>("segments");
    QTest::addColumn<bool>("everyJoint");
    // The last column requires that no number is left out. With 16 segments the rib has joints 0
    // to 8, so 9 numbers have to be there.
    QTest::newRow("36 x 9, every joint") << 36 << 9 << 16 << true;
    QTest::newRow("36 x 9, S 1000") << 36 << 9 << 1000 << false;
    QTest::newRow("tiny") << 1 << 1 << 16 << false;
    QTest::newRow("deep, S 1000") << 10 << 30 << 1000 << false;
    QTest::newRow("huge, every joint") << 32766 << 100 << 1000 << true;
}

// The joints' numbers never print over each other; the vertex and the rim keep theirs.
void BuildersTest::jointNumbersKeepApart()
{
    QFETCH(int, diameter);
    QFETCH(int, depth);
    QFETCH(int, segments);
    QFETCH(bool, everyJoint);
    const Drawing d = MakeRibDrawing(Dish(diameter, depth, segments), ".");
    const DrawingPiece* rib = Piece(d, "rib");
    QVERIFY(rib);
    std::vector<const DrawingText*> numbers;
    // A joint's number is a label that starts with a digit. The cast is needed because isdigit
    // must not be given a negative char, which a byte outside ASCII can be.
    for (const auto* t : ShapesOf<DrawingText>(*rib, DrawingRole::Label))
        if (!t->text.empty() && std::isdigit(static_cast<unsigned char>(t->text[0]))) numbers.push_back(t);
    QVERIFY(numbers.size() >= 2);
    // The numbers are expected in drawing order from the vertex, 0, to the rim, which is half the
    // segment count: 500 for 1000 segments. These two must remain even when numbers between them
    // are dropped.
    QCOMPARE(numbers.front()->text, std::string("0"));
    QCOMPARE(numbers.back()->text, std::to_string(segments / 2));
    if (everyJoint) QCOMPARE(int(numbers.size()), segments / 2 + 1);
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        // Pairs are compared at any distance along the rib, not just neighbours, since on a steep
        // or tiny rib the numbers of distant joints can come close.
        for (std::size_t k = i + 1; k < numbers.size(); ++k) {
            QVERIFY2(Apart(*numbers[i], *numbers[k]),
                     qPrintable(QStringLiteral("joints %1 and %2")
                                    .arg(QString::fromStdString(numbers[i]->text),
                                         QString::fromStdString(numbers[k]->text))));
        }
    }
}

void BuildersTest::titlesNameTheSettingsThatDiffer_data()
{
    // Key and value in turn, as typed after --KEY.
    using Options = QStringList;
    QTest::addColumn<int>("kind");
    QTest::addColumn<Options>("options");
    QTest::addColumn<QString>("title");
    // The part that stands in each title; a row gives only what follows it.
    const QString dish = QStringLiteral("D 36 in, d 9 in, f 9.000 in, S 16");
    const auto row = [&](const char* name, DrawingKind kind, Options options, const char* settings) {
        QTest::newRow(name) << int(kind) << options << dish + QString::fromUtf8(settings);
    };
    row("rib, defaults", DrawingKind::Rib, Options {}, "");
    row("rib, 12 ribs", DrawingKind::Rib, Options {"ribs", "12"}, ", 12 ribs");
    // Options that shape other drawings stay out of this one's title.
    row("rib, petals too", DrawingKind::Rib, Options {"ribs", "12", "thickness", "0.5", "petals", "16"},
        ", 12 ribs, thickness 0.5 in");
    row("rings", DrawingKind::Rings, Options {"pieces", "4", "seam", "0.25", "ribs", "12"},
        ", 4 pieces, seam 0.25 in");
    // A value equal to the default adds nothing to the title, even if it was typed.
    row("rings, a default given", DrawingKind::Rings, Options {"pieces", "1"}, "");
    // The title has its own fixed order: the hole is set first here, but the petals are named
    // first.
    row("petal", DrawingKind::Petal, Options {"hole", "2", "petals", "16"}, ", 16 petals, hole 2 in");
    row("template", DrawingKind::Template, Options {"pieces", "4", "ribs", "12", "stations", "31"},
        ", 12 ribs, 4 pieces, 31 stations");
}

void BuildersTest::titlesNameTheSettingsThatDiffer()
{
    QFETCH(int, kind);
    QFETCH(QStringList, options);
    QFETCH(QString, title);
    BuildSettings s = Dish(36, 9);
    // Steps through the list in twos, a key and then its value. SetOption's result must be empty
    // or false, which stands for success here, and the key must be one that FindOption knows,
    // since its result is used at once.
    for (qsizetype i = 0; i + 1 < options.size(); i += 2)
        QVERIFY(!SetOption(s, *FindOption(options[i].toStdString()), options[i + 1].toStdString()));
    const auto drawingKind = static_cast<DrawingKind>(kind);
    // The word must match the ids of the drawing's pieces as well, because the title block is
    // looked up below as this name followed by "-title".
    const std::string name = std::string(drawingKind == DrawingKind::Rib     ? "rib"
                                         : drawingKind == DrawingKind::Rings ? "rings"
                                         : drawingKind == DrawingKind::Petal ? "petal"
                                                                             : "template");
    // The document's name as its pages show it, and the sheet's title.
    QCOMPARE(QString::fromStdString(MakeDocument(drawingKind, s, ".").name),
             QString::fromStdString(name + ": ") + title);
    // The sheet's title carries the settings alone, without the name of the drawing that stands in
    // front in the document and in the title block.
    const Drawing sheet = MakeSheet(drawingKind, CheckedSettings::Of(s), ".");
    QCOMPARE(QString::fromStdString(sheet.title), title);
    // The title block is checked for the single drawings only; the template ends here.
    if (drawingKind == DrawingKind::Template) return;
    // The title block drawn on the sheet starts with the same words.
    const DrawingPiece* block = Piece(sheet, name + "-title");
    QVERIFY(block);
    const std::vector<const DrawingText*> texts = ShapesOf<DrawingText>(*block, DrawingRole::Label);
    // Checked first, as front() must not be called on an empty list.
    QVERIFY(!texts.empty());
    QCOMPARE(QString::fromStdString(texts.front()->text), QString::fromStdString(name + ": ") + title);
}

// Runs without an application object, which is enough here because the tests only compute drawings
// and open no window.
QTEST_APPLESS_MAIN(BuildersTest)
#include "builders.moc"
