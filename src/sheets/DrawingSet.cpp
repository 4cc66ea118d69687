#include "sheets/DrawingSet.h"

#include "tables/BuildTables.h"
#include <algorithm>
#include <numeric>

#include "sheets/DrawingBuilders.h"
#include "sheets/RingPieces.h"
#include "tables/TableFormat.h"
#include "tables/TableModel.h"

namespace orvanta::sheets {

namespace {

// The options that shape each drawing besides the dish, in the option table's order.
std::vector<const OptionInfo*> DrawingOptions(DrawingKind kind)
{
    // These keys must match the option table's spelling exactly: one that matches nothing is
    // dropped silently, and its setting then never shows in the label.
    std::vector<std::string_view> keys;
    switch (kind) {
    case DrawingKind::Rib:
        keys = {"ribs", "thickness"};
        break;
    case DrawingKind::Rings:
        keys = {"pieces", "seam"};
        break;
    case DrawingKind::Petal:
        keys = {"petals", "stations", "hole", "seam"};
        break;
    case DrawingKind::Template:
        keys = {"ribs", "pieces", "petals", "stations", "hole", "thickness", "seam"};
        break;
    }
    std::vector<const OptionInfo*> options;
    // Walking the table rather than the keys gives the table's order, whatever order the lists
    // above use. The result points at the table's own entries, not at copies.
    for (const OptionInfo& o : BuildOptions())
        if (std::find(keys.begin(), keys.end(), o.key) != keys.end()) options.push_back(&o);
    return options;
}

DishLabel LabelFor(const CheckedSettings& checked, std::string_view sep, DrawingKind kind)
{
    const BuildSettings& settings = *checked;
    DishLabel dish;
    dish.diameter = settings.diameter;
    dish.depth = settings.depth;
    dish.focalLength = checked.focalLength();
    dish.segments = settings.segments;
    dish.unit = settings.unit;
    dish.sep = std::string(sep);
    dish.settings = DifferingSettingsText(settings, DrawingOptions(kind));
    return dish;
}

// The name becomes the part of the document name before the colon, which TooManyPagesText compares
// with the same words to recover the kind. Change both together. These are not the command words:
// the command is "ribs", the name "rib".
const char* KindName(DrawingKind kind)
{
    switch (kind) {
    case DrawingKind::Rib:
        return "rib";
    case DrawingKind::Rings:
        return "rings";
    case DrawingKind::Petal:
        return "petal";
    case DrawingKind::Template:
        return "template";
    }
    return "";
}

}  // namespace

std::optional<DrawingKind> ParseDrawingKind(std::string_view command)
{
    if (command == "ribs") return DrawingKind::Rib;
    if (command == "rings") return DrawingKind::Rings;
    if (command == "petals") return DrawingKind::Petal;
    if (command == "template") return DrawingKind::Template;
    return std::nullopt;
}

Drawing MakeRibDrawing(const CheckedSettings& checked, std::string_view sep)
{
    const BuildSettings& settings = *checked;
    RibInput in;
    in.dish = LabelFor(checked, sep, DrawingKind::Rib);
    const std::vector<RibPiece> ribs = ComputeRibs(checked);
    if (!ribs.empty()) in.joints.push_back({ribs.front().r1, ribs.front().y1});
    for (const auto& piece : ribs) in.joints.push_back({piece.r2, piece.y2});
    in.thickness = settings.thickness;
    in.ribs = settings.ribs;
    if (settings.thickness > 0) {
        // The x >= 0 half of the offset edge, vertex outwards, like the joints.
        for (const auto& p : ComputeOffset(checked)) {
            if (p.point >= settings.halfPieces()) in.offsetEdge.push_back({p.xOffset, p.yOffset});
        }
    }
    return BuildRibDrawing(in);
}

Drawing MakeRingsDrawing(const CheckedSettings& settings, std::string_view sep)
{
    RingsInput in;
    in.dish = LabelFor(settings, sep, DrawingKind::Rings);
    in.rings = ComputeRings(settings);
    in.pieces = settings->pieces;
    in.piecesPerRing = settings->ringPieces;
    in.seam = settings->seam;
    return BuildRingsDrawing(in);
}

Drawing MakePetalDrawing(const CheckedSettings& settings, std::string_view sep)
{
    PetalInput in;
    in.dish = LabelFor(settings, sep, DrawingKind::Petal);
    in.stations = ComputePetals(settings);
    in.petals = settings->petals;
    in.seam = settings->seam;
    return BuildPetalDrawing(in);
}

Drawing MakeRibDrawing(const BuildSettings& settings, std::string_view sep)
{
    return MakeRibDrawing(CheckedSettings::Of(settings), sep);
}

Drawing MakeRingsDrawing(const BuildSettings& settings, std::string_view sep)
{
    return MakeRingsDrawing(CheckedSettings::Of(settings), sep);
}

Drawing MakePetalDrawing(const BuildSettings& settings, std::string_view sep)
{
    return MakePetalDrawing(CheckedSettings::Of(settings), sep);
}

std::vector<Drawing> MakeDrawings(DrawingKind kind, const CheckedSettings& settings, std::string_view sep)
{
    switch (kind) {
    case DrawingKind::Rib:
        return {MakeRibDrawing(settings, sep)};
    case DrawingKind::Rings:
        return {MakeRingsDrawing(settings, sep)};
    case DrawingKind::Petal:
        return {MakePetalDrawing(settings, sep)};
    case DrawingKind::Template:
        break;
    }
    return {MakeRibDrawing(settings, sep), MakeRingsDrawing(settings, sep), MakePetalDrawing(settings, sep)};
}

std::vector<std::string> TemplateSummary(const CheckedSettings& settings, std::string_view sep)
{
    std::vector<std::string> lines;
    for (TableKind kind : {TableKind::Properties, TableKind::Ribs, TableKind::Hoops, TableKind::Rings}) {
        if (!lines.empty()) lines.emplace_back();
        const std::string text = FormatText(MakeTable(kind, settings), *settings, sep);
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            lines.push_back(text.substr(start, end - start));
            start = end + 1;
        }
    }
    return lines;
}

