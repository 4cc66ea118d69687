#include "sheets/DrawingBuilders.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "sheets/Nesting.h"
#include "tables/TableFormat.h"

namespace orvanta::sheets {

namespace {

constexpr int kParabolaSteps = 240;
// Lines of a label block, in its text height.
constexpr double kLineSpacing = 1.6;
// Outlines for the layout follow arcs in steps of this many degrees.
constexpr double kOutlineStepDeg = 2;
// The layout tracks free space in cells of this many millimetres, or of this share of the
// largest piece when that is coarser.
constexpr double kNestCellMm = 2;
constexpr double kNestCellShare = 1.0 / 600;
// Up to this many pieces are laid out on those cells; more, on cells coarser by as much.
constexpr double kNestFinePieces = 12;
constexpr double kStationLabelSpacingMm = 6;
// Joint numbers stand this many label heights off their joint, moved out in steps of
// kLabelMoveStep until they clear the cut line.
constexpr double kJointNumberAway = 1.6;
constexpr double kLabelMoveStep = 0.5;
constexpr int kLabelMoves = 40;
// A line of text is this many text heights from the foot of its descenders to its top, the
// baseline this far above the foot; words keep at least kLeastLabelClearance text heights
// off a cut line, and a leader is kLeaderLength text heights long.
constexpr double kLineBoxHeight = 1.3;
constexpr double kDescent = 0.3;
constexpr double kLeastLabelClearance = 0.5;
constexpr double kLeaderLength = 2;
// Mitred corners sharper than this cosine of their half angle are left square.
constexpr double kLeastMitreCos = 0.25;
// The nesting's grid is at least this share of the gap, so that the gap holds whole cells.
constexpr double kNestCellPerGap = 0.25;
// Space kept between two joint numbers, in text heights.
constexpr double kLabelGap = 0.3;
// In mark sizes: the focus's ring, the square corner under the rim, a ring's ticks (at most
// kTickShareOfBand of its band).
constexpr double kFocusRing = 1.5;
constexpr double kSquareCorner = 1.5;
constexpr double kTickMarks = 2;
constexpr double kTickShareOfBand = 0.25;
// The word naming an apex stands this many text heights under its cross's arm, to its baseline.
constexpr double kApexWordDrop = 1.5;
// Drawings side by side on one sheet stand this many piece gaps apart.
constexpr double kDrawingGapPieceGaps = 3;
// A title block stands this many mark sizes under its piece.
constexpr double kTitleDrop = 2.5;
constexpr double kStationLineSpacingMm = 2;
// A petal's drawn edge keeps this close to the true curve between its stations.
constexpr double kPetalEdgeToleranceMm = 0.02;
constexpr int kPetalEdgeDepth = 30;  // halvings of a gap between stations, at most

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
    return {radius * std::cos(Radians(deg)), radius * std::sin(Radians(deg))};
}

void AddLines(DrawingPiece& piece, DrawingPoint at, const std::vector<std::string>& lines, double height,
              TextAnchor anchor = TextAnchor::TopLeft)
{
    for (std::size_t i = 0; i < lines.size(); ++i) {
        piece.add(
            DrawingRole::Label,
            DrawingText {
                {at.x, at.y - static_cast<double>(i) * kLineSpacing * height}, lines[i], height, anchor, 0});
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
            m = len > 1e-12 && cosHalf > kLeastMitreCos
                    ? DrawingPoint {sx / len / cosHalf, sy / len / cosHalf}
                    : b;
        }
        out.push_back({chain[i].x + w * m.x, chain[i].y + w * m.y});
    }
    return out;
}

double NestCell(const std::vector<NestItem>& items, double gap, const DishLabel& dish)
{
    double largest = 0;
    for (const auto& item : items) {
        const DrawingExtents e = item.piece.extents();
        largest = std::max({largest, e.width(), e.height()});
    }
    // The layout's time grows with the pieces times the cells: many pieces get coarser cells.
    const double many = std::max(1.0, static_cast<double>(items.size()) / kNestFinePieces);
    return std::max({Mm(dish, kNestCellMm) * many, largest * kNestCellShare * many, gap * kNestCellPerGap});
}

