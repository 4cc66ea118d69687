#include "build/PageTiling.h"

#include <algorithm>
#include <cmath>

namespace orvanta::build {

namespace {

// Counts in double first: an absurd drawing on small paper must not overflow the count.
std::int64_t TileCount(double length, double tile, double overlap) {
  if (length <= tile) return 1;
  const double count = std::ceil((length - overlap) / (tile - overlap));
  constexpr double kCap = 1e6;  // rows times columns stays far inside 64 bits
  return static_cast<std::int64_t>(count < kCap ? count : kCap);
}

PageTiling Grid(const DrawingExtents& extents, LengthUnit unit, Paper paper,
                double overlap, bool landscape) {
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

double CalibrationSquareMm(LengthUnit unit) { return IsMetric(unit) ? 50.0 : 50.8; }

PageTile PageTiling::tile(int row, int column) const {
  PageTile tile;
  tile.row = row;
  tile.column = column;
  tile.number = static_cast<int>((row - 1) * columns + column);
  tile.area.include(DrawingPoint{left + (column - 1) * (tileWidth - overlap), top - (row - 1) * (tileHeight - overlap)});
  tile.area.include(DrawingPoint{tile.area.minX + tileWidth, tile.area.maxY - tileHeight});
  return tile;
}

DrawingPoint PageTiling::toPageMm(const PageTile& tile, DrawingPoint p) const {
  return {kPageMarginMm + (p.x - tile.area.minX) * millimetresPerUnit,
          kPageMarginMm + (tile.area.maxY - p.y) * millimetresPerUnit};
}

PageTiling TilePages(const DrawingExtents& extents, LengthUnit unit, Paper paper,
                     double overlap) {
  const PageTiling portrait = Grid(extents, unit, paper, overlap, false);
  const PageTiling landscape = Grid(extents, unit, paper, overlap, true);
  if (!portrait.valid) return landscape.valid ? landscape : portrait;
  if (!landscape.valid) return portrait;
  return landscape.pageCount() < portrait.pageCount() ? landscape : portrait;
}

}  // namespace orvanta::build

namespace orvanta::build {

SummaryLayout LayOutSummary(const std::vector<std::string>& lines, double paperWidthMm,
                            double paperHeightMm) {
  SummaryLayout layout;
  if (lines.empty()) return layout;
  std::size_t widest = 1;
  for (const auto& line : lines) widest = std::max(widest, line.size());
  const double width = paperWidthMm - 2 * kPageMarginMm;
  const double height = paperHeightMm - 2 * kPageMarginMm - kInfoBandMm;
  const double columnWidth = static_cast<double>(widest) * kSummaryCharMm;
  layout.columnsPerPage =
      std::max(1, static_cast<int>((width + kSummaryColumnGapMm) / (columnWidth + kSummaryColumnGapMm)));
  layout.linesPerColumn = std::max(1, static_cast<int>(height / kSummaryLineMm));
  // The first page gives its top to the map; its text runs in one column below.
  layout.firstPageLines =
      std::max(1, static_cast<int>(height * (1 - kAssemblyMapShare) / kSummaryLineMm));
  const std::size_t rest = lines.size() > static_cast<std::size_t>(layout.firstPageLines)
                               ? lines.size() - static_cast<std::size_t>(layout.firstPageLines)
                               : 0;
  const std::size_t perPage =
      static_cast<std::size_t>(layout.linesPerColumn) * static_cast<std::size_t>(layout.columnsPerPage);
  layout.pages = 1 + static_cast<int>((rest + perPage - 1) / perPage);
  return layout;
}

std::vector<std::string> FlowSummary(const std::vector<std::string>& lines,
                                     const SummaryLayout& layout) {
  constexpr std::size_t kHeading = 2;
  std::vector<std::string> out;
  if (lines.empty() || layout.firstPageLines < 1 || layout.linesPerColumn < 1) return lines;
  std::size_t room = static_cast<std::size_t>(layout.firstPageLines);
  const auto nextColumn = [&] {
    out.insert(out.end(), room, std::string());
    room = static_cast<std::size_t>(layout.linesPerColumn);
  };
  const auto put = [&](const std::string& line) {
    if (room == 0) nextColumn();
    out.push_back(line);
    --room;
  };
  std::size_t i = 0;
  while (i < lines.size()) {
    std::size_t end = i;
    while (end < lines.size() && !lines[end].empty()) ++end;
    const std::size_t size = end - i;
    const bool fresh = room == static_cast<std::size_t>(
                                   out.empty() ? layout.firstPageLines : layout.linesPerColumn);
    // The blank line between two tables is dropped at the top of a column.
    if (!out.empty() && !fresh) {
      if (room == 0) {
        nextColumn();
      } else {
        out.emplace_back();
        --room;
      }
    }
    const bool fitsAColumn = size <= static_cast<std::size_t>(layout.linesPerColumn);
    if (size > room && !fresh && (fitsAColumn || room < kHeading + 1)) nextColumn();
    for (std::size_t k = i; k < end; ++k) {
      if (room == 0 && size > kHeading && k >= i + kHeading) {
        nextColumn();
        if (room > kHeading) {
          put(lines[i]);
          put(lines[i + 1]);
        }
      }
      put(lines[k]);
    }
    i = end;
    while (i < lines.size() && lines[i].empty()) ++i;
  }
  return out;
}

PagedDocument Paginate(std::string name, std::vector<std::string> summary,
                       std::vector<Drawing> drawings, Paper paper, double overlap) {
  PagedDocument doc;
  doc.name = std::move(name);
  doc.paper = paper;
  doc.unit = drawings.empty() ? LengthUnit::Inch : drawings.front().unit;
  const PaperSize dims = PaperSizeMm(paper);
  // Padding changes the count of lines but not the widest, so the columns stay as laid out.
  doc.summary = FlowSummary(summary, LayOutSummary(summary, dims.widthMm, dims.heightMm));
  doc.summaryLayout = LayOutSummary(doc.summary, dims.widthMm, dims.heightMm);
  doc.pageCount = doc.summaryLayout.pages;
  doc.valid = true;
  for (auto& drawing : drawings) {
    TiledDrawing part;
    part.tiling = TilePages(drawing.extents(), drawing.unit, paper, overlap);
    part.drawing = std::move(drawing);
    doc.valid = doc.valid && part.tiling.valid;
    // Page numbers stay ints; a document past the limit is refused before it is drawn.
    part.firstPage = static_cast<int>(std::min<std::int64_t>(doc.pageCount + 1, kMaxPages + 1));
    doc.pageCount += part.tiling.pageCount();
    doc.parts.push_back(std::move(part));
  }
  return doc;
}

}  // namespace orvanta::build
