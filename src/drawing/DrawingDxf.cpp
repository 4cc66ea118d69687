#include <dxflib/dl_dxf.h>
#include <dxflib/dl_writer_ascii.h>

#include <cmath>
#include <cstdlib>
#include <iterator>
#include <map>
#include <sstream>
#include <variant>
#include <vector>

#include "drawing/FormatBytes.h"
#include "tables/TableFormat.h"
#include "sheets/LineStyles.h"

namespace orvanta::drawing {

using namespace tables;
using namespace sheets;

namespace {

// dxflib writes through DL_WriterA, which opens a file of its own; this one collects the
// group codes in memory instead, so the bytes reach disk only through the safe writer.
// Reals are written in their shortest exact form, so vertices read back to the last bit.
class MemoryDxfWriter : public DL_WriterA {
public:
    explicit MemoryDxfWriter(DL_Codes::version version)
        : DL_WriterA("", version)
    {
    }

    void dxfReal(int gc, double value) const override { group(gc) << ExactNumber(value) << "\n"; }
    void dxfInt(int gc, int value) const override { group(gc) << value << "\n"; }
    void dxfHex(int gc, int value) const override
    {
        group(gc) << std::uppercase << std::hex << value << std::dec << "\n";
    }
    void dxfString(int gc, const char* value) const override { group(gc) << value << "\n"; }
    void dxfString(int gc, const std::string& value) const override { group(gc) << value << "\n"; }

    std::string bytes() const { return out_.str(); }

private:
    std::ostream& group(int gc) const
    {
        if (gc < 10) {
            out_ << "  ";
        } else if (gc < 100) {
            out_ << " ";
        }
        return out_ << gc << "\n";
    }

    mutable std::ostringstream out_;
};

constexpr int kWhite = 7;  // black on a white sheet

// $INSUNITS codes.
int InsUnits(LengthUnit unit)
{
    switch (unit) {
    case LengthUnit::Inch:
        return 1;
    case LengthUnit::Foot:
        return 2;
    case LengthUnit::Millimetre:
        return 4;
    case LengthUnit::Centimetre:
        return 5;
    case LengthUnit::Metre:
        return 6;
    }
    return 0;
}

// R2000 text is in the drawing's code page; anything beyond ASCII goes as \U+XXXX, but for
// the degree sign, which CAD programs know as the control code %%d.
std::string DxfText(const std::string& utf8)
{
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        const int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
        char32_t code = c & (0x3F >> extra);
        for (int k = 1; k <= extra && i + k < utf8.size(); ++k) {
            code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        i += static_cast<std::size_t>(extra) + 1;
        if (code == 0xB0) {
            out += "%%d";
            continue;
        }
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "\\U+%04X", static_cast<unsigned>(code));
        out += buffer;
    }
    return out;
}

struct DxfElementWriter {
    DL_Dxf& dxf;
    MemoryDxfWriter& dw;
    DL_Attributes attributes;
    bool r12;  // LINE, ARC and POLYLINE only

