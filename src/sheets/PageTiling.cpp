#include "sheets/PageTiling.h"

#include <algorithm>
#include <cmath>

namespace orvanta::sheets {

namespace {

// Counts in double first: an absurd drawing on small paper must not overflow the count.
std::int64_t TileCount(double length, double tile, double overlap)
{
    if (length <= tile) return 1;
    const double count = std::ceil((length - overlap) / (tile - overlap));
    constexpr double kCap = 1e6;  // rows times columns stays far inside 64 bits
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
    if (!(overlap >= 0) || overlap >= t.tileWidth / 2 || overlap >= t.tileHeight / 2) return t;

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

}  // namespace

double CalibrationSquareMm(LengthUnit unit)
{
    return IsMetric(unit) ? 50.0 : 50.8;
}

int PageTiling::numberAt(std::int64_t row, std::int64_t column) const
{
    if (row < 1 || column < 1 || row > rows || column > columns || numbers.empty()) return 0;
    return numbers[static_cast<std::size_t>((row - 1) * columns + (column - 1))];
}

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
            shapes_.push_back({ExtentsOf(element.shape), &element.shape});
    }
}

bool PieceIndex::holds(const DrawingExtents& area) const
{
    for (const auto& s : shapes_) {
        if (s.box.empty || s.box.maxX < area.minX || s.box.minX > area.maxX || s.box.maxY < area.minY
            || s.box.minY > area.maxY)
            continue;
        if (ShapeTouches(*s.shape, area)) return true;
    }
    return false;
}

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
    const DrawingExtents extents = drawing.extents();
    PageTiling best;
    constexpr double kShifts[] = {-1, 0, 0.25, 0.5, 0.75};
    for (bool landscape : {false, true}) {
        for (double sx : kShifts) {
            for (double sy : kShifts) {
                if ((sx < 0) != (sy < 0)) continue;
                PageTiling t = Grid(extents, drawing.unit, paper, overlap, landscape, sx, sy);
                if (!t.valid) {
                    if (!best.valid) best = t;
                    continue;
                }
                if (t.rows * t.columns > kListedTiles) {
                    if (!best.valid || t.pageCount() < best.pageCount()) best = std::move(t);
                    continue;
                }
                ListTiles(t, holds);
                if (!best.valid || t.pageCount() < best.pageCount()) best = std::move(t);
            }
        }
    }
    return best;
}

}  // namespace orvanta::sheets
