#include "sheets/Nesting.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>

namespace orvanta::sheets {

namespace {

// Arcs are followed in chords no further than this share of the cell from the true curve.
constexpr double kChordShareOfCell = 0.1;
// Without a width asked for, the layout is this share of the side of a square of the pieces'
// boxes' area (gap included): nested pieces fill less than their boxes.
constexpr double kWidthShare = 0.92;
// Half a cell's diagonal, rounded up, in cells: a cell whose centre is this much farther
// than the reach holds no point within it.
constexpr double kHalfDiagonal = 0.7072;

struct Segment {
    DrawingPoint a;
    DrawingPoint b;
};

// Appends the arc to out as equal chords from the start angle on, so that MakeMask has only
// straight segments to measure against.
void ArcSegments(const DrawingArc& arc, double cell, std::vector<Segment>& out)
{
    // Sagitta r (1 - cos(h/2)) below kChordShareOfCell * cell.
    const double tolerance = kChordShareOfCell * cell;
    // With cell 2 and radius 100 the tolerance is 0.2, and 2 acos(0.998) is about 0.1265 radians,
    // so a quarter circle takes 13 chords. A radius no larger than the tolerance stays out of the
    // formula: zero would divide by zero, and one below half the tolerance would push the cosine
    // under -1.
    double step = arc.radius > tolerance ? 2 * std::acos(1 - tolerance / arc.radius) : kPi / 2;
    // Small arcs keep some shape too: a full circle gets at least 16 chords.
    step = std::min(step, kPi / 8);
    const int n = std::max(1, static_cast<int>(std::ceil(Radians(arc.sweepDeg) / step)));
    DrawingPoint prev {};
    for (int i = 0; i <= n; ++i) {
        const double a = Radians(arc.startDeg + arc.sweepDeg * i / n);
        const DrawingPoint p {arc.centre.x + arc.radius * std::cos(a),
                              arc.centre.y + arc.radius * std::sin(a)};
        if (i > 0) out.push_back({prev, p});
        prev = p;
    }
}

std::vector<DrawingPoint> BoxCorners(const DrawingExtents& e)
{
    return {{e.minX, e.minY}, {e.maxX, e.minY}, {e.maxX, e.maxY}, {e.minX, e.maxY}};
}

// What a piece covers: strokes (every line it draws) and filled areas (outlines, text boxes).
struct Cover {
    std::vector<Segment> strokes;
    std::vector<std::vector<DrawingPoint>> fills;
};

// Reduces every kind of shape to segments and filled polygons. The cell size matters only to arcs,
// whose chords are finer on a finer grid.
Cover CoverOf(const DrawingPiece& piece, double cell)
{
    Cover cover;
    for (const auto& outline : piece.outlines) {
        for (std::size_t i = 0; i < outline.size(); ++i)
            cover.strokes.push_back({outline[i], outline[(i + 1) % outline.size()]});
        // The strokes alone would leave the middle of a large outline free, and another piece
        // could be laid there.
        cover.fills.push_back(outline);
    }
    for (const auto& element : piece.elements) {
        const DrawingShape& shape = element.shape;
        if (const auto* line = std::get_if<DrawingPolyline>(&shape)) {
            const std::size_t n = line->points.size();
            for (std::size_t i = 0; i + 1 < n; ++i)
                cover.strokes.push_back({line->points[i], line->points[i + 1]});
            // With two points the closing stroke would only run back over the first one.
            if (line->closed && n > 2) cover.strokes.push_back({line->points[n - 1], line->points[0]});
        } else if (const auto* arc = std::get_if<DrawingArc>(&shape)) {
            ArcSegments(*arc, cell, cover.strokes);
        } else if (const auto* l = std::get_if<DrawingLine>(&shape)) {
            cover.strokes.push_back({l->from, l->to});
        } else {
            // What is neither polyline, arc nor line is covered by its whole box, edges and
            // inside.
            std::vector<DrawingPoint> box = BoxCorners(ExtentsOf(shape));
            for (std::size_t i = 0; i < 4; ++i) cover.strokes.push_back({box[i], box[(i + 1) % 4]});
            cover.fills.push_back(std::move(box));
        }
    }
    return cover;
}

// A stretch of a row, empty when lo > hi.
struct Span {
    double lo = std::numeric_limits<double>::infinity();
    double hi = -std::numeric_limits<double>::infinity();