PagedDocument MakeDocument(DrawingKind kind, const CheckedSettings& settings, std::string_view sep)
{
    std::vector<Drawing> drawings = MakeDrawings(kind, settings, sep);
    std::string name = std::string(KindName(kind)) + ": " + DishTitle(LabelFor(settings, sep, kind));
    std::vector<std::string> summary;
    if (kind == DrawingKind::Template) summary = TemplateSummary(settings, sep);
    PagedDocument document = Paginate(std::move(name), std::move(summary), std::move(drawings),
                                      settings->effectivePaper(), settings->effectiveOverlap());
    document.sep = std::string(sep);
    return document;
}

PagedDocument MakeDocument(DrawingKind kind, const BuildSettings& settings, std::string_view sep)
{
    return MakeDocument(kind, CheckedSettings::Of(settings), sep);
}

namespace {

// Rings laid out again and again to count their pages: past this many pages or rings, or
// this many layouts in all (some tenths of a second), the counts are taken as they stand.
constexpr std::int64_t kRefinedPages = 60;
constexpr std::size_t kRefinedRings = 24;
constexpr int kRefiningLayouts = 24;

void SetRingPieces(BuildSettings& settings, const std::vector<int>& counts)
{
    settings.ringPieces.clear();
    if (counts.empty()) return;
    settings.pieces = *std::max_element(counts.begin(), counts.end());
    if (std::any_of(counts.begin(), counts.end(), [&](int n) { return n != counts.front(); }))
        settings.ringPieces = counts;
}

}  // namespace

BuildSettings WithEachRingsOwnPieces(BuildSettings settings)
{
    SetRingPieces(settings, ChoosePiecesOfEachRing(settings));
    return settings;
}

BuildSettings WithRingPiecesChosen(BuildSettings settings)
{
    const std::vector<int> least = ChoosePiecesOfEachRing(settings);
    if (least.empty()) return settings;
    BuildSettings s = settings;
    s.pieces = 1;
    s.ringPieces.clear();
    const std::vector<Ring> rings = ComputeRings(s);
    int finest = 0;
    std::vector<bool> onOnePage(least.size());
    for (std::size_t k = 0; k < least.size(); ++k) {
        onOnePage[k] = RingPiecePages(settings, rings[k], least[k]) == std::optional<std::int64_t> {1};
        if (onOnePage[k]) finest = std::max(finest, least[k]);
    }
    // Every ring a page holds cut in one count, `n`; the others no more coarsely, as larger
    // pieces of them would only spread over more paper.
    const auto allIn = [&](int n) {
        std::vector<int> c = least;
        for (std::size_t k = 0; k < c.size(); ++k) c[k] = onOnePage[k] ? n : std::max(n, least[k]);
        return c;
    };
    int layouts = 0;
    const auto pages = [&](const std::vector<int>& c) {
        ++layouts;
        SetRingPieces(s, c);
        return MakeDocument(DrawingKind::Rings, s, ".").pageCount;
    };
    // Smaller pieces can share pages better: the count for all that needs fewest pages, from
    // the finest ring's up to a quarter more.
    std::vector<int> counts = allIn(finest);
    std::int64_t most = pages(counts);
    if (most > kRefinedPages || least.size() > kRefinedRings) {
        const std::int64_t own = pages(least);
        SetRingPieces(settings, own <= most ? least : counts);
        return settings;
    }
    int tried = finest;
    for (int n : {finest + 1, finest + 2, finest * 5 / 4}) {
        if (n <= tried || n > kMostRingPieces) continue;
        tried = n;
        const std::vector<int> c = allIn(n);
        const std::int64_t p = pages(c);
        if (p < most) {
            most = p;
            counts = c;
        }
    }
    // Then each ring, innermost first, given the fewest pieces that keep those pages; halving
    // assumes fewer pieces need no fewer pages, and any count it ends on keeps them.
    for (std::size_t k = 0; k < counts.size(); ++k) {
        if (!onOnePage[k]) continue;
        int low = least[k];
        int high = counts[k];
        while (low < high && layouts < kRefiningLayouts) {
            const int mid = low == least[k] ? low : low + (high - low) / 2;
            std::vector<int> c = counts;
            c[k] = mid;
            if (pages(c) <= most) {
                high = mid;
            } else {
                low = mid + 1;
            }
        }
        counts[k] = high;
    }
    SetRingPieces(settings, counts);
    return settings;
}

