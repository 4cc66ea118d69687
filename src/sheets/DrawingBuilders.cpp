#include "sheets/DrawingBuilders.h"

#include <algorithm>
#include <cmath>

#include "tables/TableFormat.h"

namespace orvanta::sheets {

namespace {

constexpr int kParabolaSteps = 240;
constexpr double kStationLabelSpacingMm = 6;
constexpr double kStationLineSpacingMm = 2;

// Paper millimetres in the drawing's unit.
double Mm(const DishLabel& dish, double mm)
{
    return mm / MillimetresPerUnit(dish.unit);
}

std::string WithUnit(const DishLabel& dish, double value)
{
    return ThreeDecimals(value, dish.sep) + " " + std::string(UnitKey(dish.unit));
}

DrawingPoint Polar(double radius, double deg)
{
    return {radius * std::cos(deg * kPi / 180), radius * std::sin(deg * kPi / 180)};
}

void AddLines(DrawingPiece& piece, DrawingPoint at, const std::vector<std::string>& lines, double height,
              TextAnchor anchor = TextAnchor::TopLeft)
{
    for (std::size_t i = 0; i < lines.size(); ++i) {
        piece.add(
            DrawingRole::Label,
            DrawingText {{at.x, at.y - static_cast<double>(i) * 1.6 * height}, lines[i], height, anchor, 0});
    }
}

// The chain moved by w to its left (w > 0) or right (w < 0), corners mitred.
std::vector<DrawingPoint> OffsetChain(const std::vector<DrawingPoint>& chain, double w)
{
    std::vector<DrawingPoint> out;
    const std::size_t n = chain.size();
    auto normal = [&](std::size_t i) {  // left normal of segment i -> i+1
        const double dx = chain[i + 1].x - chain[i].x;
        const double dy = chain[i + 1].y - chain[i].y;
        const double len = std::hypot(dx, dy);
        return len > 0 ? DrawingPoint {-dy / len, dx / len} : DrawingPoint {0, 0};
    };
    for (std::size_t i = 0; i < n; ++i) {
        DrawingPoint m;
        if (n < 2) {
            m = {0, 0};
        } else if (i == 0) {
            m = normal(0);
        } else if (i == n - 1) {
            m = normal(n - 2);
        } else {
            const DrawingPoint a = normal(i - 1);
            const DrawingPoint b = normal(i);
            const double sx = a.x + b.x;
            const double sy = a.y + b.y;
            const double len = std::hypot(sx, sy);
            const double cosHalf = len / 2;
            m = len > 1e-12 && cosHalf > 0.25 ? DrawingPoint {sx / len / cosHalf, sy / len / cosHalf} : b;
        }
        out.push_back({chain[i].x + w * m.x, chain[i].y + w * m.y});
    }
    return out;
}

// Shelf packing: left to right, a new row under the tallest piece of the last one.
void LayOutRows(std::vector<DrawingPiece>& pieces, double gap)
{
    double area = 0;
    double widest = 0;
    for (const auto& p : pieces) {
        const DrawingExtents e = p.extents();
        area += (e.width() + gap) * (e.height() + gap);
        widest = std::max(widest, e.width());
    }
    const double rowWidth = std::max(widest, 1.5 * std::sqrt(area));
    double x = 0;
    double top = 0;
    double rowHeight = 0;
    for (auto& p : pieces) {
        const DrawingExtents e = p.extents();
        if (x > 0 && x + e.width() > rowWidth) {
            top -= rowHeight + gap;
            x = 0;
            rowHeight = 0;
        }
        p.translate(x - e.minX, top - e.maxY);
        x += e.width() + gap;
        rowHeight = std::max(rowHeight, e.height());
    }
}

Drawing Titled(const char* name, const DishLabel& dish)
{
    Drawing drawing;
    drawing.name = name;
    drawing.title = DishTitle(dish);
    drawing.unit = dish.unit;
    return drawing;
}

}  // namespace

std::string DishTitle(const DishLabel& dish)
{
    const std::string u = " " + std::string(UnitKey(dish.unit));
    return "D " + ExactNumber(dish.diameter) + u + ", d " + ExactNumber(dish.depth) + u + ", f "
           + ThreeDecimals(dish.focalLength, dish.sep) + u + ", S " + std::to_string(dish.segments);
}

Drawing BuildRibDrawing(const RibInput& in)
{
    const DishLabel& dish = in.dish;
    Drawing drawing = Titled("rib", dish);
    if (in.joints.size() < 2) return drawing;
    const double R = in.joints.back().x;
    const double depth = in.joints.back().y;
    const double f = dish.focalLength;
    const double label = Mm(dish, kLabelMm);
    const double small = Mm(dish, kSmallLabelMm);
    const double mark = Mm(dish, kMarkMm);
    const bool offset = !in.offsetEdge.empty();

    DrawingPiece rib;
    rib.id = "rib";
    rib.add(offset ? DrawingRole::Mark : DrawingRole::Cut, DrawingPolyline {in.joints, false});
    if (offset) rib.add(DrawingRole::Cut, DrawingPolyline {in.offsetEdge, false});
    DrawingPolyline parabola;
    for (int i = 0; i <= kParabolaSteps; ++i) {
        const double r = R * i / kParabolaSteps;
        parabola.points.push_back({r, r * r / (4 * f)});
    }
    rib.add(DrawingRole::Mark, parabola);

    // Every joint is marked; where the numbers would print over each other only every so many
    // are shown, the vertex's and the rim's always.
    std::vector<DrawingText> numbers;
    for (std::size_t j = 0; j < in.joints.size(); ++j) {
        const DrawingPoint p = in.joints[j];
        rib.add(DrawingRole::Mark, DrawingMark {p, mark, MarkShape::Cross});
        // The number sits on the concave side, along the normal of the true curve.
        const double slope = p.x / (2 * f);
        const double w = std::hypot(1.0, slope);
        const double away = 1.6 * label;
        numbers.push_back(DrawingText {
            {p.x - away * slope / w, p.y + away / w}, std::to_string(j), small, TextAnchor::Centre, 0});
    }
    const auto clear = [&](const DrawingText& a, const DrawingText& b) {
        const DrawingExtents ea = ExtentsOf(a);
        const DrawingExtents eb = ExtentsOf(b);
        const double gap = 0.3 * small;
        return ea.maxX + gap <= eb.minX || eb.maxX + gap <= ea.minX || ea.maxY + gap <= eb.minY
               || eb.maxY + gap <= ea.minY;
    };
    // The first round step (1, 2, 5, 10, 20 ...) that keeps neighbouring numbers clear.
    const std::size_t rim = numbers.size() - 1;
    std::vector<std::size_t> shown;
    for (const std::size_t step : {1, 2, 5, 10, 20, 50, 100, 200, 500}) {
        shown.clear();
        for (std::size_t j = 0; j < rim; j += step) shown.push_back(j);
        while (shown.size() > 1 && !clear(numbers[shown.back()], numbers[rim])) shown.pop_back();
        shown.push_back(rim);
        bool crowded = false;
        for (std::size_t i = 1; i < shown.size() && !crowded; ++i)
            crowded = !clear(numbers[shown[i - 1]], numbers[shown[i]]);
        if (!crowded) break;
    }
    for (std::size_t j : shown) rib.add(DrawingRole::Label, numbers[j]);

    // Lining up the board: the axis up to the focus, the baseline at the vertex and a square
    // corner under the rim.
    const double bottom = offset ? std::min(0.0, in.offsetEdge.front().y) : 0.0;
    rib.add(DrawingRole::Mark, DrawingLine {{0, bottom - mark}, {0, std::max(f, depth) + mark}});
    rib.add(DrawingRole::Mark, DrawingMark {{0, f}, 1.5 * mark, MarkShape::Ring});
    rib.add(DrawingRole::Label,
            DrawingText {{mark, f}, "focus, f = " + WithUnit(dish, f), small, TextAnchor::BottomLeft, 0});
    rib.add(DrawingRole::Mark, DrawingLine {{-mark, bottom}, {R + mark, bottom}});
    rib.add(DrawingRole::Mark, DrawingLine {{R, bottom}, {R, depth}});
    rib.add(DrawingRole::Mark,
            DrawingPolyline {
                {{R - 1.5 * mark, bottom}, {R - 1.5 * mark, bottom + 1.5 * mark}, {R, bottom + 1.5 * mark}},
                false});
    drawing.pieces.push_back(std::move(rib));

    DrawingPiece title;
    title.id = "rib-title";
    std::vector<std::string> lines = {
        "rib: " + drawing.title,
        std::to_string(in.joints.size() - 1) + " straight pieces, joints numbered from the vertex",
        offset ? "cut the bold line: the edge " + WithUnit(dish, in.thickness) + " under the sheet"
               : "cut the bold line; the thin curve is the true parabola",
    };
    AddLines(title, {0, bottom - 2.5 * mark}, lines, label);
    drawing.pieces.push_back(std::move(title));
    return drawing;
}

Drawing BuildRingsDrawing(const RingsInput& in)
{
    const DishLabel& dish = in.dish;
    Drawing drawing = Titled("rings", dish);
    const double label = Mm(dish, kLabelMm);
    const double small = Mm(dish, kSmallLabelMm);
    const double mark = Mm(dish, kMarkMm);

    std::vector<DrawingPiece> pieces;
    for (const auto& ring : in.rings) {
        DrawingPiece piece;
        piece.id = "ring-" + std::to_string(ring.ring);
        const double ro = ring.outerRadius;
        const double ri = ring.innerRadius;
        const double theta = ring.pieceAngleDeg;
        // Symmetric about +y with the apex at the origin: the arcs are centred on it.
        const double a0 = 90 - theta / 2;
        const double a1 = 90 + theta / 2;
        piece.add(DrawingRole::Cut, DrawingArc {{0, 0}, ro, a0, theta});
        if (ri > 0) piece.add(DrawingRole::Cut, DrawingArc {{0, 0}, ri, a0, theta});
        piece.add(DrawingRole::Cut, DrawingLine {Polar(ri, a0), Polar(ro, a0)});
        const DrawingPoint innerEnd = Polar(ri, a1);
        const DrawingPoint outerEnd = Polar(ro, a1);
        if (in.seam > 0) {
            // The tab lies outside the edge at a1; the edge itself becomes the fold line.
            const DrawingPoint n = Polar(1, a1 + 90);
            piece.add(DrawingRole::Mark, DrawingLine {innerEnd, outerEnd});
            piece.add(DrawingRole::Cut,
                      DrawingPolyline {{innerEnd,
                                        {innerEnd.x + in.seam * n.x, innerEnd.y + in.seam * n.y},
                                        {outerEnd.x + in.seam * n.x, outerEnd.y + in.seam * n.y},
                                        outerEnd},
                                       false});
        } else {
            piece.add(DrawingRole::Cut, DrawingLine {innerEnd, outerEnd});
        }
        // The apex is the trammel's pivot. When it lies far outside the piece, the drawing shows
        // the way to it instead, so that narrow pieces of a shallow dish stay a few pages.
        // Ticks on the centre line where the trammel's arcs cross it, leaving the words clear.
        const double tick = std::min(2 * mark, (ro - ri) / 4);
        piece.add(DrawingRole::Mark, DrawingLine {{0, ri}, {0, ri + tick}});
        piece.add(DrawingRole::Mark, DrawingLine {{0, ro - tick}, {0, ro}});
        const bool apexNear = theta >= 180 || ri <= ro - ri;
        double besideX = ro + label;
        if (apexNear) {
            piece.add(DrawingRole::Mark, DrawingMark {{0, 0}, mark, MarkShape::Cross});
            if (ri > 0) {
                piece.add(DrawingRole::Mark, DrawingLine {{0, 0}, {0, ri}});
                const DrawingText word {{mark / 2, -small * 1.5}, "apex", small, TextAnchor::TopLeft, 0};
                piece.add(DrawingRole::Label, word);
                // Words beside a small cone reach down past the apex: keep them clear of its name.
                besideX = std::max(besideX, ExtentsOf(word).maxX + label);
            }
        } else {
            const double reach = 0.35 * (ro - ri);
            piece.add(DrawingRole::Mark, DrawingLine {Polar(ri, a0), Polar(ri - reach, a0)});
            piece.add(DrawingRole::Mark, DrawingLine {innerEnd, Polar(ri - reach, a1)});
            piece.add(DrawingRole::Mark, DrawingLine {{0, ri}, {0, ri - reach}});
        }
        const std::string cut = "cut " + std::to_string(in.pieces);
        std::vector<std::string> lines = {
            "ring " + std::to_string(ring.ring) + ", " + cut,
            "outer radius " + WithUnit(dish, ro),
            "inner radius " + WithUnit(dish, ri),
            "angle " + ThreeDecimals(theta, dish.sep) + "\u00b0",
        };
        if (!apexNear) lines.push_back("apex " + WithUnit(dish, ri) + " below the inner arc");
        // Words in the middle of the band, or beside a cone too small to hold them.
        const double mid = (ri + ro) / 2;
        const double lineHeight = 1.6 * small;
        const double block = lineHeight * static_cast<double>(lines.size());
        const DrawingPoint at =
            ro - ri > block + small ? DrawingPoint {0, mid + block / 2} : DrawingPoint {besideX, ro};
        for (std::size_t i = 0; i < lines.size(); ++i) {
            piece.add(DrawingRole::Label,
                      DrawingText {{at.x, at.y - static_cast<double>(i) * lineHeight},
                                   lines[i],
                                   small,
                                   at.x == 0 ? TextAnchor::BottomCentre : TextAnchor::BottomLeft,
                                   0});
        }
        pieces.push_back(std::move(piece));
    }
    LayOutRows(pieces, Mm(dish, kPieceGapMm));

    DrawingPiece title;
    title.id = "rings-title";
    std::string seam = in.seam > 0 ? ", seam tab " + WithUnit(dish, in.seam) : "";
    AddLines(
        title, {0, 0},
        {"rings: " + drawing.title, "each ring once: cut " + std::to_string(in.pieces) + " of it" + seam},
        label, TextAnchor::BottomLeft);
    title.translate(0, 3.5 * label);
    drawing.pieces.push_back(std::move(title));
    for (auto& p : pieces) drawing.pieces.push_back(std::move(p));
    return drawing;
}

Drawing BuildPetalDrawing(const PetalInput& in)
{
    const DishLabel& dish = in.dish;
    Drawing drawing = Titled("petal", dish);
    if (in.stations.size() < 2) return drawing;
    const double label = Mm(dish, kLabelMm);
    const double small = Mm(dish, kSmallLabelMm);
    const double s0 = in.stations.front().s;

    // Edges run from the hole (or vertex) up to the rim, the petal's centre line on x = 0.
    std::vector<DrawingPoint> left;
    std::vector<DrawingPoint> right;
    for (const auto& st : in.stations) {
        left.push_back({-st.halfWidth, st.s - s0});
        right.push_back({st.halfWidth, st.s - s0});
    }
    auto outline = [](const std::vector<DrawingPoint>& l, const std::vector<DrawingPoint>& r) {
        DrawingPolyline line;
        line.closed = true;
        line.points = l;
        line.points.insert(line.points.end(), r.rbegin(), r.rend());
        // A petal that starts at the vertex meets itself in a point there.
        if (std::abs(l.front().x - r.front().x) < 1e-15) line.points.pop_back();
        return line;
    };
    DrawingPiece petal;
    petal.id = "petal";
    const double length = left.back().y;
    if (in.seam > 0) {
        petal.add(DrawingRole::Mark, outline(left, right));
        std::vector<DrawingPoint> outerLeft = OffsetChain(left, in.seam);
        std::vector<DrawingPoint> outerRight = OffsetChain(right, -in.seam);
        // The allowance runs along the long edges only: it ends on the rim's line and on the
        // hole's, where the petal meets no neighbour.
        auto slide = [](std::vector<DrawingPoint>& chain, std::size_t end, std::size_t next, double y) {
            const DrawingPoint a = chain[end];
            const DrawingPoint b = chain[next];
            if (b.y != a.y) chain[end] = {a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y), y};
        };
        const std::size_t last = left.size() - 1;
        slide(outerLeft, last, last - 1, length);
        slide(outerRight, last, last - 1, length);
        if (in.stations.front().halfWidth > 0) {
            slide(outerLeft, 0, 1, 0);
            slide(outerRight, 0, 1, 0);
        }
        if (in.stations.front().halfWidth == 0 && left[1].x != 0) {
            // The allowances run on until they meet on the centre line, cut off square `seam`
            // below the tip so that a narrow petal gets no long spike.
            const double dx = left[1].x - left[0].x;
            const double dy = left[1].y - left[0].y;
            const double t = -outerLeft[0].x / dx;
            double bottom = outerLeft[0].y + t * dy;
            double x = 0;
            if (bottom < -in.seam) {
                bottom = -in.seam;
                x = outerLeft[0].x + (bottom - outerLeft[0].y) * dx / dy;
            }
            outerLeft[0] = {x, bottom};
            outerRight[0] = {-x, bottom};
        }
        petal.add(DrawingRole::Cut, outline(outerLeft, outerRight));
    } else {
        petal.add(DrawingRole::Cut, outline(left, right));
    }
    petal.add(DrawingRole::Mark, DrawingLine {{0, 0}, {0, length}});

