#pragma once

#include <cstdint>
#include <string>
#include <optional>
#include <vector>

#include "sheets/Drawing.h"

// Cuts a drawing into pages of home paper printed at 1:1. The PDF, the printer and the
// window's assembly map all place their tiles from this one grid.

namespace orvanta::sheets {

constexpr double kPageMarginMm = 10;
// The strip under the tile that holds the page's words beside the calibration square; the
// square, taller than the band, stands in a corner of the tile that the drawing leaves free.
constexpr double kInfoBandMm = 35;
constexpr std::int64_t kMaxPages = 500;
// Grids of more tiles than this are only counted: laid-out pieces fill far more than one
// tile in twenty, so they are past the page limit.
constexpr std::int64_t kListedTiles = 20 * kMaxPages;

// Side of the calibration square: 50 mm for metric units, 2 in for inches and feet.
double CalibrationSquareMm(LengthUnit unit);

struct PageTile {
    int row = 0;  // 1-based, from the top of the drawing
    int column = 0;  // 1-based, from the left
    int number = 0;  // 1-based through the printed tiles, row by row
    DrawingExtents area;  // the part of the drawing on this page, overlap included
};

struct PageTiling {
    Paper paper = Paper::A4;
    bool landscape = false;
    double paperWidthMm = 0;  // as printed, after orientation
    double paperHeightMm = 0;
    double millimetresPerUnit = 1;
    double tileWidth = 0;  // drawing units
    double tileHeight = 0;
    double overlap = 0;  // drawing units shared by two neighbouring tiles
    double left = 0;  // drawing coordinates of the grid's top-left corner
    double top = 0;
    std::int64_t rows = 0;
    std::int64_t columns = 0;
    bool valid = false;  // false when the overlap leaves no room to advance
    std::vector<PageTile> printed;  // the tiles that go on paper, in page order
    std::vector<int> numbers;  // each grid cell's page number in the drawing, row by row; 0: left out

    // The printed tiles; for a grid too large to list, every tile of it.
    std::int64_t pageCount() const
    {
        return rows * columns > kListedTiles ? rows * columns : static_cast<std::int64_t>(printed.size());
    }
    bool tooManyPages() const { return pageCount() > kMaxPages; }
    // The tile's geometry (row and column from 1); its number when printed, else 0.
    PageTile tile(int row, int column) const;
    int numberAt(std::int64_t row, std::int64_t column) const;
    // Where a point of the drawing lands on the page of the given tile, in millimetres from
    // the paper's top-left corner.
    DrawingPoint toPageMm(const PageTile& tile, DrawingPoint p) const;
};

// The grid for the given extents, every tile printed; the page orientation is the one
// needing fewer pages (portrait on a tie). overlap is in the drawing's unit.
PageTiling TilePages(const DrawingExtents& extents, LengthUnit unit, Paper paper, double overlap);
// The grid for the extents on paper turned as asked, every tile printed.
PageTiling TilePages(const DrawingExtents& extents, LengthUnit unit, Paper paper, double overlap,
                     bool landscape);
// That grid's page count without listing its tiles; none when the overlap leaves no room.
std::optional<std::int64_t> TiledPageCount(const DrawingExtents& extents, LengthUnit unit, Paper paper,
                                           double overlap);

// The grid over a drawing that prints fewest tiles: only tiles holding part of a piece are
// printed, so the grid's orientation and offset are chosen to leave out most; of those, the
// one whose tile edges cut fewest words.
PageTiling TilePages(const Drawing& drawing, Paper paper, double overlap);

// Whether any shape of the drawing lies in the box.
bool HoldsPiece(const Drawing& drawing, const DrawingExtents& box);

// HoldsPiece for many boxes over one drawing: every shape's box is found once, and only the
// shapes whose box meets the one asked about are tested. The drawing must outlive it.
class PieceIndex {
public:
    explicit PieceIndex(const Drawing& drawing);
    bool holds(const DrawingExtents& box) const;

private:
    struct Shape {
        DrawingExtents box;
        const DrawingShape* shape;
        bool boxOnly;  // a word or a mark meets what its box meets
    };
    std::vector<Shape> shapes_;
};

}  // namespace orvanta::sheets
