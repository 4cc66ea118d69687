#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sheets/Drawing.h"

// Cuts a drawing into pages of home paper printed at 1:1. The PDF, the printer and the
// window's assembly map all place their tiles from this one grid.

namespace orvanta::sheets {

constexpr double kPageMarginMm = 10;
// The strip under the tile that holds the calibration square and the page's words.
constexpr double kInfoBandMm = 58;
constexpr std::int64_t kMaxPages = 500;

// Side of the calibration square: 50 mm for metric units, 2 in for inches and feet.
double CalibrationSquareMm(LengthUnit unit);

struct PageTile {
    int row = 0;  // 1-based, from the top of the drawing
    int column = 0;  // 1-based, from the left
    int number = 0;  // 1-based, row by row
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

    std::int64_t pageCount() const { return rows * columns; }
    bool tooManyPages() const { return pageCount() > kMaxPages; }
    PageTile tile(int row, int column) const;
    // Where a point of the drawing lands on the page of the given tile, in millimetres from
    // the paper's top-left corner.
    DrawingPoint toPageMm(const PageTile& tile, DrawingPoint p) const;
};

// The grid for the given extents; the page orientation is the one needing fewer pages
// (portrait on a tie). overlap is in the drawing's unit.
PageTiling TilePages(const DrawingExtents& extents, LengthUnit unit, Paper paper, double overlap);

}  // namespace orvanta::sheets
