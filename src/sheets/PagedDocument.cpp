#include "sheets/PagedDocument.h"

#include <algorithm>
#include <limits>
#include <numeric>

#include "sheets/DrawingBuilders.h"
#include "sheets/Nesting.h"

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
    // n columns need only n - 1 gaps, hence the gap added to the width too: with 190 mm and lines
    // of 60 characters (90 mm), 196 / 96 gives 2 columns, where 190 / 96 would give 1. The floors
    // of 1 keep perPage from being 0.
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
    // Rounded up: 200 lines with 38 on the first page leave 162, which at 138 a page take 2 more
    // pages, 3 in all.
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
        // A block too long for the rest moves on whole if an empty column can hold it; a longer
        // one starts here if its headings and one row fit. With 7 lines left and columns of 69, a
        // block of 20 moves on and one of 100 starts at once.
        if (size > room && !fresh && (fitsAColumn || room < kHeading + 1)) nextColumn();
        for (std::size_t k = i; k < end; ++k) {
            // That block of 100 puts 7 lines here, then the headings with 67 rows, then the
            // headings with the last 26.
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

namespace {

// The packing tracks free space on cells of this many millimetres, coarser by as much again
// for every so many pieces: its time grows with the pieces times the cells.
constexpr double kPackCellMm = 2;
constexpr double kPackFinePieces = 12;
// Free places on a large piece's tiles are looked for in steps of this many millimetres.
constexpr double kFreePlaceStepMm = 5;

// What one page holds of the drawing, in its units.
struct PageRoom {
    double width = 0;
    double height = 0;
    bool landscape = false;

    bool holds(const DrawingExtents& e) const { return e.width() <= width && e.height() <= height; }
    // Turned a quarter if need be.
    bool takes(const DrawingExtents& e) const
    {
        return holds(e) || (e.height() <= width && e.width() <= height);
    }
};

PageRoom RoomOf(LengthUnit unit, Paper paper, bool landscape)
{
    const PageTiling t = TilePages(DrawingExtents {}, unit, paper, 0, landscape);
    return {t.tileWidth, t.tileHeight, landscape};
}

Drawing WithPieces(const Drawing& drawing, std::vector<DrawingPiece> pieces)
{
    Drawing d;
    d.name = drawing.name;
    d.title = drawing.title;
    d.unit = drawing.unit;
    d.pieces = std::move(pieces);
    return d;
}

// A page of whole pieces and the index of the first of them in the drawing, for the order.
struct PackedPage {
    std::vector<DrawingPiece> pieces;
    std::vector<std::size_t> from;
    PageRoom room;
};

// The pieces (each fits the room, turned as need be) laid out on a strip as wide as the
// page, then taken off it a page at a time from the top: each page the pieces that lie
// wholly within a page's height under the highest left.
std::vector<PackedPage> PackStrip(const std::vector<DrawingPiece>& pieces,
                                  const std::vector<std::size_t>& from, const PageRoom& room, double gap,
                                  double cellUnit)
{
    std::vector<PackedPage> pages;
    if (pieces.empty()) return pages;
    std::vector<NestItem> items;
    for (const auto& piece : pieces) {
        NestItem item;
        item.piece = piece;
        // Words are read upright where the page holds them so.
        if (piece.outlines.empty() && room.holds(piece.extents())) {
            item.turns = {0};
        } else {
            item.turns = {0, 180, 90, 270};
        }
        items.push_back(std::move(item));
    }
    const double cell =
        std::max(cellUnit * std::max(1.0, static_cast<double>(items.size()) / kPackFinePieces), gap * 0.25);
    const std::vector<NestPlacement> places = NestPieces(items, gap, cell, room.width - 2 * cell);
    std::vector<DrawingPiece> placed = pieces;
    std::vector<DrawingExtents> boxes;
    for (std::size_t k = 0; k < placed.size(); ++k) {
        places[k].apply(placed[k]);
        boxes.push_back(placed[k].extents());
    }
    std::vector<bool> done(placed.size(), false);
    std::size_t left = placed.size();
    while (left > 0) {
        double top = -std::numeric_limits<double>::infinity();
        std::size_t highest = 0;
        for (std::size_t k = 0; k < placed.size(); ++k) {
            if (!done[k] && boxes[k].maxY > top) {
                top = boxes[k].maxY;
                highest = k;
            }
        }
        PackedPage page;
        page.room = room;
        DrawingExtents all;
        std::vector<std::size_t> on;
        for (std::size_t k = 0; k < placed.size(); ++k) {
            if (done[k] || boxes[k].minY < top - room.height) continue;
            DrawingExtents with = all;
            with.merge(boxes[k]);
            if (!room.holds(with)) continue;
            all = with;
            on.push_back(k);
            done[k] = true;
            --left;
        }
        // The page moved back so that its first piece laid out unturned keeps its own
        // coordinates: a page of one piece prints the drawing's numbers as they are.
        const auto upright =
            std::find_if(on.begin(), on.end(), [&](std::size_t k) { return places[k].turn == 0; });
        const bool keep = upright != on.end();
        const std::size_t anchor = keep ? *upright : 0;
        for (std::size_t k : on) {
            DrawingPiece piece = keep && k == anchor ? pieces[k] : placed[k];
            if (keep && k != anchor) piece.translate(-places[anchor].dx, -places[anchor].dy);
            page.pieces.push_back(std::move(piece));
            page.from.push_back(from[k]);
        }
        if (page.pieces.empty()) {
            // Laid out wider than the page by the cells' slack: the piece alone, as it came.
            DrawingPiece alone = pieces[highest];
            if (!room.holds(alone.extents())) alone.rotate(90);
            page.pieces.push_back(std::move(alone));
            page.from.push_back(from[highest]);
            done[highest] = true;
            --left;
        }
        pages.push_back(std::move(page));
    }
    return pages;
}

// The pieces laid out afresh for every page: what one page leaves goes to the top of the next
// layout rather than staying where the first layout had it.
std::vector<PackedPage> PackPages(std::vector<DrawingPiece> pieces, std::vector<std::size_t> from,
                                  const PageRoom& room, double gap, double cellUnit)
{
    std::vector<PackedPage> pages;
    while (!pieces.empty()) {
        std::vector<PackedPage> laid = PackStrip(pieces, from, room, gap, cellUnit);
        if (laid.size() <= 1) {
            for (auto& page : laid) pages.push_back(std::move(page));
            break;
        }
        PackedPage page = std::move(laid.front());
        std::vector<DrawingPiece> rest;
        std::vector<std::size_t> restFrom;
        for (std::size_t k = 0; k < pieces.size(); ++k) {
            if (std::find(page.from.begin(), page.from.end(), from[k]) != page.from.end()) continue;
            rest.push_back(std::move(pieces[k]));
            restFrom.push_back(from[k]);
        }
        pages.push_back(std::move(page));
        pieces = std::move(rest);
        from = std::move(restFrom);
    }
    return pages;
}

// Whether the point lies inside one of the pieces' outlines (even-odd).
bool OnMaterial(const Drawing& drawing, DrawingPoint p)
{
    for (const auto& piece : drawing.pieces) {
        for (const auto& outline : piece.outlines) {
            bool in = false;
            for (std::size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++) {
                const DrawingPoint a = outline[i];
                const DrawingPoint b = outline[j];
                if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
                    in = !in;
            }
            if (in) return true;
        }
    }
    return false;
}

// Puts the piece, upright, on a printed tile of the large piece's grid where the tile holds
// no drawing, clear of the strips it shares with its neighbours; false when none is free.
bool PutOnFreeTile(TiledDrawing& part, const DrawingPiece& piece, double gap, double step)
{
    const PageTiling& g = part.tiling;
    const DrawingExtents e = piece.extents();
    const PieceIndex index(part.drawing);
    const double keep = g.overlap + gap;
    for (const PageTile& tile : g.printed) {
        const double left = tile.area.minX + keep;
        const double right = tile.area.maxX - keep;
        const double bottom = tile.area.minY + keep;
        for (double top = tile.area.maxY - keep; top - e.height() >= bottom; top -= step) {
            for (double x = left; x + e.width() <= right; x += step) {
                DrawingExtents box;
                box.include({x - gap, top + gap});
                box.include({x + e.width() + gap, top - e.height() - gap});
                if (index.holds(box) || OnMaterial(part.drawing, {x, top})) continue;
                DrawingPiece moved = piece;
                moved.translate(x - e.minX, top - e.maxY);
                part.drawing.pieces.push_back(std::move(moved));
                return true;
            }
        }
    }
    return false;
}

// A drawing's parts: the pieces a page can hold packed whole onto pages of one orientation
// (those only the other orientation holds onto pages of that one), and the pieces larger
// than a page tiled together. In the drawing's order.
std::vector<TiledDrawing> PackDrawing(const Drawing& drawing, Paper paper, double overlap)
{
    const PageRoom portrait = RoomOf(drawing.unit, paper, false);
    const PageRoom landscape = RoomOf(drawing.unit, paper, true);
    const double perMm = 1 / MillimetresPerUnit(drawing.unit);
    const double gap = kNestGapMm * perMm;
    std::vector<std::size_t> large;
    std::vector<std::size_t> small;
    for (std::size_t k = 0; k < drawing.pieces.size(); ++k) {
        const DrawingExtents e = drawing.pieces[k].extents();
        if (e.empty) continue;
        (portrait.takes(e) || landscape.takes(e) ? small : large).push_back(k);
    }
    struct Part {
        std::size_t first;
        TiledDrawing tiled;
    };
    std::vector<Part> parts;
    // The large pieces keep their places in the drawing, where smaller rings lie in the
    // larger ones' holes, and share one grid.
    if (!large.empty()) {
        std::vector<DrawingPiece> pieces;
        for (std::size_t k : large) pieces.push_back(drawing.pieces[k]);
        Part part {large.front(), {}};
        part.tiled.drawing = WithPieces(drawing, std::move(pieces));
        part.tiled.tiling = TilePages(part.tiled.drawing, paper, overlap);
        parts.push_back(std::move(part));
    }
    // Pieces that fit go on the free tiles of the large ones first.
    std::vector<std::size_t> loose;
    for (std::size_t k : small) {
        bool put = false;
        for (std::size_t g = 0; g < parts.size() && !put; ++g)
            put = PutOnFreeTile(parts[g].tiled, drawing.pieces[k], gap, kFreePlaceStepMm * perMm);
        if (!put) loose.push_back(k);
    }
    // Either orientation first; the one that needs fewer pages.
    std::vector<PackedPage> best;
    for (const PageRoom* first : {&portrait, &landscape}) {
        const PageRoom* second = first == &portrait ? &landscape : &portrait;
        std::vector<DrawingPiece> mine;
        std::vector<std::size_t> mineFrom;
        std::vector<DrawingPiece> other;
        std::vector<std::size_t> otherFrom;
        for (std::size_t k : loose) {
            const DrawingPiece& piece = drawing.pieces[k];
            const DrawingExtents e = piece.extents();
            // Words go on the pages that hold them upright, when one does.
            const bool here = piece.outlines.empty()
                                  ? first->holds(e) || (!second->holds(e) && first->takes(e))
                                  : first->takes(e);
            (here ? mine : other).push_back(drawing.pieces[k]);
            (here ? mineFrom : otherFrom).push_back(k);
        }
        std::vector<PackedPage> pages = PackPages(mine, mineFrom, *first, gap, kPackCellMm * perMm);
        for (auto& page : PackPages(other, otherFrom, *second, gap, kPackCellMm * perMm))
            pages.push_back(std::move(page));
        if (best.empty() || pages.size() < best.size()) best = std::move(pages);
    }
    for (auto& page : best) {
        Part part {*std::min_element(page.from.begin(), page.from.end()), {}};
        part.tiled.drawing = WithPieces(drawing, std::move(page.pieces));
        part.tiled.tiling =
            TilePages(part.tiled.drawing.extents(), drawing.unit, paper, overlap, page.room.landscape);
        parts.push_back(std::move(part));
    }
    // A page of words alone gives them to the free room of a page with pieces, where one has it.
    const auto wordsOnly = [](const TiledDrawing& t) {
        return std::all_of(t.drawing.pieces.begin(), t.drawing.pieces.end(),
                           [](const DrawingPiece& p) { return p.outlines.empty(); });
    };
    for (std::size_t w = 0; w < parts.size(); ++w) {
        if (!wordsOnly(parts[w].tiled)) continue;
        std::vector<TiledDrawing*> hosts;
        for (std::size_t g = 0; g < parts.size(); ++g)
            if (g != w && !wordsOnly(parts[g].tiled)) hosts.push_back(&parts[g].tiled);
        std::vector<TiledDrawing> tried;
        for (TiledDrawing* host : hosts) tried.push_back(*host);
        bool all = true;
        for (const DrawingPiece& piece : parts[w].tiled.drawing.pieces) {
            bool put = false;
            for (std::size_t h = 0; h < tried.size() && !put; ++h)
                put = PutOnFreeTile(tried[h], piece, gap, kFreePlaceStepMm * perMm);
            all = all && put;
        }
        if (!all) continue;
        for (std::size_t h = 0; h < hosts.size(); ++h) *hosts[h] = std::move(tried[h]);
        parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(w));
        --w;
    }
    std::stable_sort(parts.begin(), parts.end(),
                     [](const Part& a, const Part& b) { return a.first < b.first; });
    std::vector<TiledDrawing> out;
    for (auto& part : parts) out.push_back(std::move(part.tiled));
    return out;
}

// Whether the drawing's material alone needs more pages than a document may have: such a
// drawing is only counted, tiled whole.
bool PastThePageLimit(const Drawing& drawing, Paper paper)
{
    const PageRoom room = RoomOf(drawing.unit, paper, false);
    double area = 0;
    for (const auto& piece : drawing.pieces) area += MaterialArea(piece);
    return area > static_cast<double>(kMaxPages) * room.width * room.height;
}

}  // namespace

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
        std::vector<TiledDrawing> parts;
        const PageTiling whole = TilePages(DrawingExtents {}, drawing.unit, paper, overlap, false);
        if (!whole.valid || drawing.extents().empty || PastThePageLimit(drawing, paper)) {
            TiledDrawing part;
            part.tiling = TilePages(drawing, paper, overlap);
            part.drawing = std::move(drawing);
            parts.push_back(std::move(part));
        } else {
            parts = PackDrawing(drawing, paper, overlap);
        }
        for (auto& part : parts) {
            // Turned to fit the paper, a word keeps its box, so the tiles stand as laid out.
            ReadUpright(part.drawing);
            doc.valid = doc.valid && part.tiling.valid;
            // Page numbers stay ints; a document past the limit is refused before it is drawn.
            part.firstPage = static_cast<int>(std::min<std::int64_t>(doc.pageCount + 1, kMaxPages + 1));
            doc.pageCount += part.tiling.pageCount();
            doc.parts.push_back(std::move(part));
        }
    }
    return doc;
}

const TiledDrawing* PagedDocument::partOf(int page) const
{
    for (const auto& part : parts) {
        // The pointer refers into parts and lasts only until that vector changes.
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