    bool holds(double x) const { return x >= lo && x <= hi; }
};

// The points within a reach of a segment, cut by rows: the union of the cuts of its ends'
// discs and of its band, a convex set's. The band's bounds on x are linear in the row's y.
class Capsule {
public:
    explicit Capsule(const Segment& s)
        : s_(s)
        , dx_(s.b.x - s.a.x)
        , dy_(s.b.y - s.a.y)
        , len_(std::sqrt(dx_ * dx_ + dy_ * dy_))
    {
        if (dx_ != 0) {
            alongSlope_ = dy_ / dx_;
            alongWidth_ = len_ * len_ / dx_;
        }
        if (dy_ != 0) {
            acrossSlope_ = dx_ / dy_;
            acrossWidth_ = len_ / std::fabs(dy_);
        }
    }

    Span row(double y, double reach) const
    {
        Span span;
        for (const DrawingPoint& p : {s_.a, s_.b}) {
            const double d = y - p.y;
            if (std::fabs(d) > reach) continue;
            const double half = std::sqrt(reach * reach - d * d);
            span.lo = std::min(span.lo, p.x - half);
            span.hi = std::max(span.hi, p.x + half);
        }
        if (!(len_ > 0)) return span;
        // Along the segment 0 <= (x - a.x) dx + q dy <= len^2, across it
        // |(x - a.x) dy - q dx| <= reach len, with q = y - a.y.
        const double q = y - s_.a.y;
        double lo = -std::numeric_limits<double>::infinity();
        double hi = std::numeric_limits<double>::infinity();
        if (dx_ != 0) {
            const double from = s_.a.x - q * alongSlope_;
            lo = std::min(from, from + alongWidth_);
            hi = std::max(from, from + alongWidth_);
        } else if (!(q * dy_ >= 0 && q * dy_ <= len_ * len_)) {
            return span;
        }
        if (dy_ != 0) {
            const double centre = s_.a.x + q * acrossSlope_;
            const double half = reach * acrossWidth_;
            lo = std::max(lo, centre - half);
            hi = std::min(hi, centre + half);
        } else if (!(std::fabs(q) <= reach)) {
            return span;
        }
        if (lo <= hi) {
            span.lo = std::min(span.lo, lo);
            span.hi = std::max(span.hi, hi);
        }
        return span;
    }

private:
    Segment s_;
    double dx_;
    double dy_;
    double len_;
    double alongSlope_ = 0;
    double alongWidth_ = 0;
    double acrossSlope_ = 0;
    double acrossWidth_ = 0;
};

// Whether p lies within reach of the segment, measured as hypot measures it, with the square
// root only where rounding could decide.
bool WithinReach(DrawingPoint p, const Segment& s, double reach)
{
    const double dx = s.b.x - s.a.x;
    const double dy = s.b.y - s.a.y;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((p.x - s.a.x) * dx + (p.y - s.a.y) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const double ex = p.x - (s.a.x + t * dx);
    const double ey = p.y - (s.a.y + t * dy);
    const double d2 = ex * ex + ey * ey;
    const double r2 = reach * reach;
    if (d2 < r2 * (1 - 1e-12)) return true;
    if (d2 > r2 * (1 + 1e-12)) return false;
    return std::hypot(ex, ey) <= reach;
}

// Cells a piece takes, as runs per row. Cell (i, j) spans x in [i c, (i+1) c] and
// y in [-(j+1) c, -j c]: rows count downwards from the piece's origin.
struct Mask {
    int i0 = 0;
    int j0 = 0;
    int columns = 0;
    std::vector<std::vector<std::pair<int, int>>> rows;  // [first, last] cell of each run, from i0
};

// The runs of cells a mask is made of while it is made: per row, in absolute cells, in any
// order and overlapping; the last one of a row grows while the next touches it.
class RowRuns {
public:
    RowRuns(int i0, int i1, int j0, int j1)
        : i0_(i0)
        , i1_(i1)
        , j0_(j0)
        , runs_(static_cast<std::size_t>(j1 - j0 + 1))
    {
    }

    void add(int j, int from, int to)
    {
        from = std::max(from, i0_);
        to = std::min(to, i1_);
        if (from > to) return;
        auto& row = runs_[static_cast<std::size_t>(j - j0_)];
        if (!row.empty() && from <= row.back().second + 1 && to + 1 >= row.back().first) {
            row.back().first = std::min(row.back().first, from);
            row.back().second = std::max(row.back().second, to);
            return;
        }
        row.push_back({from, to});
    }

    // Each row's maximal runs, left to right, counted from i0.
    std::vector<std::vector<std::pair<int, int>>> merged()
    {
        for (auto& row : runs_) {
            std::sort(row.begin(), row.end());
            std::size_t n = 0;
            for (const auto& run : row) {
                if (n > 0 && run.first <= row[n - 1].second + 1) {
                    row[n - 1].second = std::max(row[n - 1].second, run.second);
                } else {
                    row[n++] = run;
                }
            }
            row.resize(n);
            for (auto& run : row) {
                run.first -= i0_;
                run.second -= i0_;
            }
        }
        return std::move(runs_);
    }

private:
    int i0_;
    int i1_;
    int j0_;
    std::vector<std::vector<std::pair<int, int>>> runs_;
};

// The cells whose centres come within r of a stroke. The capsule about a segment is convex,
// so in each row they are one run, and only its two ends are looked for. Its cut at a reach
// a little larger and a little smaller (by far more than rounding can move it) tells most
// cells apart; the few between are measured.
void AddStroke(RowRuns& runs, const Segment& s, double cell, double r, int j0, int j1)
{
    const int b0 = static_cast<int>(std::floor((-std::max(s.a.y, s.b.y) - r) / cell));
    const int b1 = static_cast<int>(std::floor((-std::min(s.a.y, s.b.y) + r) / cell));
    const double a0 = std::floor((std::min(s.a.x, s.b.x) - r) / cell);
    const double a1 = std::floor((std::max(s.a.x, s.b.x) + r) / cell);
    const double slack =
        1e-9 * (r + cell + std::fabs(s.a.x) + std::fabs(s.a.y) + std::fabs(s.b.x) + std::fabs(s.b.y));
    const Capsule capsule(s);
    for (int j = std::max(b0, j0); j <= std::min(b1, j1); ++j) {
        const double y = -(j + 0.5) * cell;
        const Span outer = capsule.row(y, r + slack);
        if (!(outer.lo <= outer.hi)) continue;
        const Span inner = capsule.row(y, r - slack);
        const auto within = [&](int i) {
            const double x = (i + 0.5) * cell;
            if (!outer.holds(x)) return false;
            return inner.holds(x) || WithinReach({x, y}, s, r);
        };
        int from = static_cast<int>(std::max(a0, std::floor(outer.lo / cell - 0.5)));
        int to = static_cast<int>(std::min(a1, std::ceil(outer.hi / cell - 0.5)));
        while (from <= to && !within(from)) ++from;
        while (to > from && !within(to)) --to;
        if (from <= to) runs.add(j, from, to);
    }
}

// The cells whose centres lie inside the outline, by the even-odd rule along each row's
// centre line. Each edge lists the rows it crosses, so the outline is walked once.
void AddFill(RowRuns& runs, const std::vector<DrawingPoint>& fill, double cell, int j0, int j1,
             std::vector<std::pair<int, double>>& crossings)
{
    crossings.clear();
    for (std::size_t k = 0; k < fill.size(); ++k) {
        const DrawingPoint a = fill[k];
        const DrawingPoint b = fill[(k + 1) % fill.size()];
        const double top = std::max(a.y, b.y);
        const double bottom = std::min(a.y, b.y);
        if (!(bottom < top)) continue;
        const int first = static_cast<int>(std::max(j0 * 1.0, std::floor(-top / cell - 0.5) - 1));
        const int last = static_cast<int>(std::min(j1 * 1.0, std::ceil(-bottom / cell - 0.5) + 1));
        for (int j = first; j <= last; ++j) {
            const double y = -(j + 0.5) * cell;
            if ((a.y <= y) != (b.y <= y))
                crossings.push_back({j, a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y)});
        }
    }
    std::sort(crossings.begin(), crossings.end());
    for (std::size_t k = 0; k + 1 < crossings.size();) {
        const int j = crossings[k].first;
        if (crossings[k + 1].first != j) {
            ++k;
            continue;
        }
        runs.add(j, static_cast<int>(std::ceil(crossings[k].second / cell - 0.5)),
                 static_cast<int>(std::floor(crossings[k + 1].second / cell - 0.5)));
        k += 2;
    }
}

Mask MakeMask(const DrawingPiece& piece, double cell, double reach)
{
    const Cover cover = CoverOf(piece, cell);
    DrawingExtents e;
    for (const auto& s : cover.strokes) {
        e.include(s.a);
        e.include(s.b);
    }
    Mask m;
    if (e.empty) return m;
    // A cell is taken when its centre comes within reach of the piece (half the gap) widened
    // by half the cell's diagonal, so two pieces on free cells stay the gap apart.
    const double r = reach + cell * kHalfDiagonal;
    m.i0 = static_cast<int>(std::floor((e.minX - r) / cell));
    const int i1 = static_cast<int>(std::floor((e.maxX + r) / cell));
    m.j0 = static_cast<int>(std::floor((-e.maxY - r) / cell));
    const int j1 = static_cast<int>(std::floor((-e.minY + r) / cell));
    m.columns = i1 - m.i0 + 1;
    RowRuns runs(m.i0, i1, m.j0, j1);
    for (const auto& s : cover.strokes) AddStroke(runs, s, cell, r, m.j0, j1);
    std::vector<std::pair<int, double>> crossings;
    for (const auto& fill : cover.fills) AddFill(runs, fill, cell, m.j0, j1, crossings);
    m.rows = runs.merged();
    return m;
}

// The free space: rows of cells, owner + 1 where taken, growing downwards as pieces need.
class Sheet {
public:
    explicit Sheet(int columns)
        : columns_(columns)
    {
    }

