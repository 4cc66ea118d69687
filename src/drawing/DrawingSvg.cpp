/*
 * Turns a drawing into an SVG document held in memory. SvgBytes sizes the page from the drawing's
 * extents, then writes a group for each piece and, inside it, subgroups by role that carry the
 * colours, stroke widths and font. std::visit hands a shape to the matching SvgElementWriter
 * overload, which adds geometry alone and inherits its look from the open subgroup. Coordinates
 * stay in drawing units with y negated, and the viewBox ties them to the physical page size.
 * Everything goes through one shared stream writer, so started and ended elements must balance.
 */
#include <QXmlStreamWriter>

#include <cmath>
#include <variant>

#include "drawing/FormatBytes.h"
#include "tables/TableFormat.h"
#include "sheets/LineStyles.h"

// Written from the model rather than through QSvgGenerator: the generator cannot name a
// group, nests one per state change, flattens arcs into curves and rounds coordinates.

namespace orvanta::drawing {

using namespace tables;
using namespace sheets;

namespace {

constexpr double kSvgMarginMm = 5;

QString N(double value)
{
    return QString::fromStdString(ExactNumber(value));
}

// SVG's y runs down; the model's runs up.
QString Pt(DrawingPoint p)
{
    // The point (2, 3) is written with y as -3; the viewBox in SvgBytes is flipped the same way.
    return N(p.x) + QLatin1Char(',') + N(-p.y);
}

// SVG lengths have no metre or foot, so those are expressed through a smaller unit and a factor.
// The factor applies to the page's width and height, not to coordinates: a page 2 m wide gets the
// width 2000mm while its viewBox is still 2 wide.
struct SvgUnit {
    const char* symbol;
    double factor;  // SVG units per drawing unit
};

SvgUnit SvgUnitFor(LengthUnit unit)
{
    switch (unit) {
    case LengthUnit::Inch:
        return {"in", 1};
    case LengthUnit::Millimetre:
        return {"mm", 1};
    case LengthUnit::Centimetre:
        return {"cm", 1};
    case LengthUnit::Metre:
        return {"mm", 1000};
    case LengthUnit::Foot:
        return {"in", 12};
    }
    return {"mm", 1};
}

// The visitor for a shape's variant: a new kind of shape needs an overload here or std::visit will
// not compile. The operators can be const because the writer is held by reference.
struct SvgElementWriter {
    QXmlStreamWriter& xml;