double TextWidth(const std::string& text, double height)
{
    DrawingText probe {{0, 0}, text, height, TextAnchor::BottomLeft, 0};
    return ExtentsOf(probe).width();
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
           + ThreeDecimals(dish.focalLength, dish.sep) + u + ", S " + std::to_string(dish.segments)
           + dish.settings;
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

    // The board as the cutter follows it: the profile that carries the sheet, the rim end
    // down to the base line, the base line back under the vertex, and up the axis.
    const std::vector<DrawingPoint>& profile = offset ? in.offsetEdge : in.joints;
    const double bottom = offset ? std::min(0.0, in.offsetEdge.front().y) : 0.0;
    const double base = bottom - Mm(dish, kRibBaseDepthMm);
    DrawingPiece rib;
    rib.id = "rib";
    if (offset) rib.add(DrawingRole::Mark, DrawingPolyline {in.joints, false});
    DrawingPolyline board {profile, true};
    board.points.push_back({profile.back().x, base});
    board.points.push_back({profile.front().x, base});
    rib.add(DrawingRole::Cut, board);
    rib.outlines.push_back(board.points);
    const DrawingShape boardShape = board;
    DrawingPolyline parabola;
    for (int i = 0; i <= kParabolaSteps; ++i) {
        const double r = R * i / kParabolaSteps;
        parabola.points.push_back({r, r * r / (4 * f)});
    }
    rib.add(DrawingRole::Mark, parabola);

    // Every joint is marked; where the numbers would print over each other only every so many
    // are shown, the vertex's and the rim's always.
    std::vector<DrawingText> numbers;
    std::vector<DrawingLine> leaders;
    for (std::size_t j = 0; j < in.joints.size(); ++j) {
        const DrawingPoint p = in.joints[j];
        rib.add(DrawingRole::Mark, DrawingMark {p, mark, MarkShape::Cross});
        // The number sits on the concave side, along the normal of the true curve, moved out
        // until it clears the cut outline; one moved out is tied to its joint by a leader.
        const double slope = p.x / (2 * f);
        const double w = std::hypot(1.0, slope);
        DrawingText number {{}, std::to_string(j), small, TextAnchor::Centre, 0};
        double away = kJointNumberAway * label;
        for (int step = 0; step <= kLabelMoves; ++step) {
            number.at = {p.x - away * slope / w, p.y + away / w};
            if (!ShapeTouches(boardShape, ExtentsOf(number))) break;
            away += kLabelMoveStep * label;
        }
        // The vertex's number would stand on the axis line: beside it, off the board.
        const DrawingExtents box = ExtentsOf(number);
        if (box.minX <= kLabelGap * small && box.maxX >= -kLabelGap * small)
            number.at.x -= box.maxX + kLabelGap * small;
        numbers.push_back(number);
        const double reach = away - kJointNumberAway * label;
        leaders.push_back(reach > 0
                              ? DrawingLine {{p.x - mark / 2 * slope / w, p.y + mark / 2 / w},
                                             {p.x - (away - small) * slope / w, p.y + (away - small) / w}}
                              : DrawingLine {});
    }
    const auto clear = [&](const DrawingText& a, const DrawingText& b) {
        const DrawingExtents ea = ExtentsOf(a);
        const DrawingExtents eb = ExtentsOf(b);
        const double gap = kLabelGap * small;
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
    for (std::size_t j : shown) {
        rib.add(DrawingRole::Label, numbers[j]);
        const DrawingLine& l = leaders[j];
        if (l.from.x != l.to.x || l.from.y != l.to.y) rib.add(DrawingRole::Mark, l);
    }

    // Lining up the board: the axis up to the focus, the baseline at the vertex and a square
    // corner under the rim.
    // A focus above the rim is named at the axis's top, not drawn: the paper up to it would
    // hold nothing else.
    const bool focusDrawn = f <= depth;
    rib.add(DrawingRole::Mark, DrawingLine {{0, bottom}, {0, depth + mark}});
    if (focusDrawn) rib.add(DrawingRole::Mark, DrawingMark {{0, f}, kFocusRing * mark, MarkShape::Ring});
    // Right of the axis, or left of it, where no part of the board is, when the right side
    // meets the profile.
    DrawingText focus {{mark, focusDrawn ? f : depth},
                       focusDrawn ? "focus, f = " + WithUnit(dish, f)
                                  : "focus, f = " + WithUnit(dish, f) + ", up the axis",
                       small,
                       TextAnchor::BottomLeft,
                       0};
    if (ShapeTouches(boardShape, ExtentsOf(focus))) focus.at.x = -mark - TextWidth(focus.text, small);
    rib.add(DrawingRole::Label, focus);
    rib.add(DrawingRole::Mark, DrawingLine {{0, bottom}, {R, bottom}});
    rib.add(DrawingRole::Mark, DrawingPolyline {{{R - kSquareCorner * mark, bottom},
                                                 {R - kSquareCorner * mark, bottom + kSquareCorner * mark},
                                                 {R, bottom + kSquareCorner * mark}},
                                                false});
    drawing.pieces.push_back(std::move(rib));

    DrawingPiece title;
    title.id = "rib-title";
    // Short lines: a narrow block finds room above the curve, beside the axis.
    std::vector<std::string> lines = {
        "rib: " + drawing.title,
        "cut " + std::to_string(in.ribs) + ", " + std::to_string(in.joints.size() - 1) + " straight pieces,",
        "joints numbered from the vertex",
        "cut the bold outline;",
        offset ? "its top edge, " + WithUnit(dish, in.thickness) + " under the sheet, faces it"
               : "its top edge faces the sheet",
        offset ? "the thin curves: the joints' line" : "the thin curve: the true parabola",
    };
    if (offset) lines.emplace_back("and the true parabola");
    lines.push_back("base line " + WithUnit(dish, Mm(dish, kRibBaseDepthMm)) + " under the vertex");
    // On the board under the vertex, where it is as long as the rib, when the words fit
    // there; else under the base line.
    const double blockHeight =
        kLineSpacing * label * static_cast<double>(lines.size() - 1) + kLineBoxHeight * label;
    double blockWidth = 0;
    for (const auto& line : lines) blockWidth = std::max(blockWidth, TextWidth(line, label));
    const double clearance = kLeastLabelClearance * mark;
    const bool onBoard = bottom - base >= blockHeight + 2 * clearance && R >= blockWidth + 2 * mark;
    AddLines(title,
             onBoard ? DrawingPoint {mark, bottom - clearance} : DrawingPoint {0, base - kTitleDrop * mark},
             lines, label);
    drawing.pieces.push_back(std::move(title));
    return drawing;
}

namespace {

// Where a block of lines (centred on x = 0, bottom line at the returned height) fits inside
// an annular sector about the origin, symmetric about +y; nothing when it does not.
std::optional<double> BlockBottomInSector(double width, double height, double ri, double ro, double thetaDeg,
                                          double clearance)
{
    double bottom = ri + clearance;
    if (thetaDeg < 180) {
        const double half = Radians(thetaDeg / 2);
        bottom = std::max(bottom, (width / 2 + clearance) / std::tan(half));
    }
    const double top = bottom + height;
    if (std::hypot(width / 2, top) > ro - clearance) return std::nullopt;
    return bottom;
}

// The annular sector's outline, tab included, for laying the pieces out.
std::vector<DrawingPoint> SectorOutline(double ri, double ro, double a0, double a1, double seam)
{
    std::vector<DrawingPoint> out;
    const int steps = std::max(8, static_cast<int>(std::ceil((a1 - a0) / kOutlineStepDeg)));
    for (int i = 0; i <= steps; ++i) out.push_back(Polar(ro, a0 + (a1 - a0) * i / steps));
    if (seam > 0) {
        const DrawingPoint n = Polar(1, a1 + 90);
        const DrawingPoint o = Polar(ro, a1);
        const DrawingPoint in = Polar(ri, a1);
        out.push_back({o.x + seam * n.x, o.y + seam * n.y});
        out.push_back({in.x + seam * n.x, in.y + seam * n.y});
    }
    if (ri > 0) {
        for (int i = steps; i >= 0; --i) out.push_back(Polar(ri, a0 + (a1 - a0) * i / steps));
    } else {
        out.push_back({0, 0});
    }
    return out;
}

// The sizes a rings drawing is drawn in, in drawing units.
struct RingsSizes {
    double label = 0;
    double small = 0;
    double mark = 0;
    double gap = 0;
    double lineHeight = 0;
};

int PiecesOf(const RingsInput& in, std::size_t k)
{
    return k < in.piecesPerRing.size() ? in.piecesPerRing[k] : in.pieces;
}

// One piece of a ring as it is cut: its arcs and edges, the seam tab outside the edge at
// the larger angle, its outline for the nesting and the trammel's ticks; returns the ticks'
// length.
double AddRingShape(DrawingPiece& piece, const Ring& ring, double theta, double seam, double mark)
{
    const double ro = ring.outerRadius;
    const double ri = ring.innerRadius;
    // Symmetric about +y with the apex at the origin: the arcs are centred on it.
    const double a0 = 90 - theta / 2;
    const double a1 = 90 + theta / 2;
    piece.add(DrawingRole::Cut, DrawingArc {{0, 0}, ro, a0, theta});
    if (ri > 0) piece.add(DrawingRole::Cut, DrawingArc {{0, 0}, ri, a0, theta});
    piece.add(DrawingRole::Cut, DrawingLine {Polar(ri, a0), Polar(ro, a0)});
    const DrawingPoint innerEnd = Polar(ri, a1);
    const DrawingPoint outerEnd = Polar(ro, a1);
    if (seam > 0) {
        // The tab lies outside the edge at a1; the edge itself becomes the fold line.
        const DrawingPoint n = Polar(1, a1 + 90);
        piece.add(DrawingRole::Mark, DrawingLine {innerEnd, outerEnd});
        piece.add(DrawingRole::Cut, DrawingPolyline {{innerEnd,
                                                      {innerEnd.x + seam * n.x, innerEnd.y + seam * n.y},
                                                      {outerEnd.x + seam * n.x, outerEnd.y + seam * n.y},
                                                      outerEnd},
                                                     false});
    } else {
        piece.add(DrawingRole::Cut, DrawingLine {innerEnd, outerEnd});
    }
    piece.outlines.push_back(SectorOutline(ri, ro, a0, a1, seam));
    // Ticks on the centre line where the trammel's arcs cross it, leaving the words clear.
    const double tick = std::min(kTickMarks * mark, (ro - ri) * kTickShareOfBand);
    if (ri > 0) piece.add(DrawingRole::Mark, DrawingLine {{0, ri}, {0, ri + tick}});
    piece.add(DrawingRole::Mark, DrawingLine {{0, ro - tick}, {0, ro}});
    return tick;
}

// How a ring piece's words went on: all of them inside the band, and how far from the apex
// the piece reaches with them.
struct RingWords {
    bool full = false;
    double reach = 0;
};

// The words inside the band, above the inner tick; a band too narrow for them holds the
// ring's number alone and the legend holds the rest; a band too narrow even for its number
// has the number over the outer arc, a leader down to the arc's middle.
RingWords AddRingWords(DrawingPiece& piece, const Ring& ring, double theta, double tick,
                       const std::vector<std::string>& lines, const RingsSizes& z)
{
    const double ro = ring.outerRadius;
    const double ri = ring.innerRadius;
    const double small = z.small;
    const double clearance = tick + small;
    const std::vector<std::vector<std::string>> choices = {
        lines, {lines.front()}, {std::to_string(ring.ring)}};
    RingWords words {false, ro};
    for (std::size_t c = 0; c < choices.size(); ++c) {
        double width = 0;
        for (const auto& line : choices[c]) width = std::max(width, TextWidth(line, small));
        const double height =
            z.lineHeight * static_cast<double>(choices[c].size() - 1) + kLineBoxHeight * small;
        const std::optional<double> bottom = BlockBottomInSector(
            width, height, ri, ro, theta, std::max(clearance, kLeastLabelClearance * small));
        if (!bottom) continue;
        const double base =
            *bottom + kDescent * small + z.lineHeight * static_cast<double>(choices[c].size() - 1);
        for (std::size_t i = 0; i < choices[c].size(); ++i) {
            piece.add(DrawingRole::Label, DrawingText {{0, base - static_cast<double>(i) * z.lineHeight},
                                                       choices[c][i],
                                                       small,
                                                       TextAnchor::BottomCentre,
                                                       0});
        }
        words.full = c == 0;
        return words;
    }
    const double leader = kLeaderLength * small;
    piece.add(DrawingRole::Mark, DrawingLine {{0, ro}, {0, ro + leader}});
    piece.add(DrawingRole::Label, DrawingText {{0, ro + leader + kDescent * small},
                                               std::to_string(ring.ring),
                                               small,
                                               TextAnchor::BottomCentre,
                                               0});
    words.reach = ro + leader + kLineBoxHeight * small;
    return words;
}

bool IsApexMark(const DrawingElement& e)
{
    if (const auto* m = std::get_if<DrawingMark>(&e.shape)) return m->shape == MarkShape::Cross;
    if (const auto* t = std::get_if<DrawingText>(&e.shape)) return t->text.rfind("apex ", 0) == 0;
    return false;
}

// The word naming whose apex the cross is, centred under it.
DrawingText ApexWord(DrawingPoint apex, std::string text, const RingsSizes& z)
{
    return {{apex.x, apex.y - z.mark / 2 - z.small * kApexWordDrop},
            std::move(text),
            z.small,
            TextAnchor::BottomCentre,
            0};
}

// The trammel's pivot, the cross on the apex and the word naming the ring, go on the piece
// before it is laid out, so that no other piece is put over them; of the rings that come to
// share an apex only the innermost keeps them. The word stays inside the hole, shortened to
// the ring's number where the hole is small, left out where even that does not fit.
void AddApexMark(DrawingPiece& piece, const Ring& ring, const RingsSizes& z)
{
    piece.add(DrawingRole::Mark, DrawingMark {{0, 0}, z.mark, MarkShape::Cross});
    if (!(ring.innerRadius > 0)) return;
    const std::string number = std::to_string(ring.ring);
    for (const std::string& text : {"apex ring " + number, "apex " + number}) {
        const DrawingText word = ApexWord({0, 0}, text, z);
        const DrawingExtents e = ExtentsOf(word);
        const double reach = std::hypot(std::max(e.maxX, -e.minX), std::max(e.maxY, -e.minY));
        if (reach >= ring.innerRadius - z.gap) continue;
        piece.add(DrawingRole::Label, word);
        return;
    }
}

}  // namespace

bool ApexOnRingPiece(const Ring& ring, double thetaDeg)
{
    return thetaDeg >= 180 || ring.innerRadius <= ring.outerRadius - ring.innerRadius;
}

namespace {

// Ring k's piece as the nesting takes it; what its band cannot hold goes to the legend.
NestItem RingItem(const RingsInput& in, std::size_t k, const RingsSizes& z, std::vector<std::string>& legend)
{
    const DishLabel& dish = in.dish;
    const Ring& ring = in.rings[k];
    const int count = PiecesOf(in, k);
    DrawingPiece piece;
    piece.id = "ring-" + std::to_string(ring.ring);
    const double ro = ring.outerRadius;
    const double ri = ring.innerRadius;
    const double theta = ring.angleDeg / count;
    const double tick = AddRingShape(piece, ring, theta, in.seam, z.mark);
    const bool apexNear = ApexOnRingPiece(ring, theta);

    const std::string cut = "cut " + std::to_string(count);
    std::vector<std::string> lines = {
        "ring " + std::to_string(ring.ring) + ", " + cut,
        "outer radius " + WithUnit(dish, ro),
        "inner radius " + WithUnit(dish, ri),
        "angle " + ThreeDecimals(theta, dish.sep) + "\u00b0",
    };
    if (!apexNear) lines.push_back("apex " + WithUnit(dish, ri) + " below the inner arc");
    const RingWords words = AddRingWords(piece, ring, theta, tick, lines, z);
    if (!words.full) {
        std::string line = "ring " + std::to_string(ring.ring) + ": " + cut + ", outer " + WithUnit(dish, ro)
                           + ", inner " + WithUnit(dish, ri) + ", angle " + ThreeDecimals(theta, dish.sep)
                           + "\u00b0";
        legend.push_back(std::move(line));
    }
    if (apexNear) AddApexMark(piece, ring, z);
    NestItem item;
    item.piece = std::move(piece);
    item.polar = true;
    item.innerRadius = ri;
    item.outerRadius = std::max(std::hypot(ro, in.seam), words.reach);
    item.turns = std::vector<double> {0, 180, 90, 270};
    return item;
}

// The drawing's title, what every ring is cut in and the legend.
NestItem RingsTitle(const RingsInput& in, const std::string& drawingTitle,
                    const std::vector<std::string>& legend, const RingsSizes& z)
{
    const DishLabel& dish = in.dish;
    bool samePieces = true;
    for (std::size_t k = 0; k < in.rings.size(); ++k) samePieces = samePieces && PiecesOf(in, k) == in.pieces;
    DrawingPiece title;
    title.id = "rings-title";
    std::string seam = in.seam > 0 ? ", seam tab " + WithUnit(dish, in.seam) : "";
    std::vector<std::string> head = {
        "rings: " + drawingTitle, samePieces
                                      ? "each ring once: cut " + std::to_string(in.pieces) + " of it" + seam
                                      : "each ring once: cut it as often as it says" + seam};
    AddLines(title, {0, 0}, head, z.label, TextAnchor::BottomLeft);
    AddLines(title, {0, -kLineSpacing * z.label * static_cast<double>(head.size())}, legend, z.small,
             TextAnchor::BottomLeft);
    NestItem titleItem;
    titleItem.piece = std::move(title);
    titleItem.turns = {0};
    return titleItem;
}

// The rings laid out around one apex keep one cross, on the innermost of them, its word
// naming every ring it serves where that stays clear of the other pieces.
void KeepOneApexMark(std::vector<DrawingPiece>& pieces, const std::vector<NestPlacement>& places,
                     const RingsInput& in, double gap)
{
    std::vector<bool> done(in.rings.size(), false);
    for (std::size_t k = 0; k < in.rings.size(); ++k) {
        if (done[k]) continue;
        const DrawingPoint apex = places[k].apply(DrawingPoint {0, 0});
        std::size_t innermost = k;
        std::vector<int> served;
        for (std::size_t j = k; j < in.rings.size(); ++j) {
            const DrawingPoint other = places[j].apply(DrawingPoint {0, 0});
            if (std::hypot(other.x - apex.x, other.y - apex.y)
                > 1e-9 * std::max(1.0, in.rings.back().outerRadius))
                continue;
            done[j] = true;
            served.push_back(in.rings[j].ring);
            if (in.rings[j].innerRadius < in.rings[innermost].innerRadius) innermost = j;
        }
        for (std::size_t j = k; j < in.rings.size(); ++j) {
            const DrawingPoint other = places[j].apply(DrawingPoint {0, 0});
            if (j == innermost
                || std::hypot(other.x - apex.x, other.y - apex.y)
                       > 1e-9 * std::max(1.0, in.rings.back().outerRadius))
                continue;
            auto& elements = pieces[j].elements;
            elements.erase(std::remove_if(elements.begin(), elements.end(), IsApexMark), elements.end());
        }
        auto& elements = pieces[innermost].elements;
        const auto word = std::find_if(elements.begin(), elements.end(), [](const DrawingElement& e) {
            return std::holds_alternative<DrawingText>(e.shape) && IsApexMark(e);
        });
        if (word == elements.end()) continue;
        ReadUpright(std::get<DrawingText>(word->shape));
        if (served.size() < 2) continue;
        std::sort(served.begin(), served.end());
        const bool run = served.back() - served.front() + 1 == static_cast<int>(served.size());
        std::string names = "apex rings " + std::to_string(served.front());
        for (std::size_t i = 1; i < served.size() && !run; ++i) names += ", " + std::to_string(served[i]);
        if (run) names += "\u2013" + std::to_string(served.back());
        // The word as turned and placed with its piece: a longer one runs on along its line.
        DrawingText longer = std::get<DrawingText>(word->shape);
        longer.text = names;
        const DrawingExtents box = ExtentsOf(longer);
        // Inside the innermost ring's hole, as the ring's own word is.
        const double reach = std::hypot(std::max(box.maxX - apex.x, apex.x - box.minX),
                                        std::max(box.maxY - apex.y, apex.y - box.minY));
        bool clear = reach < in.rings[innermost].innerRadius - gap;
        for (std::size_t p = 0; p < pieces.size() && clear; ++p) {
            for (const auto& e : pieces[p].elements) {
                if ((p == innermost && IsApexMark(e)) || !ShapeTouches(e.shape, box)) continue;
                clear = false;
                break;
            }
        }
        if (clear) word->shape = longer;
    }
}

}  // namespace

Drawing BuildRingsDrawing(const RingsInput& in)
{
    const DishLabel& dish = in.dish;
    Drawing drawing = Titled("rings", dish);
    RingsSizes z;
    z.label = Mm(dish, kLabelMm);
    z.small = Mm(dish, kSmallLabelMm);
    z.mark = Mm(dish, kMarkMm);
    z.gap = in.seam + Mm(dish, kNestGapMm);
    z.lineHeight = kLineSpacing * z.small;

    std::vector<NestItem> items;
    std::vector<std::string> legend;
    for (std::size_t k = 0; k < in.rings.size(); ++k) items.push_back(RingItem(in, k, z, legend));
    items.push_back(RingsTitle(in, drawing.title, legend, z));

    std::vector<DrawingPiece> pieces;
    for (const auto& item : items) pieces.push_back(item.piece);
    const std::vector<NestPlacement> places = NestPieces(items, z.gap, NestCell(items, z.gap, dish));
    for (std::size_t k = 0; k < pieces.size(); ++k) places[k].apply(pieces[k]);
    KeepOneApexMark(pieces, places, in, z.gap);

    // The title first, then the rings, as the pages number them.
    drawing.pieces.push_back(std::move(pieces.back()));
    pieces.pop_back();
    for (auto& p : pieces) drawing.pieces.push_back(std::move(p));
    return drawing;
}

namespace {

// The petal's edge x = pi r(s) / k between arc lengths sa and sb, in chords that keep within
// tolerance of the true curve, every point but the first appended. A chord over h is off the
// curve by at most h^2 max|x''| / 8, and by no more than x rises along it (r is concave in s);
// |r''| = u / (2 f (1 + u^2)^2) with u = r / (2f) peaks at u = 1 / sqrt(3).
void AddPetalEdge(const PetalInput& in, double sa, double ra, double sb, double rb, double tolerance,
                  double s0, std::vector<DrawingPoint>& edge, int depth = 0)
{
    const double f = in.dish.focalLength;
    const double perR = kPi / in.petals;
    const double u = std::clamp(1 / std::sqrt(3.0), ra / (2 * f), rb / (2 * f));
    const double bend = u / (2 * f * (1 + u * u) * (1 + u * u));
    const double off = std::min((sb - sa) * (sb - sa) / 8 * perR * bend, perR * (rb - ra));
    if (off > tolerance && depth < kPetalEdgeDepth) {
        const double sm = (sa + sb) / 2;
        const double rm = RadiusAtArcLength(f, sm);
        AddPetalEdge(in, sa, ra, sm, rm, tolerance, s0, edge, depth + 1);
        AddPetalEdge(in, sm, rm, sb, rb, tolerance, s0, edge, depth + 1);
        return;
    }
    edge.push_back({perR * rb, sb - s0});
}

// The petal's right edge through every station, from the first up.
std::vector<DrawingPoint> PetalEdge(const PetalInput& in)
{
    const double s0 = in.stations.front().s;
    const double tolerance = Mm(in.dish, kPetalEdgeToleranceMm);
    std::vector<DrawingPoint> edge;
    for (std::size_t i = 0; i < in.stations.size(); ++i) {
        const PetalStation& st = in.stations[i];
        if (i > 0) {
            const PetalStation& from = in.stations[i - 1];
            AddPetalEdge(in, from.s, from.r, st.s, st.r, tolerance, s0, edge);
            edge.pop_back();
        }
        edge.push_back({st.halfWidth, st.s - s0});
    }
    return edge;
}

}  // namespace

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
    const std::vector<DrawingPoint> rightEdge = PetalEdge(in);
    std::vector<DrawingPoint> leftEdge;
    for (const DrawingPoint& p : rightEdge) leftEdge.push_back({-p.x, p.y});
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
        petal.add(DrawingRole::Mark, outline(leftEdge, rightEdge));
        std::vector<DrawingPoint> outerLeft = OffsetChain(leftEdge, in.seam);
        std::vector<DrawingPoint> outerRight = OffsetChain(rightEdge, -in.seam);
        // The allowance runs along the long edges only: it ends on the rim's line and on the
        // hole's, where the petal meets no neighbour.
        auto slide = [](std::vector<DrawingPoint>& chain, std::size_t end, std::size_t next, double y) {
            const DrawingPoint a = chain[end];
            const DrawingPoint b = chain[next];
            if (b.y != a.y) chain[end] = {a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y), y};
        };
        const std::size_t last = leftEdge.size() - 1;
        slide(outerLeft, last, last - 1, length);
        slide(outerRight, last, last - 1, length);
        if (in.stations.front().halfWidth > 0) {
            slide(outerLeft, 0, 1, 0);
            slide(outerRight, 0, 1, 0);
        }
        if (in.stations.front().halfWidth == 0 && leftEdge[1].x != 0) {
            // The allowances run on until they meet on the centre line, cut off square `seam`
            // below the tip so that a narrow petal gets no long spike.
            const double dx = leftEdge[1].x - leftEdge[0].x;
            const double dy = leftEdge[1].y - leftEdge[0].y;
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
        petal.outlines.push_back(outline(outerLeft, outerRight).points);
    } else {
        petal.add(DrawingRole::Cut, outline(leftEdge, rightEdge));
        petal.outlines.push_back(outline(leftEdge, rightEdge).points);
    }
    petal.add(DrawingRole::Mark, DrawingLine {{0, 0}, {0, length}});

    // Station lines and their arc lengths, thinned out where they would crowd.
    const double perMm = 1 / Mm(dish, 1);
    const double spacingMm = length * perMm / static_cast<double>(in.stations.size() - 1);
    const std::size_t lineStride =
        static_cast<std::size_t>(std::max(1.0, std::ceil(kStationLineSpacingMm / std::max(spacingMm, 1e-9))));
    const std::size_t labelStride = static_cast<std::size_t>(
        std::max(1.0, std::ceil(kStationLabelSpacingMm / std::max(spacingMm, 1e-9))));
    // The lines a label keeps off: the cut outline and, with a seam, the seam line.
    std::vector<DrawingShape> edges;
    for (const auto& e : petal.elements) {
        if (std::holds_alternative<DrawingPolyline>(e.shape)) edges.push_back(e.shape);
    }
    const auto crosses = [&](const DrawingText& t) {
        const DrawingExtents box = ExtentsOf(t);
        for (const auto& e : edges)
            if (ShapeTouches(e, box)) return true;
        return false;
    };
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
            // Right of the centre line, over its station line: inside the petal, or over its top
            // edge for the rim; where the petal is too narrow, beside its edge.
            const double baseline = y + (kDescent + kLeastLabelClearance) * small;
            DrawingText text {{small, baseline},
                              "s " + ThreeDecimals(in.stations[i].s, dish.sep),
                              small,
                              TextAnchor::BottomLeft,
                              0};
            if (crosses(text)) {
                text.at.x = right[i].x + in.seam + small;
                for (int step = 0; step < kLabelMoves && crosses(text); ++step)
                    text.at.x += kLabelMoveStep * small;
            }
            petal.add(DrawingRole::Label, text);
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
    const double gap = kDrawingGapPieceGaps * kPieceGapMm / MillimetresPerUnit(all.unit);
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