    int columns() const { return columns_; }
    int rows() const { return static_cast<int>(owners_.size()); }

    // Whether the mask fits with its origin at cell (x, y); cells of `friendOwner` do not count.
    bool fits(const Mask& m, int x, int y, int friendOwner = -1) const
    {
        // The sheet has a top edge but no bottom: rows above 0 are refused, rows below the last
        // one count as free.
        if (y + m.j0 < 0) return false;
        for (std::size_t j = 0; j < m.rows.size(); ++j) {
            const int row = y + m.j0 + static_cast<int>(j);
            for (const auto& run : m.rows[j]) {
                const int a = x + m.i0 + run.first;
                const int b = x + m.i0 + run.second;
                if (a < 0 || b >= columns_) return false;
                if (row >= rows()) continue;
                if (friendOwner < 0) {
                    // sum[k] is the number of taken cells before column k, so equal sums at both
                    // ends mean a free run, whatever its length. Owners 0 3 3 0 give the sums 0 0
                    // 1 2 2; the run 1 to 2 compares 2 with 0 and is refused.
                    const auto& sum = sums_[static_cast<std::size_t>(row)];
                    if (sum[static_cast<std::size_t>(b + 1)] != sum[static_cast<std::size_t>(a)])
                        return false;
                } else {
                    // The sums do not tell owners apart, so a run with a friend is walked cell by
                    // cell.
                    const auto& own = owners_[static_cast<std::size_t>(row)];
                    for (int i = a; i <= b; ++i) {
                        const int o = own[static_cast<std::size_t>(i)];
                        if (o != 0 && o != friendOwner + 1) return false;
                    }
                }
            }
        }
        return true;
    }

