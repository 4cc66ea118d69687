#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sheets/PageTiling.h"

// The pages of a PDF or a print job: the summary in front, then every drawing's tiles.

namespace orvanta::sheets {

// A summary in front of the tiles: lines of fixed-width text that flow down columns and
// onto further pages; the first page also holds the assembly map.
constexpr double kSummaryLineMm = 3.2;
constexpr double kSummaryCharMm = 1.5;  // advance of one fixed-width character
constexpr double kSummaryColumnGapMm = 6;
constexpr double kAssemblyMapShare = 0.45;  // of the first summary page's tile area
// The summary's text keeps clear of the calibration square, which stands over the band.
constexpr double kSummaryBandMm = 55;

struct SummaryLayout {
    int linesPerColumn = 0;
    int firstPageLines = 0;  // below the assembly map
    int columnsPerPage = 0;
    int pages = 0;
};

SummaryLayout LayOutSummary(const std::vector<std::string>& lines, double paperWidthMm, double paperHeightMm);

// The summary's lines made to fit `maxChars` characters: a table (a block between blank lines,
// its first line the title) wider than that continues in further blocks, each repeating the
// title and the table's first column; a wider line of words is wrapped between words.
std::vector<std::string> FitSummaryWidth(const std::vector<std::string>& lines, std::size_t maxChars);

// The characters of the summary's font that fit across the paper's printable width.
std::size_t SummaryCharsAcross(double paperWidthMm);

// The summary's lines as they fall into the layout's columns: a table (a block between blank
// lines, its first two lines the title and the column heads) that would break across a column
// starts in the next one, and one longer than a column repeats its two heading lines where it
// continues. Blank lines fill the rest of a column.
std::vector<std::string> FlowSummary(const std::vector<std::string>& lines, const SummaryLayout& layout);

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
    // The drawing whose tile is on the page (1-based); none on a summary page.
    const TiledDrawing* partOf(int page) const;
    // Summary pages follow the paper's portrait form, tiles their drawing's grid.
    bool isLandscape(int page) const;
};

PagedDocument Paginate(std::string name, std::vector<std::string> summary, std::vector<Drawing> drawings,
                       Paper paper, double overlap);

}  // namespace orvanta::sheets