Drawing MakeSheet(DrawingKind kind, const CheckedSettings& settings, std::string_view sep)
{
    std::vector<Drawing> drawings = MakeDrawings(kind, settings, sep);
    Drawing sheet;
    if (drawings.size() == 1) {
        sheet = std::move(drawings.front());
    } else {
        sheet = CombineDrawings(KindName(kind), drawings);
        sheet.title = DishTitle(LabelFor(settings, sep, kind));
    }
    ReadUpright(sheet);
    return sheet;
}

namespace {

// How far past the page limit a page count may be that a change is still tried for: pages
// do not shrink by more than the paper's area or the piece count grows.
constexpr double kSuggestionReach = 2;

// The smallest count of ring pieces from the settings' own upwards that brings the document
// within the page limit; nothing when none does, or when the kind has no rings.
std::optional<int> RingPiecesWithinLimit(DrawingKind kind, const BuildSettings& settings,
                                         std::string_view sep)
{
    if (kind != DrawingKind::Rings && kind != DrawingKind::Template) return std::nullopt;
    // More pieces make smaller templates: the first count whose pages fit, searched by halves
    // between the settings' count and the most.
    BuildSettings s = settings;
    s.ringPieces.clear();
    const auto fits = [&](int pieces) {
        s.pieces = pieces;
        return !MakeDocument(kind, s, sep).tooManyPages();
    };
    int low = settings.pieces;
    int high = kMostRingPieces;
    if (!fits(high)) return std::nullopt;
    while (low < high) {
        const int mid = low + (high - low) / 2;
        if (fits(mid)) {
            high = mid;
        } else {
            low = mid + 1;
        }
    }
    return high;
}

}  // namespace

std::string TooManyPagesText(const PagedDocument& document, const CheckedSettings& checked)
{
    const BuildSettings& settings = *checked;
    const Paper paper = settings.effectivePaper();
    const std::string what = document.name.substr(0, document.name.find(':'));
    std::string text = "the " + what + " would need " + std::to_string(document.pageCount) + " pages of "
                       + std::string(PaperKey(paper)) + " paper, more than " + std::to_string(kMaxPages)
                       + ": ";
    const std::optional<DrawingKind> kind = what == "template" ? DrawingKind::Template
                                            : what == "rings"  ? DrawingKind::Rings
                                            : what == "rib"    ? DrawingKind::Rib
                                            : what == "petal"  ? DrawingKind::Petal
                                                               : std::optional<DrawingKind> {};
    // What would fit: more ring pieces on this paper, or the next paper that takes it as it is.
    std::optional<int> pieces;
    std::optional<Paper> larger;
    // Pages shrink at best with the pieces' count and the paper's area: a change that could
    // not bring the count near the limit is not laid out to find that it does not.
    const auto near = [&](double share) {
        return static_cast<double>(document.pageCount) * share
               <= kSuggestionReach * static_cast<double>(kMaxPages);
    };
    const auto printable = [](Paper p) {
        const PaperSize d = PaperSizeMm(p);
        return (d.widthMm - 2 * kPageMarginMm) * (d.heightMm - 2 * kPageMarginMm - kInfoBandMm);
    };
    if (kind) {
        if (near(static_cast<double>(settings.pieces) / kMostRingPieces))
            pieces = RingPiecesWithinLimit(*kind, settings, document.sep);
        const auto at = std::find(kPapers.begin(), kPapers.end(), paper);
        for (auto p = at == kPapers.end() ? at : at + 1; p != kPapers.end() && !larger; ++p) {
            if (!near(printable(paper) / printable(*p))) continue;
            BuildSettings s = settings;
            s.paper = *p;
            if (!MakeDocument(*kind, s, document.sep).tooManyPages()) larger = *p;
        }
    }
    const std::string piecesText =
        pieces ? "cut the rings in more pieces, --pieces " + std::to_string(*pieces) : "";
    const std::string paperText = larger ? "choose larger paper, " + std::string(PaperKey(*larger)) : "";
    if (pieces && larger) return text + piecesText + ", or " + paperText;
    if (pieces || larger) return text + piecesText + paperText;
    // On the largest paper there is none larger to suggest.
    return text
           + (paper == kPapers.back() ? "too large to print at true size; save it as SVG or DXF"
                                      : "choose larger paper");
}

}  // namespace orvanta::sheets