    // Books the mask's cells for the owner without testing them; call fits first. Adds the rows
    // that are still lacking.
    void take(const Mask& m, int x, int y, int owner)
    {
        const int last = y + m.j0 + static_cast<int>(m.rows.size());
        while (rows() < last) {
            owners_.emplace_back(static_cast<std::size_t>(columns_), 0);
            sums_.emplace_back(static_cast<std::size_t>(columns_) + 1, 0);
        }
        for (std::size_t j = 0; j < m.rows.size(); ++j) {
            const auto row = static_cast<std::size_t>(y + m.j0 + static_cast<int>(j));
            for (const auto& run : m.rows[j]) {
                const int from = std::max(0, x + m.i0 + run.first);
                const int to = std::min(columns_ - 1, x + m.i0 + run.second);
                for (int i = from; i <= to; ++i) {
                    int& o = owners_[row][static_cast<std::size_t>(i)];
                    // A cell keeps its first owner. Masks of rings in one group may share cells,
                    // and these already carry the group's number.
                    if (o == 0) o = owner + 1;
                }
            }
            // The row's sums must follow every change of its owners, or fits would answer from the
            // old state.
            auto& sum = sums_[row];
            for (int i = 0; i < columns_; ++i)
                sum[static_cast<std::size_t>(i) + 1] =
                    sum[static_cast<std::size_t>(i)] + (owners_[row][static_cast<std::size_t>(i)] != 0);
        }
    }

private:
    int columns_;
    // Per row, one entry per column: 0 when free, otherwise the owner's number plus one, since
    // item 0 is an owner too.
    std::vector<std::vector<int>> owners_;
    // Per row, one entry more than there are columns; the first stays 0.
    std::vector<std::vector<int>> sums_;
};

// A set of rings around one centre, opened by the outermost and narrowed by each ring laid inside
// it.
struct Group {
    int x = 0;  // cell of the shared centre
    int y = 0;
    // Rings that join take this turn, whether or not it is among their own.
    double turn = 0;
    double freeRadius = 0;  // of the hole inside its innermost ring
    // The outermost ring's item index; the cells of the whole group are booked under it.
    int owner = 0;
};

// Where one item goes: its mask's origin at cell (x, y), turned by the item's turns[turn].
struct Place {
    int x = 0;
    int y = 0;
    std::size_t turn = 0;
};

// Every turn's mask of every item, made once, and the sheet as wide as asked or as the
// layout needs.
Sheet PrepareSheet(std::vector<NestItem>& items, std::vector<std::vector<Mask>>& masks, double gap,
                   double cell, double width)
{
    for (auto& item : items) {
        if (item.turns.empty()) item.turns = {0};
    }
    masks.assign(items.size(), {});
    double area = 0;
    double widest = 0;
    for (std::size_t k = 0; k < items.size(); ++k) {
        double narrowest = std::numeric_limits<double>::infinity();
        for (double turn : items[k].turns) {
            DrawingPiece turned = items[k].piece;
            turned.rotate(turn);
            masks[k].push_back(MakeMask(turned, cell, gap / 2));
            narrowest = std::min(narrowest, masks[k].back().columns * cell);
        }
        widest = std::max(widest, narrowest);
        const DrawingExtents e = items[k].piece.extents();
        area += (e.width() + gap) * (e.height() + gap);
    }
    if (width <= 0) width = std::max(widest, kWidthShare * std::sqrt(area));
    return Sheet(std::max(1, static_cast<int>(std::ceil(std::max(width, widest) / cell)) + 2));
}

// Largest first: the small ones then find the holes and corners the large ones leave.
std::vector<std::size_t> LargestFirst(const std::vector<NestItem>& items)
{
    std::vector<std::size_t> order(items.size());
    std::iota(order.begin(), order.end(), 0);
    const auto size = [&](std::size_t k) {
        if (items[k].polar) return items[k].outerRadius * items[k].outerRadius * 4;
        const DrawingExtents e = items[k].piece.extents();
        return e.width() * e.height();
    };
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return size(a) > size(b); });
    return order;
}

