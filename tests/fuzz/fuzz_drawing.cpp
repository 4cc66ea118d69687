// The drawing model of a fuzzed build, written as SVG, DXF and (when it has few pages) PDF,
// and read back: the SVG is well-formed XML with a group for every piece, the DXF parses
// with every entity on a known layer and finite coordinates, the PDF is whole with one page
// object per page of the document.
#include <QByteArray>
#include <QGuiApplication>
#include <QXmlStreamReader>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>

#include "drawing/FormatBytes.h"
#include "sheets/DrawingSet.h"
#include "tables/BuildSettings.h"

namespace {

using namespace orvanta;

constexpr std::int64_t kMostPdfPages = 4;  // PDF painting is slow; the tiling is the same

void check(bool ok)
{
    if (!ok) std::abort();
}

// atEnd also becomes true on a parse error, so the loop stops at malformed XML and hasError must
// be asked afterwards. The set holds an id once, so a count of 1 means that the piece's group is
// there, not that it is unique.
void checkSvg(const QByteArray& svg, const sheets::Drawing& drawing)
{
    QXmlStreamReader reader(svg);
    std::set<std::string> groups;
    bool root = true;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement) continue;
        if (root) check(reader.name() == QLatin1String("svg"));
        root = false;
        if (reader.name() == QLatin1String("g"))
            groups.insert(reader.attributes().value(QLatin1String("id")).toString().toStdString());
    }
    check(!reader.hasError());
    for (const sheets::DrawingPiece& piece : drawing.pieces) check(groups.count(piece.id) == 1);
}

// dxflib calls one of these methods for each entity it reads. Kinds that are not overridden fall
// to the adapter's empty bodies and are neither counted nor checked.
class DxfCheck : public DL_CreationAdapter {
public:
    // Counts callbacks, not drawing elements: a polyline with four vertices adds five.
    int entities = 0;
    void addLine(const DL_LineData& d) override { point({d.x1, d.y1, d.x2, d.y2}); }
    void addArc(const DL_ArcData& d) override { point({d.cx, d.cy, d.radius, d.angle1, d.angle2}); }
    void addCircle(const DL_CircleData& d) override { point({d.cx, d.cy, d.radius}); }
    void addVertex(const DL_VertexData& d) override { point({d.x, d.y, d.bulge}); }
    // The header of a polyline brings no coordinates to test, but the empty list still counts it
    // and checks its layer.
    void addPolyline(const DL_PolylineData&) override { point({}); }
    void addText(const DL_TextData& d) override { point({d.ipx, d.ipy, d.height}); }
    void addMText(const DL_MTextData& d) override { point({d.ipx, d.ipy, d.height}); }

private:
    void point(std::initializer_list<double> values)
    {
        ++entities;
        for (double v : values) check(std::isfinite(v));
        // dxflib sets the attributes before it calls the add method, so this is the layer of the
        // entity being read.
        const std::string layer = getAttributes().getLayer();
        check(layer == "CUT" || layer == "MARK" || layer == "TEXT");
    }
};

void checkDxf(const std::string& dxf, const sheets::Drawing& drawing)
{
    std::istringstream in(dxf);
    DxfCheck reader;
    DL_Dxf parser;
    check(parser.in(in, &reader));
    std::size_t elements = 0;
    for (const sheets::DrawingPiece& piece : drawing.pieces) elements += piece.elements.size();
    // Vertices are counted one by one, so the two totals need not match. Only empty against not
    // empty can be compared.
    check((reader.entities > 0) == (elements > 0));
}

void checkPdf(const QByteArray& pdf, std::int64_t pages)
{
    check(pdf.startsWith("%PDF-") && pdf.contains("%%EOF"));
    std::int64_t found = 0;
    // The text is 11 characters long. It also begins "/Type /Pages", the page tree node, which the
    // following "s" rules out; the size test comes first so that a match at the very end reads
    // nothing beyond the data.
    for (qsizetype at = 0; (at = pdf.indexOf("/Type /Page", at)) >= 0; at += 11)
        if (at + 11 >= pdf.size() || pdf[at + 11] != 's') ++found;
    check(found == pages);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Text on a page needs the font database, which needs a GUI application.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt reads the platform variable when the application is built, so it is set first. The static
    // pointer keeps the application alive for the later runs.
    static std::unique_ptr<QGuiApplication> app = std::make_unique<QGuiApplication>(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 20) return 0;
    const auto u16 = [&](std::size_t i) { return data[i] << 8 | data[i + 1]; };
    using namespace orvanta::tables;
    BuildSettings s;
    // Decimal dimensions too, from a few hundredths up to thousands.
    s.diameter = (1 + u16(0)) / 16.0;
    // The depth is 1/300 to 256/300 of the diameter, so a dish 30 across is 0.1 to 25.6 deep.
    s.depth = s.diameter * (1 + data[2]) / 300.0;
    // Even counts from 2 to 120. These and the ribs, pieces, petals and stations stay small to
    // limit the size of the drawings.
    s.segments = 2 * (1 + data[3] % 60);
    s.unit = kLengthUnits[data[4] % kLengthUnits.size()];
    s.ribs = 3 + data[5] % 40;
    s.pieces = 1 + data[6] % 16;
    s.petals = 3 + data[7] % 40;
    s.stations = 2 + data[8] % 40;
    s.hole = s.radius() * (data[9] / 256.0);
    // Less than a quarter of the radius, at most 255/1024 of it; the seam stays below an eighth.
    s.thickness = s.radius() * (data[10] / 1024.0);
    s.seam = s.radius() * (data[11] / 2048.0);
    // The low bit decides whether the paper is set at all and the other bits pick it, so the
    // default is tried too. The overlap works the same way, up to 127/512 of the radius.
    if (data[12] & 1) s.paper = kPapers[(data[12] >> 1) % kPapers.size()];
    if (data[13] & 1) s.overlap = s.radius() * (data[13] >> 1) / 512.0;
    const std::string_view sep = (data[14] & 1) ? "," : ".";
    // The cast relies on the drawing kinds being numbered 0 to 3.
    const sheets::DrawingKind kind = static_cast<sheets::DrawingKind>(data[15] % 4);
    // Unlike the table fuzzer, this one may build settings that are refused. Those are skipped,
    // not treated as a failure.
    const auto checked = CheckedSettings::Check(s);
    if (!std::holds_alternative<CheckedSettings>(checked)) return 0;

    const sheets::Drawing sheet = sheets::MakeSheet(kind, std::get<CheckedSettings>(checked), sep);
    checkSvg(drawing::SvgBytes(sheet), sheet);
    checkDxf(drawing::DxfBytes(sheet), sheet);

    // Takes the plain settings, not the checked ones, and reports trouble through valid and
    // tooManyPages. Both are tested before anything is painted.
    const sheets::PagedDocument document = sheets::MakeDocument(kind, s, sep);
    check(document.pageCount >= 0);
    if (!document.valid || document.tooManyPages() || document.pageCount > kMostPdfPages) return 0;
    const drawing::PaintedBytes pdf = drawing::PdfBytes(document);
    check(pdf.done());
    checkPdf(pdf.bytes, document.pageCount);
    return 0;
}
