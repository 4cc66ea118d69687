#include "sheets/DrawingSet.h"

#include "tables/BuildTables.h"
#include "sheets/DrawingBuilders.h"
#include "tables/TableFormat.h"
#include "tables/TableModel.h"

namespace orvanta::sheets {

namespace {

DishLabel LabelFor(const BuildSettings& settings, std::string_view sep)
{
    DishLabel dish;
    dish.diameter = settings.diameter;
    dish.depth = settings.depth;
    dish.focalLength = ComputeProperties(settings).focalLength;
    dish.segments = settings.segments;
    dish.unit = settings.unit;
    dish.sep = std::string(sep);
    return dish;
}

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

Drawing MakeRibDrawing(const BuildSettings& settings, std::string_view sep)
{
    RibInput in;
    in.dish = LabelFor(settings, sep);
    const std::vector<RibPiece> ribs = ComputeRibs(settings);
    if (!ribs.empty()) in.joints.push_back({ribs.front().r1, ribs.front().y1});
    for (const auto& piece : ribs) in.joints.push_back({piece.r2, piece.y2});
    in.thickness = settings.thickness;
    if (settings.thickness > 0) {
        // The x >= 0 half of the offset edge, vertex outwards, like the joints.
        for (const auto& p : ComputeOffset(settings)) {
            if (p.point >= settings.halfPieces()) in.offsetEdge.push_back({p.xOffset, p.yOffset});
        }
    }
    return BuildRibDrawing(in);
}

Drawing MakeRingsDrawing(const BuildSettings& settings, std::string_view sep)
{
    RingsInput in;
    in.dish = LabelFor(settings, sep);
    in.rings = ComputeRings(settings);
    in.pieces = settings.pieces;
    in.seam = settings.seam;
    return BuildRingsDrawing(in);
}

Drawing MakePetalDrawing(const BuildSettings& settings, std::string_view sep)
{
    PetalInput in;
    in.dish = LabelFor(settings, sep);
    in.stations = ComputePetals(settings);
    in.petals = settings.petals;
    in.seam = settings.seam;
    return BuildPetalDrawing(in);
}

std::vector<Drawing> MakeDrawings(DrawingKind kind, const BuildSettings& settings, std::string_view sep)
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

std::vector<std::string> TemplateSummary(const BuildSettings& settings, std::string_view sep)
{
    std::vector<std::string> lines;
    for (TableKind kind : {TableKind::Properties, TableKind::Ribs, TableKind::Hoops, TableKind::Rings}) {
        if (!lines.empty()) lines.emplace_back();
        const std::string text = FormatText(MakeTable(kind, settings), settings, sep);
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

PagedDocument MakeDocument(DrawingKind kind, const BuildSettings& settings, std::string_view sep)
{
    std::vector<Drawing> drawings = MakeDrawings(kind, settings, sep);
    std::string name = std::string(KindName(kind)) + ": " + drawings.front().title;
    std::vector<std::string> summary;
    if (kind == DrawingKind::Template) summary = TemplateSummary(settings, sep);
    PagedDocument document = Paginate(std::move(name), std::move(summary), std::move(drawings),
                                      settings.effectivePaper(), settings.effectiveOverlap());
    document.sep = std::string(sep);
    return document;
}

Drawing MakeSheet(DrawingKind kind, const BuildSettings& settings, std::string_view sep)
{
    std::vector<Drawing> drawings = MakeDrawings(kind, settings, sep);
    if (drawings.size() == 1) return std::move(drawings.front());
    return CombineDrawings(KindName(kind), drawings);
}

std::string TooManyPagesText(const PagedDocument& document, const BuildSettings& settings)
{
    const Paper paper = settings.effectivePaper();
    // On the largest paper there is none larger to suggest.
    const bool largest = paper == kPapers.back();
    return "the " + document.name.substr(0, document.name.find(':')) + " would need "
           + std::to_string(document.pageCount) + " pages of " + std::string(PaperKey(paper))
           + " paper, more than " + std::to_string(kMaxPages) + ": "
           + (largest ? "too large to print at true size; save it as SVG or DXF" : "choose larger paper");
}

}  // namespace orvanta::sheets