// Inside a ring's hole around the same centre, the tightest hole first: the group it joins,
// or -1. A turn the item was not given yet is added to its turns and masks.
int PlaceInHole(NestItem& item, std::vector<Mask>& masks, const std::vector<Group>& groups,
                const Sheet& sheet, double gap, double cell, Place& place)
{
    int inGroup = -1;
    double tightest = std::numeric_limits<double>::infinity();
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const Group& group = groups[g];
        const double slack = group.freeRadius - item.outerRadius;
        if (slack < gap || slack >= tightest) continue;
        const auto turn = std::find(item.turns.begin(), item.turns.end(), group.turn);
        Mask turned;
        const Mask* mask = nullptr;
        if (turn != item.turns.end()) {
            mask = &masks[static_cast<std::size_t>(turn - item.turns.begin())];
        } else {
            DrawingPiece p = item.piece;
            p.rotate(group.turn);
            turned = MakeMask(p, cell, gap / 2);
            mask = &turned;
        }
        // The group's own rings are kept apart by their radii, not by the cells.
        if (!sheet.fits(*mask, group.x, group.y, group.owner)) continue;
        tightest = slack;
        inGroup = static_cast<int>(g);
        place.x = group.x;
        place.y = group.y;
        if (turn != item.turns.end()) {
            place.turn = static_cast<std::size_t>(turn - item.turns.begin());
        } else {
            masks.push_back(turned);
            item.turns.push_back(group.turn);
            place.turn = masks.size() - 1;
        }
    }
    return inGroup;
}