    void operator()(const DrawingPolyline& line) const
    {
        // A polygon closes itself, so the first point is not repeated at the end.
        xml.writeStartElement(line.closed ? QStringLiteral("polygon") : QStringLiteral("polyline"));
        QString points;
        for (const auto& p : line.points) {
            if (!points.isEmpty()) points += QLatin1Char(' ');
            points += Pt(p);
        }
        xml.writeAttribute(QStringLiteral("points"), points);
        xml.writeEndElement();
    }
    void operator()(const DrawingArc& arc) const
    {
        auto at = [&](double deg) {
            const double a = Radians(deg);
            return DrawingPoint {arc.centre.x + arc.radius * std::cos(a),
                                 arc.centre.y + arc.radius * std::sin(a)};
        };
        // Counter-clockwise with y up is the negative sweep direction once y runs down.
        const QString large = arc.sweepDeg > 180 ? QStringLiteral("1") : QStringLiteral("0");
        xml.writeStartElement(QStringLiteral("path"));
        // Two arcs of this radius and direction join the same end points, and the large flag picks
        // the one over 180°. With radius 1 about the origin, start 0° and sweep 270°, the path
        // leaves (1, 0), sets the flag to 1 and ends at the model's (0, -1), written with y as 1.
        xml.writeAttribute(QStringLiteral("d"),
                           QStringLiteral("M ") + Pt(at(arc.startDeg)) + QStringLiteral(" A ") + N(arc.radius)
                               + QLatin1Char(' ') + N(arc.radius) + QStringLiteral(" 0 ") + large
                               + QStringLiteral(" 0 ") + Pt(at(arc.startDeg + arc.sweepDeg)));
        xml.writeEndElement();
    }
    void operator()(const DrawingLine& line) const
    {
        xml.writeStartElement(QStringLiteral("line"));
        xml.writeAttribute(QStringLiteral("x1"), N(line.from.x));
        xml.writeAttribute(QStringLiteral("y1"), N(-line.from.y));
        xml.writeAttribute(QStringLiteral("x2"), N(line.to.x));
        xml.writeAttribute(QStringLiteral("y2"), N(-line.to.y));
        xml.writeEndElement();
    }
    void operator()(const DrawingMark& mark) const
    {
        // The size spans a whole arm: at size 10 the arms reach 5 from the centre and a ring has
        // radius 3.
        const double h = mark.size / 2;
        const DrawingPoint c = mark.at;
        xml.writeStartElement(QStringLiteral("path"));
        xml.writeAttribute(QStringLiteral("d"), QStringLiteral("M ") + Pt({c.x - h, c.y})
                                                    + QStringLiteral(" L ") + Pt({c.x + h, c.y})
                                                    + QStringLiteral(" M ") + Pt({c.x, c.y - h})
                                                    + QStringLiteral(" L ") + Pt({c.x, c.y + h}));
        xml.writeEndElement();
        if (mark.shape == MarkShape::Ring) {
            xml.writeStartElement(QStringLiteral("circle"));
            xml.writeAttribute(QStringLiteral("cx"), N(c.x));
            xml.writeAttribute(QStringLiteral("cy"), N(-c.y));
            xml.writeAttribute(QStringLiteral("r"), N(h * 0.6));
            xml.writeEndElement();
        }
    }
    void operator()(const DrawingText& text) const
    {
        xml.writeStartElement(QStringLiteral("text"));
        xml.writeAttribute(QStringLiteral("x"), N(text.at.x));
        xml.writeAttribute(QStringLiteral("y"), N(-text.at.y));
        // The model gives the height of capitals, SVG wants the em size: with capitals 0.7 em
        // high, a height of 7 needs a font size of 10.
        xml.writeAttribute(QStringLiteral("font-size"),
                           N(text.height / StyleOf(LineKind::Text).capHeightPerEm));
        // SVG places text by the start of its baseline, so BottomLeft needs no attribute. Centring
        // is left to the viewer, which knows the width in the font it really uses.
        const bool centred = text.anchor == TextAnchor::BottomCentre || text.anchor == TextAnchor::Centre;
        if (centred) xml.writeAttribute(QStringLiteral("text-anchor"), QStringLiteral("middle"));
        // A positive dy moves the baseline down: by half the capitals' height to centre them on
        // the point, by all of it to hang them below.
        if (text.anchor == TextAnchor::Centre) xml.writeAttribute(QStringLiteral("dy"), N(text.height / 2));
        if (text.anchor == TextAnchor::TopLeft) xml.writeAttribute(QStringLiteral("dy"), N(text.height));
        if (text.angleDeg != 0) {
            // SVG's positive angles turn clockwise on the page, hence the minus sign. Turning
            // about the anchor keeps it in place, and the dy shift turns with the words.
            xml.writeAttribute(QStringLiteral("transform"),
                               QStringLiteral("rotate(") + N(-text.angleDeg) + QLatin1Char(' ') + N(text.at.x)
                                   + QLatin1Char(' ') + N(-text.at.y) + QLatin1Char(')'));
        }
        xml.writeCharacters(QString::fromStdString(text.text));
        xml.writeEndElement();
    }
};

}  // namespace

QByteArray SvgBytes(const Drawing& drawing)
{
    const SvgUnit unit = SvgUnitFor(drawing.unit);
    const double margin = kSvgMarginMm / MillimetresPerUnit(drawing.unit);
    DrawingExtents e = drawing.extents();
    // A drawing without extents gets the origin as its one point, which leaves a page of margins
    // alone.
    if (e.empty) e.include({0, 0});
    const double x = e.minX - margin;
    // The top edge comes from the largest y, since the axis is flipped: a maxY of 30 with a margin
    // of 5 starts the viewBox at -35.
    const double y = -e.maxY - margin;
    const double w = e.width() + 2 * margin;
    const double h = e.height() + 2 * margin;
    // Drawing units per millimetre. In a metre drawing a 0.25 mm line gets a stroke width of
    // 0.00025, which the page scale brings back to 0.25 mm.
    const double perMm = 1 / MillimetresPerUnit(drawing.unit);

    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(1);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("svg"));
    xml.writeDefaultNamespace(QStringLiteral("http://www.w3.org/2000/svg"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.1"));
    xml.writeAttribute(QStringLiteral("width"), N(w * unit.factor) + QLatin1String(unit.symbol));
    xml.writeAttribute(QStringLiteral("height"), N(h * unit.factor) + QLatin1String(unit.symbol));
    xml.writeAttribute(QStringLiteral("viewBox"),
                       N(x) + QLatin1Char(' ') + N(y) + QLatin1Char(' ') + N(w) + QLatin1Char(' ') + N(h));
    xml.writeTextElement(QStringLiteral("title"),
                         QString::fromStdString(drawing.name + " — " + drawing.title));
    const SvgElementWriter writer {xml};
    for (const auto& piece : drawing.pieces) {
        xml.writeStartElement(QStringLiteral("g"));
        xml.writeAttribute(QStringLiteral("id"), QString::fromStdString(piece.id));
        // One subgroup per role keeps each stroke style in one place.
        for (DrawingRole role : {DrawingRole::Cut, DrawingRole::Mark, DrawingRole::Label}) {
            // The subgroup is opened at the first element of its role, so a role the piece does
            // not use leaves no empty group. Elements of a role missing from the list above are
            // not written, so a new role must be added there.
            bool open = false;
            for (const auto& element : piece.elements) {
                if (element.role != role) continue;
                if (!open) {
                    const LineStyle& style = StyleOf(role);
                    const QString colour = QString::fromStdString(style.colour.hex());
                    xml.writeStartElement(QStringLiteral("g"));
                    xml.writeAttribute(QStringLiteral("class"), QLatin1String(style.svgClass));
                    // Presentation attributes rather than a style sheet: cutter software reads these.
                    if (role == DrawingRole::Label) {
                        // Letters are filled shapes; a stroke would thicken them.
                        xml.writeAttribute(QStringLiteral("fill"), colour);
                        xml.writeAttribute(QStringLiteral("stroke"), QStringLiteral("none"));
                        xml.writeAttribute(QStringLiteral("font-family"),
                                           QLatin1String(style.font) + QStringLiteral(", sans-serif"));
                    } else {
                        xml.writeAttribute(QStringLiteral("fill"), QStringLiteral("none"));
                        xml.writeAttribute(QStringLiteral("stroke"), colour);
                        xml.writeAttribute(QStringLiteral("stroke-width"), N(style.widthMm * perMm));
                    }
                    open = true;
                }
                std::visit(writer, element.shape);
            }
            if (open) xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

}  // namespace orvanta::drawing