    // Station lines and their arc lengths, thinned out where they would crowd.
    const double perMm = 1 / Mm(dish, 1);
    const double spacingMm = length * perMm / static_cast<double>(in.stations.size() - 1);
    const std::size_t lineStride =
        static_cast<std::size_t>(std::max(1.0, std::ceil(kStationLineSpacingMm / std::max(spacingMm, 1e-9))));
    const std::size_t labelStride = static_cast<std::size_t>(
        std::max(1.0, std::ceil(kStationLabelSpacingMm / std::max(spacingMm, 1e-9))));
    const double labelX = std::max_element(in.stations.begin(), in.stations.end(),
                                           [](auto& a, auto& b) { return a.halfWidth < b.halfWidth; })
                              ->halfWidth
                          + in.seam + small;
    // The rim always has its line and label, so a strided one just below it gives way.
    const std::size_t lastIndex = in.stations.size() - 1;
    const auto shown = [&](std::size_t i, std::size_t stride) {
        return i == lastIndex || (i % stride == 0 && lastIndex - i >= stride);
    };
    for (std::size_t i = 0; i < in.stations.size(); ++i) {
        if (!shown(i, lineStride)) continue;
        const double y = left[i].y;
        // No line across the tip, where the petal has no width: cutters choke on empty lines.
        if (right[i].x > left[i].x) petal.add(DrawingRole::Mark, DrawingLine {left[i], right[i]});
        if (shown(i, labelStride)) {
            petal.add(DrawingRole::Label, DrawingText {{labelX, y},
                                                       "s " + ThreeDecimals(in.stations[i].s, dish.sep),
                                                       small,
                                                       TextAnchor::BottomLeft,
                                                       0});
        }
    }
    DrawingPiece title;
    title.id = "petal-title";
    std::vector<std::string> lines = {
        "petal: " + drawing.title,
        "cut " + std::to_string(in.petals) + ", length " + WithUnit(dish, length) + ", width at the rim "
            + WithUnit(dish, 2 * in.stations.back().halfWidth),
    };
    if (in.seam > 0) lines.push_back("outer line: seam allowance " + WithUnit(dish, in.seam));
    const DrawingExtents shape = petal.extents();
    AddLines(title, {shape.minX, shape.minY - label}, lines, label);
    drawing.pieces.push_back(std::move(petal));
    drawing.pieces.push_back(std::move(title));
    return drawing;
}

Drawing CombineDrawings(std::string name, const std::vector<Drawing>& drawings)
{
    Drawing all;
    all.name = std::move(name);
    if (drawings.empty()) return all;
    all.unit = drawings.front().unit;
    all.title = drawings.front().title;
    const double gap = 3 * kPieceGapMm / MillimetresPerUnit(all.unit);
    // The first drawing keeps its own coordinates, so the rib's points stay the table's to
    // the last bit; the others follow to its right, on its lowest line.
    DrawingExtents placed;
    for (const auto& d : drawings) {
        const DrawingExtents e = d.extents();
        if (e.empty) continue;
        const double dx = placed.empty ? 0 : placed.maxX + gap - e.minX;
        const double dy = placed.empty ? 0 : placed.minY - e.minY;
        for (auto piece : d.pieces) {
            if (dx != 0 || dy != 0) piece.translate(dx, dy);
            all.pieces.push_back(std::move(piece));
        }
        DrawingExtents moved = e;
        moved.minX += dx;
        moved.maxX += dx;
        moved.minY += dy;
        moved.maxY += dy;
        placed.merge(moved);
    }
    return all;
}

}  // namespace orvanta::sheets