    void operator()(const DrawingPolyline& line) const
    {
        dxf.writePolyline(
            dw, DL_PolylineData(static_cast<int>(line.points.size()), 0, 0, line.closed ? 1 : 0), attributes);
        for (const auto& p : line.points) dxf.writeVertex(dw, DL_VertexData(p.x, p.y, 0, 0));
        dxf.writePolylineEnd(dw);
    }
    void operator()(const DrawingArc& arc) const
    {
        dxf.writeArc(
            dw,
            DL_ArcData(arc.centre.x, arc.centre.y, 0, arc.radius, arc.startDeg, arc.startDeg + arc.sweepDeg),
            attributes);
    }
    void operator()(const DrawingLine& line) const
    {
        dxf.writeLine(dw, DL_LineData(line.from.x, line.from.y, 0, line.to.x, line.to.y, 0), attributes);
    }
    void operator()(const DrawingMark& mark) const
    {
        const double h = mark.size / 2;
        const DrawingPoint c = mark.at;
        dxf.writeLine(dw, DL_LineData(c.x - h, c.y, 0, c.x + h, c.y, 0), attributes);
        dxf.writeLine(dw, DL_LineData(c.x, c.y - h, 0, c.x, c.y + h, 0), attributes);
        if (mark.shape != MarkShape::Ring) return;
        if (r12)
            dxf.writeArc(dw, DL_ArcData(c.x, c.y, 0, h * 0.6, 0, 360), attributes);
        else
            dxf.writeCircle(dw, DL_CircleData(c.x, c.y, 0, h * 0.6), attributes);
    }
    void operator()(const DrawingText& text) const
    {
        // A cutter would cut the letters' outlines, so R12's drawing goes without them.
        if (r12) return;
        // Horizontal 0 left / 1 centre; vertical 0 baseline / 2 middle / 3 top.
        int h = 0;
        int v = 0;
        switch (text.anchor) {
        case TextAnchor::BottomLeft:
            break;
        case TextAnchor::BottomCentre:
            h = 1;
            break;
        case TextAnchor::Centre:
            h = 1;
            v = 2;
            break;
        case TextAnchor::TopLeft:
            v = 3;
            break;
        }
        const double x = text.at.x;
        const double y = text.at.y;
        dxf.writeText(dw,
                      DL_TextData(x, y, 0, x, y, 0, text.height, 1, 0, h, v, DxfText(text.text), "Standard",
                                  Radians(text.angleDeg)),
                      attributes);
    }
};

// dxflib puts the font file only in the style's extended data, where it belongs to the
// family name, and leaves the font file (group 3) empty: readers then show no font.
std::string WithFont(std::string dxf)
{
    const LineStyle& text = StyleOf(LineKind::Text);
    const std::size_t style = dxf.find("AcDbTextStyleTableRecord\n");
    if (style == std::string::npos) return dxf;
    const std::string emptyFile = "\n  3\n\n";
    const std::size_t file = dxf.find(emptyFile, style);
    if (file == std::string::npos) return dxf;
    dxf.replace(file, emptyFile.size(), "\n  3\n" + std::string(text.fontFile) + "\n");
    const std::string family = "\n1000\n" + std::string(text.fontFile) + "\n";
    const std::size_t data = dxf.find(family, file);
    if (data != std::string::npos)
        dxf.replace(data, family.size(), "\n1000\n" + std::string(text.font) + "\n");
    return dxf;
}

// dxflib writes the OBJECTS section without owners, which readers then repair. Each object
// gets the dictionary that lists it as owner (the root dictionary none), as reactor and 330.
std::string WithOwners(const std::string& dxf)
{
    const std::string head = "  0\nSECTION\n  2\nOBJECTS\n";
    const std::size_t begin = dxf.find(head);
    if (begin == std::string::npos) return dxf;
    const std::size_t from = begin + head.size();
    const std::size_t end = dxf.find("  0\nENDSEC\n", from);
    if (end == std::string::npos) return dxf;

    struct Group {
        std::string code;  // as written, padded
        std::string value;
    };
    std::vector<Group> groups;
    std::istringstream in(dxf.substr(from, end - from));
    std::string code;
    std::string value;
    while (std::getline(in, code) && std::getline(in, value)) groups.push_back({code, value});
    auto number = [](const std::string& c) { return std::atoi(c.c_str()); };

    std::map<std::string, std::string> owners;
    std::string current;
    std::string type;
    std::string root;
    for (const Group& g : groups) {
        const int c = number(g.code);
        if (c == 0) {
            type = g.value;
            current.clear();
        } else if (c == 5 && current.empty()) {
            current = g.value;
            if (root.empty()) root = current;
        } else if ((c == 350 || c == 360) && (type == "DICTIONARY" || type == "ACDBDICTIONARYWDFLT")) {
            owners.emplace(g.value, current);
        }
    }
    std::ostringstream out;
    bool pending = false;  // an object's handle written, its owner not yet
    std::string handle;
    for (const Group& g : groups) {
        const int c = number(g.code);
        if (pending && (c == 330 || c == 102)) pending = false;  // it names its own
        if (pending) {
            const auto found = owners.find(handle);
            const std::string owner = handle == root || found == owners.end() ? "0" : found->second;
            if (owner != "0") out << "102\n{ACAD_REACTORS\n330\n" << owner << "\n102\n}\n";
            out << "330\n" << owner << "\n";
            pending = false;
        }
        out << g.code << "\n" << g.value << "\n";
        if (c == 0) handle.clear();
        if (c == 5 && handle.empty()) {
            handle = g.value;
            pending = true;
        }
    }
    return dxf.substr(0, from) + out.str() + dxf.substr(end);
}

}  // namespace

