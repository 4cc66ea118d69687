#include "sheets/PageTiling.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <variant>

namespace orvanta::sheets {

namespace {

// Counts in double first: an absurd drawing on small paper must not overflow the count.
std::int64_t TileCount(double length, double tile, double overlap)
{
    // n tiles cover n (tile - overlap) + overlap, since each further tile adds only a step. A
    // length of 500 with tile 190 and overlap 10 gives 490 / 180, rounded up to 3, which cover
    // 550. The overlap must be less than the tile.
    if (length <= tile) return 1;
    const double count = std::ceil((length - overlap) / (tile - overlap));
    constexpr double kCap = 1e6;  // rows times columns stays far inside 64 bits
    // Written so that a count that is not a number ends at the cap too, as the comparison is then
    // false.
    return static_cast<std::int64_t>(count < kCap ? count : kCap);
}

// shiftX and shiftY move the grid up and left by that share of a step from the drawing's
// corner; negative: the drawing in the middle of its grid.
PageTiling Grid(const DrawingExtents& extents, LengthUnit unit, Paper paper, double overlap, bool landscape,
                double shiftX = -1, double shiftY = -1)
{
    PageTiling t;
    const PaperSize dims = PaperSizeMm(paper);
    t.paper = paper;
    t.landscape = landscape;
    t.paperWidthMm = landscape ? dims.heightMm : dims.widthMm;
    t.paperHeightMm = landscape ? dims.widthMm : dims.heightMm;
    t.millimetresPerUnit = MillimetresPerUnit(unit);
    t.tileWidth = (t.paperWidthMm - 2 * kPageMarginMm) / t.millimetresPerUnit;
    t.tileHeight = (t.paperHeightMm - 2 * kPageMarginMm - kInfoBandMm) / t.millimetresPerUnit;
    t.overlap = overlap;
    // Below half a tile, a tile and the next but one do not meet. The test also refuses an overlap
    // that is not a number and paper whose margins leave no room; the tiling then goes back before
    // valid is set.
    if (!(overlap >= 0) || overlap >= t.tileWidth / 2 || overlap >= t.tileHeight / 2) return t;

    // A shift makes the grid start before the drawing, so it is added to the length to be covered;
    // otherwise the far edge could fall outside. With a step of 180, a shift of 0.25 is 45 units.
    const double dx = shiftX < 0 ? 0 : shiftX * (t.tileWidth - overlap);
    const double dy = shiftY < 0 ? 0 : shiftY * (t.tileHeight - overlap);
    t.columns = TileCount(extents.width() + dx, t.tileWidth, overlap);
    t.rows = TileCount(extents.height() + dy, t.tileHeight, overlap);
    const double gridWidth = static_cast<double>(t.columns) * (t.tileWidth - overlap) + overlap;
    const double gridHeight = static_cast<double>(t.rows) * (t.tileHeight - overlap) + overlap;
    // Unshifted, the drawing sits in the middle of its grid, so a one-page drawing is centred.
    t.left = shiftX < 0 ? extents.minX - (gridWidth - extents.width()) / 2 : extents.minX - dx;
    t.top = shiftY < 0 ? extents.maxY + (gridHeight - extents.height()) / 2 : extents.maxY + dy;
    t.valid = true;
    return t;
}

// Numbers the tiles that printed accepts from 1, row by row from the top left; the others keep 0
// in the numbers table. A grid of more than kListedTiles tiles, or an invalid one, gets empty
// lists.
template <class Printed>
void ListTiles(PageTiling& t, Printed printed)
{
    t.printed.clear();
    t.numbers.clear();
    if (!t.valid || t.rows * t.columns > kListedTiles) return;
    t.numbers.assign(static_cast<std::size_t>(t.rows * t.columns), 0);
    for (int r = 1; r <= t.rows; ++r) {
        for (int c = 1; c <= t.columns; ++c) {
            PageTile tile = t.tile(r, c);
            if (!printed(tile.area)) continue;
            tile.number = static_cast<int>(t.printed.size()) + 1;
            t.numbers[static_cast<std::size_t>((r - 1) * t.columns + (c - 1))] = tile.number;
            t.printed.push_back(tile);
        }
    }
}

// The first and last of `count` tiles, `step` apart from `start`, that reach into [from, to];
// empty (first > last) when none does.
std::pair<std::int64_t, std::int64_t> TilesOver(double from, double to, double start, double tile,
                                                double step, std::int64_t count)
{
    const auto first = static_cast<std::int64_t>(std::max(0.0, std::ceil((from - start - tile) / step)));
    const auto last = static_cast<std::int64_t>(std::floor((to - start) / step));
    return {first + 1, std::min(last, count - 1) + 1};
}

// A strip between tiles moved off a word keeps this share of the word's height clear of it,
// or where the page count leaves no room for that, kLeastWordClearance; shifts closer than
// kSameShift (of a step) are tried once.
constexpr double kWordClearance = 1.25;
constexpr double kLeastWordClearance = 0.05;
constexpr double kSameShift = 1e-4;
// Shifts tried per axis, from the first words cut: each costs a tiling of the drawing.
constexpr std::size_t kMostShifts = 64;

// How badly a grid cuts the drawing's words: first those no printed tile holds whole, which
// no page can be read from, then the pages that print part of a word only, then the tile
// edges that pass within a word's height of one (the line a label names runs beside it).
struct CutWords {
    int nowhereWhole = 0;
    int partOnly = 0;
    int crowded = 0;

