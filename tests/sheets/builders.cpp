#include <QtTest>

#include <algorithm>
#include <cmath>

#include "DishSettings.h"
#include "tables/BuildTables.h"
#include "sheets/DrawingSet.h"

using namespace orvanta::tables;
using namespace orvanta::sheets;

namespace {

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

const DrawingPiece* Piece(const Drawing& d, const std::string& id)
{
    for (const auto& p : d.pieces)
        if (p.id == id) return &p;
    return nullptr;
}

double DistanceToSegment(DrawingPoint p, DrawingPoint a, DrawingPoint b)
{
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

bool Inside(DrawingPoint p, const std::vector<DrawingPoint>& polygon)
{
    bool in = false;
    for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const DrawingPoint a = polygon[i];
        const DrawingPoint b = polygon[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

// Two texts' boxes neither overlap nor touch.
bool Apart(const DrawingText& a, const DrawingText& b)
{
    const DrawingExtents p = ExtentsOf(a);
    const DrawingExtents q = ExtentsOf(b);
    return p.maxX <= q.minX || q.maxX <= p.minX || p.maxY <= q.minY || q.maxY <= p.minY;
}

}  // namespace

class BuildersTest : public QObject {
    Q_OBJECT

private slots:
    void ringPiecesAreTheTablesSectors();
    void seamTabLiesOutsideTheRing();
    void petalSeamSurroundsThePetal_data();
    void petalSeamSurroundsThePetal();
    void stationLabelsDoNotCrowd_data();
    void stationLabelsDoNotCrowd();
    void ringLabelsKeepApart_data();
    void ringLabelsKeepApart();
    void jointNumbersKeepApart_data();
    void jointNumbersKeepApart();
};

// Two arcs about one apex with the table's radii, the piece's angle; no two pieces overlap.
void BuildersTest::ringPiecesAreTheTablesSectors()
{
    BuildSettings s = Dish(36, 9, 16);
    s.pieces = 3;
    const Drawing d = MakeRingsDrawing(s, ".");
    const auto table = ComputeRings(s);
    std::vector<DrawingExtents> boxes;
    for (const auto& ring : table) {
        const DrawingPiece* piece = Piece(d, "ring-" + std::to_string(ring.ring));
        QVERIFY(piece);
        const auto arcs = ShapesOf<DrawingArc>(*piece, DrawingRole::Cut);
        QCOMPARE(int(arcs.size()), ring.innerRadius > 0 ? 2 : 1);
        QCOMPARE(arcs[0]->radius, ring.outerRadius);
        QCOMPARE(arcs[0]->sweepDeg, ring.pieceAngleDeg);
        if (arcs.size() == 2) {
            QCOMPARE(arcs[1]->radius, ring.innerRadius);
            QVERIFY(arcs[1]->centre.x == arcs[0]->centre.x && arcs[1]->centre.y == arcs[0]->centre.y);
        }
        bool labelled = false;
        for (const auto* t : ShapesOf<DrawingText>(*piece, DrawingRole::Label))
            labelled |= t->text.find("cut 3") != std::string::npos;
        QVERIFY(labelled);
        boxes.push_back(piece->extents());
    }
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        for (std::size_t j = i + 1; j < boxes.size(); ++j) {
            const bool apart = boxes[i].maxX < boxes[j].minX || boxes[j].maxX < boxes[i].minX
                               || boxes[i].maxY < boxes[j].minY || boxes[j].maxY < boxes[i].minY;
            QVERIFY2(apart, qPrintable(QStringLiteral("rings %1 and %2 overlap").arg(i + 1).arg(j + 1)));
        }
    }
}

// The tab is `seam` wide beyond one straight edge, on the side away from the sector.
void BuildersTest::seamTabLiesOutsideTheRing()
{
    BuildSettings s = Dish(36, 9, 16);
    s.pieces = 4;
    s.seam = 0.5;
    const Drawing d = MakeRingsDrawing(s, ".");
    const DrawingPiece* piece = Piece(d, "ring-5");
    QVERIFY(piece);
    const auto arcs = ShapesOf<DrawingArc>(*piece, DrawingRole::Cut);
    const auto tabs = ShapesOf<DrawingPolyline>(*piece, DrawingRole::Cut);
    QCOMPARE(tabs.size(), std::size_t {1});
    const DrawingPoint apex = arcs[0]->centre;
    const double sectorEnd = arcs[0]->startDeg + arcs[0]->sweepDeg;
    const auto& tab = tabs[0]->points;
    QCOMPARE(tab.size(), std::size_t {4});
    for (std::size_t i : {std::size_t {1}, std::size_t {2}}) {
        // Beyond the edge at the sector's end angle, by exactly the seam.
        const double angle = std::atan2(tab[i].y - apex.y, tab[i].x - apex.x) * 180 / M_PI;
        QVERIFY2(angle > sectorEnd - 360 * std::floor(sectorEnd / 360) || angle < 0,
                 qPrintable(QString::number(angle)));
        QVERIFY(std::abs(DistanceToSegment(tab[i], tab[0], tab[3]) - 0.5) < 1e-9);
    }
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
    const auto cut = ShapesOf<DrawingPolyline>(*petal, DrawingRole::Cut);
    const auto marks = ShapesOf<DrawingPolyline>(*petal, DrawingRole::Mark);
    QCOMPARE(cut.size(), std::size_t {1});
    QCOMPARE(marks.size(), std::size_t {1});
    const auto& outer = cut[0]->points;
    const auto& inner = marks[0]->points;
    // Every station of the long edges lies inside the seam line and `seam` from it, or
    // more; the ends lie on the lines of the rim and of the hole.
    const std::size_t stations = static_cast<std::size_t>(s.stations);
    for (std::size_t i = 0; i < inner.size(); ++i) {
        const DrawingPoint p = inner[i];
        const bool end = i == 0 || i == stations - 1 || i == stations || i + 1 == inner.size();
        if (end) continue;
        QVERIFY(Inside(p, outer));
        double nearest = 1e9;
        for (std::size_t k = 0; k < outer.size(); ++k)
            nearest = std::min(nearest, DistanceToSegment(p, outer[k], outer[(k + 1) % outer.size()]));
        QVERIFY2(nearest > 0.5 - 1e-9, qPrintable(QStringLiteral("station %1: %2").arg(i).arg(nearest)));
    }
    double top = -1e9;
    double bottom = 1e9;
    for (const auto& p : outer) {
        top = std::max(top, p.y);
        bottom = std::min(bottom, p.y);
    }
    QCOMPARE(top, inner[stations - 1].y);
    if (hole > 0)
        QCOMPARE(bottom, 0.0);
    else
        QCOMPARE(bottom, -0.5);  // cut off square under the tip
    // The petal's width at the rim is the table's arc of the parallel.
    const auto table = ComputePetals(s);
    double widest = 0;
    for (const auto& p : inner) widest = std::max(widest, p.x);
    QCOMPARE(widest, table.back().halfWidth);
}

void BuildersTest::stationLabelsDoNotCrowd_data()
{
    QTest::addColumn<int>("stations");
    QTest::addColumn<QString>("unit");
    QTest::newRow("default, every station") << 21 << "in";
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
    s.unit = *ParseUnit(unit.toStdString());
    const Drawing d = MakePetalDrawing(s, ".");
    const DrawingPiece* petal = Piece(d, "petal");
    QVERIFY(petal);
    std::vector<double> ys;
    double height = 0;
    for (const auto* t : ShapesOf<DrawingText>(*petal, DrawingRole::Label)) {
        if (t->text.rfind("s ", 0) != 0) continue;
        ys.push_back(t->at.y);
        height = t->height;
    }
    QVERIFY(ys.size() >= 2);
    for (const auto* line : ShapesOf<DrawingLine>(*petal, DrawingRole::Mark))
        QVERIFY2(line->from.x != line->to.x || line->from.y != line->to.y, "a station line of no length");
    std::sort(ys.begin(), ys.end());
    const auto table = ComputePetals(s);
    QCOMPARE(ys.front(), 0.0);
    QVERIFY(std::abs(ys.back() - (table.back().s - table.front().s)) < 1e-9);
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

void BuildersTest::jointNumbersKeepApart_data()
{
    QTest::addColumn<int>("diameter");
    QTest::addColumn<int>("depth");
    QTest::addColumn<int>("segments");
    QTest::addColumn<bool>("everyJoint");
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
    for (const auto* t : ShapesOf<DrawingText>(*rib, DrawingRole::Label))
        if (!t->text.empty() && std::isdigit(static_cast<unsigned char>(t->text[0]))) numbers.push_back(t);
    QVERIFY(numbers.size() >= 2);
    QCOMPARE(numbers.front()->text, std::string("0"));
    QCOMPARE(numbers.back()->text, std::to_string(segments / 2));
    if (everyJoint) QCOMPARE(int(numbers.size()), segments / 2 + 1);
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        for (std::size_t k = i + 1; k < numbers.size(); ++k) {
            QVERIFY2(Apart(*numbers[i], *numbers[k]),
                     qPrintable(QStringLiteral("joints %1 and %2")
                                    .arg(QString::fromStdString(numbers[i]->text),
                                         QString::fromStdString(numbers[k]->text))));
        }
    }
}

QTEST_APPLESS_MAIN(BuildersTest)
#include "builders.moc"
