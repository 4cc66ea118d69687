#include "sheets/PagedDocument.h"

#include <algorithm>

namespace orvanta::sheets {

namespace {

// A table's columns: runs of characters between positions blank on every line but the title.
struct Field {
    std::size_t begin = 0;
    std::size_t end = 0;
};

std::vector<Field> TableFields(const std::vector<std::string>& block)
{
    std::size_t width = 0;
    for (std::size_t k = 1; k < block.size(); ++k) width = std::max(width, block[k].size());
    std::vector<Field> fields;
    bool inField = false;
    for (std::size_t p = 0; p <= width; ++p) {
        bool blank = true;
        for (std::size_t k = 1; k < block.size() && blank && p < width; ++k)
            blank = p >= block[k].size() || block[k][p] == ' ';
        if (!blank && !inField) fields.push_back({p, p});
        if (blank && inField) fields.back().end = p;
        inField = !blank;
    }
    return fields;
}

// The line cut at spaces into pieces of at most `maxChars`; a word longer than that stands alone.
void WrapWords(const std::string& line, std::size_t maxChars, std::vector<std::string>& out)
{
    std::string current;
    std::size_t start = 0;
    while (start < line.size()) {
        std::size_t end = line.find(' ', start);
        if (end == std::string::npos) end = line.size();
        const std::string word = line.substr(start, end - start);
        if (!current.empty() && current.size() + 1 + word.size() > maxChars) {
            out.push_back(current);
            current.clear();
        }
        current += current.empty() ? word : " " + word;
        start = end + 1;
    }
    out.push_back(current);
}

// One block of the summary made to fit; a table of a head and rows is split by its columns.
void FitBlock(const std::vector<std::string>& block, std::size_t maxChars, std::vector<std::string>& out)
{
    std::size_t widest = 0;
    for (const auto& line : block) widest = std::max(widest, line.size());
    if (widest <= maxChars) {
        out.insert(out.end(), block.begin(), block.end());
        return;
    }
    const std::vector<Field> fields = block.size() >= 3 ? TableFields(block) : std::vector<Field> {};
    if (fields.size() < 3 || 2 * fields.front().end > maxChars) {
        for (const auto& line : block) WrapWords(line, maxChars, out);
        return;
    }
    // Each part: the first column, then as many columns as fit, each with the blanks before it.
    const std::size_t key = fields.front().end;
    std::size_t next = 1;
    while (next < fields.size()) {
        const std::size_t from = fields[next - 1].end;
        std::size_t last = next;
        while (last + 1 < fields.size() && key + fields[last + 1].end - from <= maxChars) ++last;
        if (!out.empty() && !out.back().empty()) out.emplace_back();
        std::vector<std::string> title;
        WrapWords(next == 1 ? block.front() : block.front() + " (continued)", maxChars, title);
        out.insert(out.end(), title.begin(), title.end());
        for (std::size_t k = 1; k < block.size(); ++k) {
            const std::string& line = block[k];
            const std::string head = line.substr(0, std::min(key, line.size()));
            const std::string rest = from < line.size() ? line.substr(from, fields[last].end - from) : "";
            out.push_back(head + std::string(key - head.size(), ' ') + rest);
        }
        next = last + 1;
    }
}

}  // namespace

std::size_t SummaryCharsAcross(double paperWidthMm)
{
    const double width = paperWidthMm - 2 * kPageMarginMm;
    return std::max<std::size_t>(1, static_cast<std::size_t>(width / kSummaryCharMm));
}

std::vector<std::string> FitSummaryWidth(const std::vector<std::string>& lines, std::size_t maxChars)
{
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < lines.size()) {
        if (lines[i].empty()) {
            out.push_back(lines[i++]);
            continue;
        }
        std::size_t end = i;
        while (end < lines.size() && !lines[end].empty()) ++end;
        FitBlock({lines.begin() + static_cast<std::ptrdiff_t>(i),
                  lines.begin() + static_cast<std::ptrdiff_t>(end)},
                 maxChars, out);
        i = end;
    }
    return out;
}

SummaryLayout LayOutSummary(const std::vector<std::string>& lines, double paperWidthMm, double paperHeightMm)
{
    SummaryLayout layout;
    if (lines.empty()) return layout;
    std::size_t widest = 1;
    for (const auto& line : lines) widest = std::max(widest, line.size());
    const double width = paperWidthMm - 2 * kPageMarginMm;
    const double height = paperHeightMm - 2 * kPageMarginMm - kSummaryBandMm;
    const double columnWidth = static_cast<double>(widest) * kSummaryCharMm;
    layout.columnsPerPage =
        std::max(1, static_cast<int>((width + kSummaryColumnGapMm) / (columnWidth + kSummaryColumnGapMm)));
    layout.linesPerColumn = std::max(1, static_cast<int>(height / kSummaryLineMm));
    // The first page gives its top to the map; its text runs in one column below.
    layout.firstPageLines = std::max(1, static_cast<int>(height * (1 - kAssemblyMapShare) / kSummaryLineMm));
    const std::size_t rest = lines.size() > static_cast<std::size_t>(layout.firstPageLines)
                                 ? lines.size() - static_cast<std::size_t>(layout.firstPageLines)
                                 : 0;
    const std::size_t perPage =
        static_cast<std::size_t>(layout.linesPerColumn) * static_cast<std::size_t>(layout.columnsPerPage);
    layout.pages = 1 + static_cast<int>((rest + perPage - 1) / perPage);
    return layout;
}

std::vector<std::string> FlowSummary(const std::vector<std::string>& lines, const SummaryLayout& layout)
{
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
        const bool fresh =
            room == static_cast<std::size_t>(out.empty() ? layout.firstPageLines : layout.linesPerColumn);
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

PagedDocument Paginate(std::string name, std::vector<std::string> summary, std::vector<Drawing> drawings,
                       Paper paper, double overlap)
{
    PagedDocument doc;
    doc.name = std::move(name);
    doc.paper = paper;
    doc.unit = drawings.empty() ? LengthUnit::Inch : drawings.front().unit;
    const PaperSize dims = PaperSizeMm(paper);
    summary = FitSummaryWidth(summary, SummaryCharsAcross(dims.widthMm));
    // Padding changes the count of lines but not the widest, so the columns stay as laid out.
    doc.summary = FlowSummary(summary, LayOutSummary(summary, dims.widthMm, dims.heightMm));
    doc.summaryLayout = LayOutSummary(doc.summary, dims.widthMm, dims.heightMm);
    // Without a summary the first page holds the map alone.
    if (doc.summaryLayout.pages == 0) doc.summaryLayout.pages = 1;
    doc.pageCount = doc.summaryLayout.pages;
    doc.valid = true;
    for (auto& drawing : drawings) {
        TiledDrawing part;
        part.tiling = TilePages(drawing, paper, overlap);
        part.drawing = std::move(drawing);
        doc.valid = doc.valid && part.tiling.valid;
        // Page numbers stay ints; a document past the limit is refused before it is drawn.
        part.firstPage = static_cast<int>(std::min<std::int64_t>(doc.pageCount + 1, kMaxPages + 1));
        doc.pageCount += part.tiling.pageCount();
        doc.parts.push_back(std::move(part));
    }
    return doc;
}

const TiledDrawing* PagedDocument::partOf(int page) const
{
    for (const auto& part : parts) {
        if (page >= part.firstPage && page < part.firstPage + part.tiling.pageCount()) return &part;
    }
    return nullptr;
}

bool PagedDocument::isLandscape(int page) const
{
    const TiledDrawing* part = partOf(page);
    return part != nullptr && part->tiling.landscape;
}

}  // namespace orvanta::sheets
