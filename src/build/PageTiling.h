#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "build/Drawing.h"

// Cuts a drawing into pages of home paper printed at 1:1. The PDF, the printer and the
// window's assembly map all place their tiles from this one grid.

namespace orvanta::build {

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
PageTiling TilePages(const DrawingExtents& extents, LengthUnit unit, Paper paper,
                     double overlap);

}  // namespace orvanta::build

namespace orvanta::build {

// A summary in front of the tiles: lines of fixed-width text that flow down columns and
// onto further pages; the first page also holds the assembly map.
constexpr double kSummaryLineMm = 3.2;
constexpr double kSummaryCharMm = 1.5;  // advance of one fixed-width character
constexpr double kSummaryColumnGapMm = 6;
constexpr double kAssemblyMapShare = 0.45;  // of the first summary page's tile area

struct SummaryLayout {
  int linesPerColumn = 0;
  int firstPageLines = 0;  // below the assembly map
  int columnsPerPage = 0;
  int pages = 0;
};

SummaryLayout LayOutSummary(const std::vector<std::string>& lines, double paperWidthMm,
                            double paperHeightMm);

// The summary's lines as they fall into the layout's columns: a table (a block between blank
// lines, its first two lines the title and the column heads) that would break across a column
// starts in the next one, and one longer than a column repeats its two heading lines where it
// continues. Blank lines fill the rest of a column.
std::vector<std::string> FlowSummary(const std::vector<std::string>& lines,
                                     const SummaryLayout& layout);

struct TiledDrawing {
  Drawing drawing;
  PageTiling tiling;
  int firstPage = 0;  // page number of its tile (1, 1)
};

// Everything a PDF or a printer puts on paper: the summary pages, then each drawing's tiles
// row by row, numbered through.
struct PagedDocument {
  std::string name;  // shown on the summary pages
  std::string sep = ".";  // decimal separator of the numbers on the pages
  LengthUnit unit = LengthUnit::Inch;
  Paper paper = Paper::A4;
  std::vector<std::string> summary;  // no summary pages when empty
  SummaryLayout summaryLayout;
  std::vector<TiledDrawing> parts;
  std::int64_t pageCount = 0;
  bool valid = false;  // false when an overlap leaves no room on this paper

  bool tooManyPages() const { return pageCount > kMaxPages; }
};

PagedDocument Paginate(std::string name, std::vector<std::string> summary,
                       std::vector<Drawing> drawings, Paper paper, double overlap);

}  // namespace orvanta::build
