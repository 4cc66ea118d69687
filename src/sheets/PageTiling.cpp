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

PageTiling Grid(const DrawingExtents& extents, LengthUnit unit, Paper paper, double overlap, bool landscape)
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

    t.columns = TileCount(extents.width(), t.tileWidth, overlap);
    t.rows = TileCount(extents.height(), t.tileHeight, overlap);
    // The drawing sits in the middle of its grid, so a one-page drawing is centred on the page.
    const double gridWidth = static_cast<double>(t.columns) * (t.tileWidth - overlap) + overlap;
    const double gridHeight = static_cast<double>(t.rows) * (t.tileHeight - overlap) + overlap;
    t.left = extents.minX - (gridWidth - extents.width()) / 2;
    t.top = extents.maxY + (gridHeight - extents.height()) / 2;
    t.valid = true;
    return t;
}

}  // namespace

double CalibrationSquareMm(LengthUnit unit)
{
    return IsMetric(unit) ? 50.0 : 50.8;
}

PageTile PageTiling::tile(int row, int column) const
{
    PageTile tile;
    tile.row = row;
    tile.column = column;
    tile.number = static_cast<int>((row - 1) * columns + column);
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
    const PageTiling portrait = Grid(extents, unit, paper, overlap, false);
    const PageTiling landscape = Grid(extents, unit, paper, overlap, true);
    if (!portrait.valid) return landscape.valid ? landscape : portrait;
    if (!landscape.valid) return portrait;
    return landscape.pageCount() < portrait.pageCount() ? landscape : portrait;
}

}  // namespace orvanta::sheets