std::string DxfBytes(const Drawing& drawing, DxfVersion version)
{
    const bool r12 = version == DxfVersion::R12;
    const DL_Codes::version code = r12 ? DL_Codes::AC1009 : DL_Codes::AC1015;
    DL_Dxf dxf;
    // dxflib writes each table and entity as the version DL_Dxf was opened with, which only
    // out() sets; it opens no file of an empty name.
    delete dxf.out("", code);
    MemoryDxfWriter dw(code);
    const DrawingExtents e = drawing.extents();

    dxf.writeHeader(dw);
    // The unit variables came with R2000: R12's numbers are in the drawing's unit, unnamed.
    if (!r12) {
        dw.dxfString(9, "$INSUNITS");
        dw.dxfInt(70, InsUnits(drawing.unit));
        dw.dxfString(9, "$MEASUREMENT");
        dw.dxfInt(70, IsMetric(drawing.unit) ? 1 : 0);
    }
    dw.dxfString(9, "$EXTMIN");
    dw.dxfReal(10, e.minX);
    dw.dxfReal(20, e.minY);
    dw.dxfReal(30, 0);
    dw.dxfString(9, "$EXTMAX");
    dw.dxfReal(10, e.maxX);
    dw.dxfReal(20, e.maxY);
    dw.dxfReal(30, 0);
    dw.sectionEnd();

    dw.sectionTables();
    dxf.writeVPort(dw);
    // R12 knows BYBLOCK and BYLAYER without entries of their own.
    dw.tableLinetypes(r12 ? 1 : 3);
    if (!r12) {
        dxf.writeLinetype(dw, DL_LinetypeData("BYBLOCK", "", 0, 0, 0.0));
        dxf.writeLinetype(dw, DL_LinetypeData("BYLAYER", "", 0, 0, 0.0));
    }
    dxf.writeLinetype(dw, DL_LinetypeData("CONTINUOUS", "Solid line", 0, 0, 0.0));
    dw.tableEnd();
    // A layer for each role a drawing's lines can have.
    constexpr DrawingRole kRoles[] = {DrawingRole::Cut, DrawingRole::Mark, DrawingRole::Label};
    dw.tableLayers(1 + static_cast<int>(std::size(kRoles)));
    dxf.writeLayer(dw, DL_LayerData("0", 0), DL_Attributes("", kWhite, 100, "CONTINUOUS", 1.0));
    for (DrawingRole role : kRoles) {
        const LineStyle& style = StyleOf(role);
        dxf.writeLayer(dw, DL_LayerData(style.layer, 0),
                       DL_Attributes("", style.dxfColour, style.dxfLineweight, "CONTINUOUS", 1.0));
    }
    dw.tableEnd();
    // dxflib keeps the handle the dimension style refers to; the font is named afterwards.
    dw.tableStyle(1);
    dxf.writeStyle(dw,
                   DL_StyleData("Standard", 0, 0.0, 1.0, 0.0, 0, 2.5, StyleOf(LineKind::Text).fontFile, ""));
    dw.tableEnd();
    dxf.writeView(dw);
    dxf.writeUcs(dw);
    dw.tableAppid(1);
    dxf.writeAppid(dw, "ACAD");
    dw.tableEnd();
    dxf.writeDimStyle(dw, 1, 1, 1, 1, 1);
    if (!r12) {
        dxf.writeBlockRecord(dw);
        dw.tableEnd();
    }
    dw.sectionEnd();

    // R12 has neither the layout blocks nor the OBJECTS section.
    if (!r12) {
        dw.sectionBlocks();
        dxf.writeBlock(dw, DL_BlockData("*Model_Space", 0, 0.0, 0.0, 0.0));
        dxf.writeEndBlock(dw, "*Model_Space");
        dxf.writeBlock(dw, DL_BlockData("*Paper_Space", 0, 0.0, 0.0, 0.0));
        dxf.writeEndBlock(dw, "*Paper_Space");
        dxf.writeBlock(dw, DL_BlockData("*Paper_Space0", 0, 0.0, 0.0, 0.0));
        dxf.writeEndBlock(dw, "*Paper_Space0");
        dw.sectionEnd();
    }

    dw.sectionEntities();
    for (const auto& piece : drawing.pieces) {
        for (const auto& element : piece.elements) {
            // Colour and line type come from the layer.
            const DxfElementWriter writer {
                dxf, dw, DL_Attributes(StyleOf(element.role).layer, 256, -1, "BYLAYER", 1.0), r12};
            std::visit(writer, element.shape);
        }
    }
    dw.sectionEnd();

    if (r12) {
        dw.dxfEOF();
        return dw.bytes();
    }
    dxf.writeObjects(dw);
    dxf.writeObjectsEnd(dw);
    dw.dxfEOF();
    return WithOwners(WithFont(dw.bytes()));
}

}  // namespace orvanta::drawing
