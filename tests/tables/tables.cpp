#include <QtTest>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <tuple>

#include "tables/BuildTables.h"

using namespace orvanta;
using namespace orvanta::tables;

namespace {

BuildSettings dish(double diameter, double depth, int segments = 16)
{
    BuildSettings s;
    s.diameter = diameter;
    s.depth = depth;
    s.segments = segments;
    return s;
}

double focal(const BuildSettings& s)
{
    return s.diameter * s.diameter / (16 * s.depth);
}

// Composite Simpson rule on [a, b] with an even number of intervals.
double simpson(const std::function<double(double)>& g, double a, double b, int intervals = 20000)
{
    const double h = (b - a) / intervals;
    double sum = g(a) + g(b);
    for (int i = 1; i < intervals; ++i) sum += g(a + i * h) * (i % 2 == 1 ? 4 : 2);
    return sum * h / 3;
}

bool near(double actual, double expected, double relative)
{
    return std::fabs(actual - expected) <= relative * std::max(1.0, std::fabs(expected));
}

#define VERIFY_NEAR(actual, expected, relative)                                                              \
    QVERIFY2(near((actual), (expected), (relative)), qPrintable(QString("%1 = %2, expected %3")              \
                                                                    .arg(#actual)                            \
                                                                    .arg(double(actual), 0, 'g', 17)         \
                                                                    .arg(double(expected), 0, 'g', 17)))

}  // namespace

class TablesTest : public QObject {
    Q_OBJECT

private slots:
    void workedNumbers();
    void propertiesAgainstIntegration_data();
    void propertiesAgainstIntegration();
    void rimAngle_data();
    void rimAngle();
    void ribsJoinUp_data();
    void ribsJoinUp();
    void hoops();
    void ringsRollBackUp_data();
    void ringsRollBackUp();
    void petalsCoverTheSurface_data();
    void petalsCoverTheSurface();
    void offsetLiesAtTheThickness_data();
    void offsetLiesAtTheThickness();
    void powerPerUnit_data();
    void powerPerUnit();
    void refusedSettings();
};

// The numbers of the worked example, given to six decimals.
void TablesTest::workedNumbers()
{
    const auto sixDecimals = [](double actual, double expected) {
        return std::fabs(actual - expected) <= 5e-7;
    };
    const BuildSettings s = dish(36, 9);
    const DishProperties p = ComputeProperties(s);
    QVERIFY(sixDecimals(p.surfaceArea, 1240.741416));
    QVERIFY(sixDecimals(p.ribArcLength, 20.660284));
    QVERIFY(sixDecimals(p.powerW, 558.188959));
    QCOMPARE(p.rimAngleDeg, 90.0);
    QVERIFY(!p.spotFlat);
    QVERIFY(!p.concentrationFlat);

    const std::vector<Ring> rings = ComputeRings(s);
    QCOMPARE(rings.size(), std::size_t {8});
    QVERIFY(sixDecimals(rings[0].slant, 2.254390));
    QVERIFY(sixDecimals(rings[0].angleDeg, 359.298928));
    QCOMPARE(rings[0].innerRadius, 0.0);
    QVERIFY(sixDecimals(rings[7].outerRadius, 24.673176));
    QVERIFY(sixDecimals(rings[7].innerRadius, 21.589029));
    QVERIFY(sixDecimals(rings[7].angleDeg, 262.633393));

    QVERIFY(sixDecimals(ComputeRibs(s)[0].innerJointDeg, 172.847331));
}

void TablesTest::propertiesAgainstIntegration_data()
{
    QTest::addColumn<double>("diameter");
    QTest::addColumn<double>("depth");
    QTest::newRow("36x9") << 36.0 << 9.0;
    QTest::newRow("deep 10x30") << 10.0 << 30.0;
    QTest::newRow("shallow 32766x1") << 32766.0 << 1.0;
    QTest::newRow("32766x32766") << 32766.0 << 32766.0;
    QTest::newRow("1x1") << 1.0 << 1.0;
}

void TablesTest::propertiesAgainstIntegration()
{
    QFETCH(double, diameter);
    QFETCH(double, depth);
    const BuildSettings s = dish(diameter, depth);
    const DishProperties p = ComputeProperties(s);
    const double f = focal(s);
    const double R = diameter / 2;
    const auto slopeFactor = [f](double r) { return std::sqrt(1 + (r / (2 * f)) * (r / (2 * f))); };

    VERIFY_NEAR(p.focalLength, f, 1e-15);
    VERIFY_NEAR(p.fOverD, f / diameter, 1e-15);
    VERIFY_NEAR(p.ribArcLength, simpson(slopeFactor, 0, R), 1e-11);
    VERIFY_NEAR(p.surfaceArea, simpson([&](double r) { return 2 * kPi * r * slopeFactor(r); }, 0, R), 1e-11);
    // The bowl holds water up to the rim: the cylinder minus the paraboloid under it.
    VERIFY_NEAR(p.volume, simpson([&](double r) { return 2 * kPi * r * (depth - r * r / (4 * f)); }, 0, R),
                1e-11);
    VERIFY_NEAR(p.apertureArea, kPi * R * R, 1e-15);
    // Every point of a parabola lies as far from the focus as from the directrix.
    VERIFY_NEAR(p.focusToRim, std::hypot(R, depth - f), 1e-14);
    VERIFY_NEAR(p.spotBall, 2 * p.focusToRim * std::sin(4.65e-3), 1e-14);
    // The focus lies f - d above the rim's plane: the rest of the way from the rim to it.
    VERIFY_NEAR(std::fabs(p.focusAboveRim), std::sqrt(std::fabs(p.focusToRim * p.focusToRim - R * R)), 1e-6);
    QCOMPARE(p.focusAboveRim > 0, p.rimAngleDeg < 90);
    VERIFY_NEAR(p.concentrationBall, (diameter / p.spotBall) * (diameter / p.spotBall), 1e-14);
    QVERIFY(std::isfinite(p.spotParaxial) && p.spotParaxial > 0);
}

void TablesTest::rimAngle_data()
{
    QTest::addColumn<double>("diameter");
    QTest::addColumn<double>("depth");
    QTest::addColumn<bool>("flatSpot");
    QTest::newRow("shallow 36x4") << 36.0 << 4.0 << true;
    QTest::newRow("focus in the rim plane 36x9") << 36.0 << 9.0 << false;
    QTest::newRow("deep 10x30") << 10.0 << 30.0 << false;
    // Just below 90 degrees the flat spot exists until psi + theta reaches 90.
    QTest::newRow("36x8.96, psi 89.745") << 36.0 << 8.96 << false;
    QTest::newRow("36x8.95, psi 89.682") << 36.0 << 8.95 << true;
    QTest::newRow("32766x1") << 32766.0 << 1.0 << true;
    QTest::newRow("32766x32766") << 32766.0 << 32766.0 << false;
}

void TablesTest::rimAngle()
{
    QFETCH(double, diameter);
    QFETCH(double, depth);
    QFETCH(bool, flatSpot);
    const BuildSettings s = dish(diameter, depth);
    const DishProperties p = ComputeProperties(s);
    const double psi = p.rimAngleDeg * kPi / 180;
    VERIFY_NEAR(std::tan(psi / 2), diameter / 2 / (2 * focal(s)), 1e-12);
    QVERIFY(p.rimAngleDeg > 0 && p.rimAngleDeg < 180);
    QCOMPARE(p.rimAngleDeg > 90, depth > focal(s));
    QCOMPARE(bool(p.spotFlat), flatSpot);
    QCOMPARE(bool(p.concentrationFlat), flatSpot);
    if (flatSpot) {
        // Rays from the sun's edge reflected at the rim: the flat spot is the widest, at
        // least the paraxial one.
        QVERIFY(*p.spotFlat >= p.spotParaxial * (1 - 1e-12));
        VERIFY_NEAR(*p.concentrationFlat, (diameter / *p.spotFlat) * (diameter / *p.spotFlat), 1e-14);
    }
}

void TablesTest::ribsJoinUp_data()
{
    QTest::addColumn<double>("diameter");
    QTest::addColumn<double>("depth");
    QTest::addColumn<int>("segments");
    QTest::newRow("36x9, 16") << 36.0 << 9.0 << 16;
    QTest::newRow("36x9, 2") << 36.0 << 9.0 << 2;
    QTest::newRow("10x30, 1000") << 10.0 << 30.0 << 1000;
    QTest::newRow("32766x1, 1000") << 32766.0 << 1.0 << 1000;
    QTest::newRow("32766x32766, 1000") << 32766.0 << 32766.0 << 1000;
}

void TablesTest::ribsJoinUp()
{
    QFETCH(double, diameter);
    QFETCH(double, depth);
    QFETCH(int, segments);
    const BuildSettings s = dish(diameter, depth, segments);
    const std::vector<RibPiece> ribs = ComputeRibs(s);
    const double f = focal(s);
    QCOMPARE(static_cast<int>(ribs.size()), segments / 2);
    QCOMPARE(ribs.front().r1, 0.0);
    QCOMPARE(ribs.back().r2, diameter / 2);
    QCOMPARE(ribs.back().y2, depth);
    double total = 0;
    double turned = 0;
    for (std::size_t j = 0; j < ribs.size(); ++j) {
        const RibPiece& p = ribs[j];
        QCOMPARE(p.piece, static_cast<int>(j) + 1);
        if (j > 0) {
            QCOMPARE(p.r1, ribs[j - 1].r2);
            QCOMPARE(p.y1, ribs[j - 1].y2);
        }
        VERIFY_NEAR(p.y2, p.r2 * p.r2 / (4 * f), 1e-15);
        VERIFY_NEAR(p.length * std::cos(p.slopeDeg * kPi / 180), p.r2 - p.r1, 1e-12);
        VERIFY_NEAR(p.length * std::sin(p.slopeDeg * kPi / 180), p.y2 - p.y1, 1e-11);
        QVERIFY(p.innerJointDeg > 0 && p.innerJointDeg <= 180);
        // The bend is the turn from the piece before (at the vertex, the mirror image coming
        // down to it) to this one, towards the focus: counter-clockwise with y up.
        const double inR = j > 0 ? ribs[j - 1].r2 - ribs[j - 1].r1 : p.r2 - p.r1;
        const double inY = j > 0 ? ribs[j - 1].y2 - ribs[j - 1].y1 : -(p.y2 - p.y1);
        const double outR = p.r2 - p.r1;
        const double outY = p.y2 - p.y1;
        const double turn = std::atan2(inR * outY - inY * outR, inR * outR + inY * outY) * 180 / kPi;
        QVERIFY(turn > 0);
        VERIFY_NEAR(p.bendDeg, turn, 1e-9);
        VERIFY_NEAR(p.bendDeg + p.innerJointDeg, 180, 1e-13);
        total += p.length;
        turned += 180 - p.innerJointDeg;
    }
    // Straight pieces are shorter than the arc, and close to it when there are many.
    const double arc = ArcLength(f, diameter / 2);
    QVERIFY(total <= arc * (1 + 1e-15));
    if (segments == 1000) QVERIFY(total >= arc * (1 - 1e-5));
    // Half the vertex turn belongs to each side: the rest adds up to the last slope.
    const double halfVertex = (180 - ribs.front().innerJointDeg) / 2;
    VERIFY_NEAR(turned - halfVertex, ribs.back().slopeDeg, 1e-10);
}

void TablesTest::hoops()
{
    BuildSettings s = dish(36, 9);
    s.ribs = 6;
    const std::vector<Hoop> hoops = ComputeHoops(s);
    QCOMPARE(hoops.size(), std::size_t {8});
    for (std::size_t j = 0; j < hoops.size(); ++j) {
        QCOMPARE(hoops[j].hoop, static_cast<int>(j) + 1);
        VERIFY_NEAR(hoops[j].radius, 2.25 * (j + 1), 1e-15);
        VERIFY_NEAR(hoops[j].circumference, 2 * kPi * hoops[j].radius, 1e-15);
        // Six spokes make a regular hexagon: each side equals the radius.
        VERIFY_NEAR(hoops[j].chord, hoops[j].radius, 1e-14);
    }
    QCOMPARE(hoops.back().radius, 18.0);
}

void TablesTest::ringsRollBackUp_data()
{
    ribsJoinUp_data();
}

// Rolling each flat sector back up gives the cone: its outer arc is the circumference at
// r2, its inner arc the one at r1, and its width the slant.
void TablesTest::ringsRollBackUp()
{
    QFETCH(double, diameter);
    QFETCH(double, depth);
    QFETCH(int, segments);
    BuildSettings s = dish(diameter, depth, segments);
    s.pieces = 3;
    const std::vector<Ring> rings = ComputeRings(s);
    QCOMPARE(static_cast<int>(rings.size()), segments / 2);
    QCOMPARE(rings.front().innerRadius, 0.0);
    for (const Ring& g : rings) {
        const double theta = g.angleDeg * kPi / 180;
        VERIFY_NEAR(theta * g.outerRadius, 2 * kPi * g.r2, 1e-12);
        VERIFY_NEAR(theta * g.innerRadius, 2 * kPi * g.r1, 1e-12);
        VERIFY_NEAR(g.outerRadius - g.innerRadius, std::hypot(g.r2 - g.r1, g.y2 - g.y1), 1e-9);
        VERIFY_NEAR(g.slant, std::hypot(g.r2 - g.r1, g.y2 - g.y1), 1e-15);
        QVERIFY(g.angleDeg > 0 && g.angleDeg < 360);
        QVERIFY(g.innerRadius < g.outerRadius);
        VERIFY_NEAR(g.pieceAngleDeg * 3, g.angleDeg, 1e-15);
        // Chord and sagitta from the ends of one piece's arcs laid out about the apex.
        const double a = g.pieceAngleDeg * kPi / 180;
        for (const auto& [rho, chord, sagitta] : {std::tuple {g.outerRadius, g.outerChord, g.outerSagitta},
                                                  std::tuple {g.innerRadius, g.innerChord, g.innerSagitta}}) {
            const double endX = rho * std::cos(a);
            const double endY = rho * std::sin(a);
            VERIFY_NEAR(chord, std::hypot(rho - endX, endY), 1e-12);
            VERIFY_NEAR(sagitta, rho - std::hypot((rho + endX) / 2, endY / 2), 1e-9);
        }
    }
    // Steeper rings further out open less.
    for (std::size_t j = 1; j < rings.size(); ++j) QVERIFY(rings[j].angleDeg < rings[j - 1].angleDeg);
}

void TablesTest::petalsCoverTheSurface_data()
{
    QTest::addColumn<double>("diameter");
    QTest::addColumn<double>("depth");
    QTest::addColumn<double>("hole");
    QTest::addColumn<int>("petals");
    QTest::newRow("36x9, 12 petals") << 36.0 << 9.0 << 0.0 << 12;
    QTest::newRow("36x9, hole 3") << 36.0 << 9.0 << 3.0 << 7;
    QTest::newRow("deep 10x30") << 10.0 << 30.0 << 0.0 << 360;
    QTest::newRow("32766x1") << 32766.0 << 1.0 << 100.0 << 3;
    QTest::newRow("32766x32766") << 32766.0 << 32766.0 << 0.0 << 24;
}

// Each petal is twice its half-width wide along the meridian; k of them, integrated over
// the arc length, give the surface area outside the hole.
void TablesTest::petalsCoverTheSurface()
{
    QFETCH(double, diameter);
    QFETCH(double, depth);
    QFETCH(double, hole);
    QFETCH(int, petals);
    BuildSettings s = dish(diameter, depth);
    s.hole = hole;
    s.petals = petals;
    s.stations = 2001;
    const std::vector<PetalStation> st = ComputePetals(s);
    QCOMPARE(st.size(), std::size_t {2001});
    const double f = focal(s);
    QCOMPARE(st.front().r, hole);
    QCOMPARE(st.back().r, diameter / 2);
    const double h = (st.back().s - st.front().s) / 2000;
    double area = 0;
    for (std::size_t i = 0; i < st.size(); ++i) {
        QCOMPARE(st[i].station, static_cast<int>(i));
        VERIFY_NEAR(ArcLength(f, st[i].r), st[i].s, 1e-12);
        VERIFY_NEAR(st[i].y, st[i].r * st[i].r / (4 * f), 1e-15);
        VERIFY_NEAR(st[i].halfWidth, kPi * st[i].r / petals, 1e-15);
        if (i > 0) {
            QVERIFY(st[i].s > st[i - 1].s);
            QVERIFY(st[i].r > st[i - 1].r);
            VERIFY_NEAR(st[i].s - st[i - 1].s, h, 1e-9);
        }
        const double weight = i == 0 || i + 1 == st.size() ? 1 : i % 2 == 1 ? 4 : 2;
        area += weight * 2 * st[i].halfWidth;
    }
    area *= petals * h / 3;
    const double surface = ComputeProperties(s).surfaceArea;
    const double cap =
        simpson([&](double r) { return 2 * kPi * r * std::sqrt(1 + r * r / (4 * f * f)); }, 0, hole);
    VERIFY_NEAR(area, surface - cap, 1e-10);
}

void TablesTest::offsetLiesAtTheThickness_data()
{
    QTest::addColumn<double>("diameter");
    QTest::addColumn<double>("depth");
    QTest::addColumn<double>("thickness");
    QTest::addColumn<int>("segments");
    QTest::newRow("36x9, 0.5") << 36.0 << 9.0 << 0.5 << 16;
    QTest::newRow("36x9, none") << 36.0 << 9.0 << 0.0 << 16;
    // Two pieces a side: the normal at the joints is far from the pieces' own.
    QTest::newRow("36x9 S4, 1") << 36.0 << 9.0 << 1.0 << 4;
    QTest::newRow("deep 10x30 S2, 0.1") << 10.0 << 30.0 << 0.1 << 2;
    QTest::newRow("deep 10x30, 0.1") << 10.0 << 30.0 << 0.1 << 16;
    QTest::newRow("32766x1, 3") << 32766.0 << 1.0 << 3.0 << 16;
    QTest::newRow("32766x32766, 40") << 32766.0 << 32766.0 << 40.0 << 16;
}

void TablesTest::offsetLiesAtTheThickness()
{
    QFETCH(double, diameter);
    QFETCH(double, depth);
    QFETCH(double, thickness);
    QFETCH(int, segments);
    BuildSettings s = dish(diameter, depth, segments);
    s.thickness = thickness;
    const std::vector<OffsetPoint> pts = ComputeOffset(s);
    const double f = focal(s);
    const int n = segments / 2;
    const double R = diameter / 2;
    QCOMPARE(pts.size(), std::size_t(2 * n + 1));
    QCOMPARE(pts.front().x, -R);
    QCOMPARE(pts[std::size_t(n)].x, 0.0);
    QCOMPARE(pts.back().x, R);
    // The joints of the x >= 0 half, and the straight pieces between them, mirrored at the
    // vertex: joint k sits between pieces k and k + 1, piece 0 being piece 1's mirror image.
    const auto joint = [&](int k) {
        const double r = R * k / n;
        return std::pair {r, r * r / (4 * f)};
    };
    // Signed distance from a point to piece j's line, positive below it (the convex side).
    const auto below = [&](int j, double px, double py) {
        auto [x1, y1] = joint(j == 0 ? 1 : j - 1);
        auto [x2, y2] = joint(j == 0 ? 0 : j);
        if (j == 0) x1 = -x1;
        const double dx = x2 - x1;
        const double dy = y2 - y1;
        return ((px - x1) * dy - (py - y1) * dx) / std::hypot(dx, dy);
    };
    for (std::size_t j = 0; j < pts.size(); ++j) {
        const OffsetPoint& p = pts[j];
        QCOMPARE(p.point, static_cast<int>(j));
        VERIFY_NEAR(p.y, p.x * p.x / (4 * f), 1e-15);
        const OffsetPoint& m = pts[pts.size() - 1 - j];
        QCOMPARE(m.xOffset, -p.xOffset);
        QCOMPARE(m.yOffset, p.yOffset);
        if (int(j) < n) continue;
        // Under both pieces that meet there, exactly the thickness, the rim under its last.
        const int k = int(j) - n;
        const double scale = std::max({1.0, diameter, depth});
        VERIFY_NEAR(below(k, p.xOffset, p.yOffset), thickness, 1e-12 * scale);
        if (k < n) VERIFY_NEAR(below(k + 1, p.xOffset, p.yOffset), thickness, 1e-12 * scale);
    }
    // The rib table's cut pieces run through the same points, as the rib drawing cuts them;
    // without a sheet the table has none.
    const std::vector<RibPiece> ribs = ComputeRibs(s);
    for (const RibPiece& piece : ribs) {
        const OffsetPoint& inner = pts[std::size_t(n + piece.piece - 1)];
        const OffsetPoint& outer = pts[std::size_t(n + piece.piece)];
        if (thickness == 0) {
            QCOMPARE(piece.cutLength, 0.0);
            continue;
        }
        QCOMPARE(piece.cut.r1, inner.xOffset);
        QCOMPARE(piece.cut.y1, inner.yOffset);
        QCOMPARE(piece.cut.r2, outer.xOffset);
        QCOMPARE(piece.cut.y2, outer.yOffset);
        VERIFY_NEAR(piece.cutLength, std::hypot(outer.xOffset - inner.xOffset, outer.yOffset - inner.yOffset),
                    1e-14 * std::max(1.0, diameter));
    }
}

void TablesTest::powerPerUnit_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<double>("metres");
    QTest::newRow("in") << "in" << 0.0254;
    QTest::newRow("mm") << "mm" << 0.001;
    QTest::newRow("cm") << "cm" << 0.01;
    QTest::newRow("m") << "m" << 1.0;
    QTest::newRow("ft") << "ft" << 0.3048;
}

void TablesTest::powerPerUnit()
{
    QFETCH(QString, unit);
    QFETCH(double, metres);
    BuildSettings s = dish(2, 1);
    s.unit = *ParseUnit(unit.toStdString());
    s.irradiance = 800;
    s.reflectance = 0.5;
    // A dish 2 units across has an aperture of pi square units.
    VERIFY_NEAR(ComputeProperties(s).powerW, 800 * 0.5 * kPi * metres * metres, 1e-14);
    QCOMPARE(MillimetresPerUnit(s.unit), metres * 1000);
    QCOMPARE(std::string(UnitKey(s.unit)), unit.toStdString());
}

void TablesTest::refusedSettings()
{
    BuildSettings s = dish(36, 9);
    s.segments = 7;
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, ComputeRibs(s));
    s = dish(36, 9);
    s.hole = 18;
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, ComputePetals(s));
    s = dish(0, 9);
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, ComputeProperties(s));
    s = dish(36, 9);
    s.thickness = std::nan("");
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, ComputeOffset(s));
}

QTEST_APPLESS_MAIN(TablesTest)
#include "tables.moc"