// The first place from the top left, over every turn: the highest top, then leftmost.
bool PlaceTopLeft(const std::vector<Mask>& masks, const Sheet& sheet, Place& place)
{
    bool found = false;
    int bestTop = std::numeric_limits<int>::max();
    int bestLeft = std::numeric_limits<int>::max();
    for (std::size_t t = 0; t < masks.size(); ++t) {
        const Mask& m = masks[t];
        if (m.rows.empty()) continue;
        const int lastY = sheet.rows() - m.j0;
        for (int y = -m.j0; y <= lastY; ++y) {
            const int top = y + m.j0;
            if (top > bestTop) break;
            bool hit = false;
            for (int x = -m.i0; x + m.i0 + m.columns <= sheet.columns() || x == -m.i0; ++x) {
                if (!sheet.fits(m, x, y)) continue;
                const int left = x + m.i0;
                if (top < bestTop || left < bestLeft) {
                    bestTop = top;
                    bestLeft = left;
                    place = {x, y, t};
                    found = true;
                }
                hit = true;
                break;
            }
            if (hit) break;
        }
    }
    return found;
}

// No turn fits across the sheet (it is as wide as the narrowest): the narrowest, below
// everything.
Place PlaceBelow(const std::vector<Mask>& masks, const Sheet& sheet)
{
    std::size_t turn = 0;
    for (std::size_t t = 1; t < masks.size(); ++t) {
        if (masks[t].columns < masks[turn].columns) turn = t;
    }
    const Mask& m = masks[turn];
    return {-m.i0, sheet.rows() - m.j0, turn};
}

// Shoelace sum over the closed outline; the absolute value makes the direction of the points
// irrelevant. A 4 by 3 rectangle sums to 24 and gives 12, and fewer than three points give 0.
double PolygonArea(const std::vector<DrawingPoint>& p)
{
    double a = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const DrawingPoint u = p[i];
        const DrawingPoint v = p[(i + 1) % p.size()];
        a += u.x * v.y - v.x * u.y;
    }
    return std::abs(a) / 2;
}

}  // namespace

double MaterialArea(const DrawingPiece& piece)
{
    double area = 0;
    for (const auto& outline : piece.outlines) area += PolygonArea(outline);
    if (piece.outlines.empty()) {
        const DrawingExtents e = piece.extents();
        area = e.width() * e.height();
    }
    return area;
}

// Turns before moving, since dx and dy are meant for the turned piece; the other way round the
// offset would be turned as well.
void NestPlacement::apply(DrawingPiece& piece) const
{
    piece.rotate(turn);
    piece.translate(dx, dy);
}

// The same turn and move for a single point: with turn 90 and dx 10, the point (1, 0) goes to (10,
// 1).
DrawingPoint NestPlacement::apply(DrawingPoint p) const
{
    const double c = std::cos(Radians(turn));
    const double s = std::sin(Radians(turn));
    return {c * p.x - s * p.y + dx, s * p.x + c * p.y + dy};
}

std::vector<NestPlacement> NestPieces(std::vector<NestItem> items, double gap, double cell, double width)
{
    std::vector<NestPlacement> placed(items.size());
    if (items.empty()) return placed;
    std::vector<std::vector<Mask>> masks;
    Sheet sheet = PrepareSheet(items, masks, gap, cell, width);
    std::vector<Group> groups;
    for (std::size_t k : LargestFirst(items)) {
        NestItem& item = items[k];
        const int owner = static_cast<int>(k);
        Place place;
        const int inGroup = item.polar ? PlaceInHole(item, masks[k], groups, sheet, gap, cell, place) : -1;
        if (inGroup < 0 && !PlaceTopLeft(masks[k], sheet, place)) place = PlaceBelow(masks[k], sheet);
        const Mask& m = masks[k][place.turn];
        sheet.take(m, place.x, place.y,
                   inGroup >= 0 ? groups[static_cast<std::size_t>(inGroup)].owner : owner);
        if (inGroup >= 0) {
            groups[static_cast<std::size_t>(inGroup)].freeRadius = item.innerRadius;
        } else if (item.polar && item.innerRadius > 0) {
            groups.push_back({place.x, place.y, item.turns[place.turn], item.innerRadius, owner});
        }
        placed[k] = {item.turns[place.turn], place.x * cell, -place.y * cell};
    }
    return placed;
}

}  // namespace orvanta::sheets