    bool any() const { return nowhereWhole > 0 || partOnly > 0 || crowded > 0; }
    bool operator<(const CutWords& other) const
    {
        if (nowhereWhole != other.nowhereWhole) return nowhereWhole < other.nowhereWhole;
        return partOnly != other.partOnly ? partOnly < other.partOnly : crowded < other.crowded;
    }
};

// The word's box widened by its height on every side.
DrawingExtents Surroundings(const DrawingExtents& w)
{
    DrawingExtents e = w;
    e.include({w.minX - w.height(), w.minY - w.height()});
    e.include({w.maxX + w.height(), w.maxY + w.height()});
    return e;
}

// The printed tiles that hold part of the box but not all of it; whole: whether one does.
int CutsOf(const PageTiling& t, const DrawingExtents& w, bool& whole)
{
    const auto [firstColumn, lastColumn] =
        TilesOver(w.minX, w.maxX, t.left, t.tileWidth, t.tileWidth - t.overlap, t.columns);
    // Rows count down from the top.
    const auto [firstRow, lastRow] =
        TilesOver(-w.maxY, -w.minY, -t.top, t.tileHeight, t.tileHeight - t.overlap, t.rows);
    whole = false;
    int cuts = 0;
    for (std::int64_t r = firstRow; r <= lastRow; ++r) {
        for (std::int64_t c = firstColumn; c <= lastColumn; ++c) {
            if (t.numberAt(r, c) == 0) continue;
            const DrawingExtents a = t.tile(static_cast<int>(r), static_cast<int>(c)).area;
            if (w.minX >= a.minX && w.maxX <= a.maxX && w.minY >= a.minY && w.maxY <= a.maxY)
                whole = true;
            else
                ++cuts;
        }
    }
    return cuts;
}

CutWords WordsCut(const PageTiling& t, const std::vector<DrawingExtents>& words)
{
    CutWords cut;
    for (const DrawingExtents& w : words) {
        bool whole = false;
        cut.partOnly += CutsOf(t, w, whole);
        cut.nowhereWhole += whole ? 0 : 1;
        cut.crowded += CutsOf(t, Surroundings(w), whole);
    }
    return cut;
}

}  // namespace

double CalibrationSquareMm(LengthUnit unit)
{
    // 50.8 mm is exactly 2 inches, so the square has a round size in either system.
    return IsMetric(unit) ? 50.0 : 50.8;
}

// Returns 0 for a tile that is not printed, lies outside the grid or was never listed, so a
// neighbour beyond the edge can be asked for without a check.
int PageTiling::numberAt(std::int64_t row, std::int64_t column) const
{
    if (row < 1 || column < 1 || row > rows || column > columns || numbers.empty()) return 0;
    return numbers[static_cast<std::size_t>((row - 1) * columns + (column - 1))];
}

// Rows and columns count from 1 at the top left, rows going down while y falls. With left 0, tile
// 190 and overlap 10, column 3 runs from 360 to 550.
PageTile PageTiling::tile(int row, int column) const
{
    PageTile tile;
    tile.row = row;
    tile.column = column;
    tile.number = numberAt(row, column);
    tile.area.include(
        DrawingPoint {left + (column - 1) * (tileWidth - overlap), top - (row - 1) * (tileHeight - overlap)});
    tile.area.include(DrawingPoint {tile.area.minX + tileWidth, tile.area.maxY - tileHeight});
    return tile;
}

// Page coordinates start at the paper's top left corner with y downwards, so the tile's top left
// corner lands one margin in from both edges.
DrawingPoint PageTiling::toPageMm(const PageTile& tile, DrawingPoint p) const
{
    return {kPageMarginMm + (p.x - tile.area.minX) * millimetresPerUnit,
            kPageMarginMm + (tile.area.maxY - p.y) * millimetresPerUnit};
}

PageTiling TilePages(const DrawingExtents& extents, LengthUnit unit, Paper paper, double overlap)
{
    PageTiling portrait = Grid(extents, unit, paper, overlap, false);
    PageTiling landscape = Grid(extents, unit, paper, overlap, true);
    const auto all = [](const DrawingExtents&) { return true; };
    ListTiles(portrait, all);
    ListTiles(landscape, all);
    // Portrait wins a tie. If neither direction is valid, the invalid portrait tiling is returned,
    // so callers must look at valid.
    if (!portrait.valid) return landscape.valid ? landscape : portrait;
    if (!landscape.valid) return portrait;
    return landscape.pageCount() < portrait.pageCount() ? landscape : portrait;
}

PageTiling TilePages(const DrawingExtents& extents, LengthUnit unit, Paper paper, double overlap,
                     bool landscape)
{
    PageTiling t = Grid(extents, unit, paper, overlap, landscape);
    ListTiles(t, [](const DrawingExtents&) { return true; });
    return t;
}

// Counts without building tile lists, so it stays cheap for huge grids. Empty when the overlap
// suits neither direction.
std::optional<std::int64_t> TiledPageCount(const DrawingExtents& extents, LengthUnit unit, Paper paper,
                                           double overlap)
{
    // Every tile of such a grid is printed: its size is the count.
    std::optional<std::int64_t> fewest;
    for (bool landscape : {false, true}) {
        const PageTiling t = Grid(extents, unit, paper, overlap, landscape);
        if (t.valid && (!fewest || t.rows * t.columns < *fewest)) fewest = t.rows * t.columns;
    }
    return fewest;
}

PieceIndex::PieceIndex(const Drawing& drawing)
{
    for (const auto& piece : drawing.pieces) {
        for (const auto& element : piece.elements)
            shapes_.push_back({ExtentsOf(element.shape), &element.shape,
                               std::holds_alternative<DrawingText>(element.shape)
                                   || std::holds_alternative<DrawingMark>(element.shape)});
    }
}

bool PieceIndex::holds(const DrawingExtents& area) const
{
    for (const auto& s : shapes_) {
        if (s.box.empty || s.box.maxX < area.minX || s.box.minX > area.maxX || s.box.maxY < area.minY
            || s.box.minY > area.maxY)
            continue;
        if (s.boxOnly || ShapeTouches(*s.shape, area)) return true;
    }
    return false;
}

// Tests the drawn elements, not the pieces' outlines, and stops at the first touch.
bool HoldsPiece(const Drawing& drawing, const DrawingExtents& box)
{
    for (const auto& piece : drawing.pieces) {
        for (const auto& element : piece.elements) {
            if (ShapeTouches(element.shape, box)) return true;
        }
    }
    return false;
}

PageTiling TilePages(const Drawing& drawing, Paper paper, double overlap)
{
    // Every shape's box once, so that each tile tests only the shapes near it.
    const PieceIndex index(drawing);
    const auto holds = [&](const DrawingExtents& area) { return index.holds(area); };
    std::vector<DrawingExtents> words;
    for (const auto& piece : drawing.pieces) {
        for (const auto& element : piece.elements) {
            if (std::holds_alternative<DrawingText>(element.shape)) words.push_back(ExtentsOf(element.shape));
        }
    }
    const DrawingExtents extents = drawing.extents();
    PageTiling best;
    CutWords bestCut;
    double bestX = -1;
    double bestY = -1;
    // Of the grids printing fewest pages, the one that cuts fewest words: a tile edge along a
    // row of labels leaves a page of their first letters. While refining, fewer pages do not
    // buy more cut words.
    bool refining = false;
    const auto consider = [&](bool landscape, double sx, double sy) {
        PageTiling t = Grid(extents, drawing.unit, paper, overlap, landscape, sx, sy);
        if (!t.valid) {
            if (!best.valid) best = t;
            return;
        }
        if (t.rows * t.columns > kListedTiles) {
            if (!best.valid || t.pageCount() < best.pageCount()) best = std::move(t);
            return;
        }
        ListTiles(t, holds);
        const bool fewer = !best.valid || t.pageCount() < best.pageCount();
        if (!fewer && t.pageCount() > best.pageCount()) return;
        const CutWords cut = WordsCut(t, words);
        if (fewer ? !refining || !(bestCut < cut) : cut < bestCut) {
            best = std::move(t);
            bestCut = cut;
            bestX = sx;
            bestY = sy;
        }
    };
    constexpr double kShifts[] = {-1, 0, 0.25, 0.5, 0.75};
    for (bool landscape : {false, true}) {
        for (double sx : kShifts) {
            for (double sy : kShifts) {
                if ((sx < 0) == (sy < 0)) consider(landscape, sx, sy);
            }
        }
    }
    if (!best.valid || best.numbers.empty() || !bestCut.any()) return best;
    // Words still cut: the grid moved along each axis in turn so that a strip between two
    // tiles passes clear of a word, after it first (a row of labels starts beside the line
    // it names), else before.
    const bool landscape = best.landscape;
    refining = true;
    const auto shifts = [&](bool across) {
        std::vector<double> out;
        const double step = across ? best.tileWidth - overlap : best.tileHeight - overlap;
        const double tile = across ? best.tileWidth : best.tileHeight;
        for (const DrawingExtents& w : words) {
            bool whole = false;
            if (CutsOf(best, Surroundings(w), whole) == 0 && whole) continue;
            for (double share : {kWordClearance, kLeastWordClearance}) {
                const double clear = share * w.height();
                // The grid's edge, from the drawing's left or top, that puts a tile's near
                // edge after the word or a tile's far edge before it.
                const double after = across ? w.maxX + clear - extents.minX : extents.maxY - w.minY + clear;
                const double before =
                    across ? w.minX - clear - tile - extents.minX : extents.maxY - w.maxY - clear - tile;
                for (double edge : {after, before}) {
                    const double shift = -edge / step - std::floor(-edge / step);
                    if (std::none_of(out.begin(), out.end(),
                                     [&](double s) { return std::abs(s - shift) < kSameShift; }))
                        out.push_back(shift);
                }
            }
            if (out.size() >= kMostShifts) break;
        }
        return out;
    };
    for (double sx : shifts(true)) consider(landscape, sx, bestY);
    for (double sy : shifts(false)) consider(landscape, bestX, sy);
    return best;
}

}  // namespace orvanta::sheets
