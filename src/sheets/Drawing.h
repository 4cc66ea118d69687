#pragma once

#include <string>
#include <variant>
#include <vector>

#include "tables/Units.h"

// A drawing is plain geometry in the user's length unit, y pointing up, grouped per piece.
// Every medium (PDF tiles, SVG, DXF, printer, previews) reads this one model.

namespace orvanta::sheets {

// The sheets are laid out from the tables' settings and units.
using namespace tables;

// Metric units get metric furniture (the 50 mm calibration square); inches and feet 2 in.
bool IsMetric(LengthUnit unit);

// What a line is for: cut along it, use it as a guide, or read it.
enum class DrawingRole { Cut, Mark, Label };

struct DrawingPoint {
    double x = 0;
    double y = 0;
};

struct DrawingPolyline {
    std::vector<DrawingPoint> points;
    bool closed = false;
};

// A true circular arc, counter-clockwise from startDeg by sweepDeg (> 0).
struct DrawingArc {
    DrawingPoint centre;
    double radius = 0;
    double startDeg = 0;
    double sweepDeg = 0;
};

struct DrawingLine {
    DrawingPoint from;
    DrawingPoint to;
};

// A point to find again on the board: a cross for joints and apexes, a ring for the focus.
enum class MarkShape { Cross, Ring };

struct DrawingMark {
    DrawingPoint at;
    double size = 0;  // overall width in drawing units
    MarkShape shape = MarkShape::Cross;
};

enum class TextAnchor { BottomLeft, BottomCentre, Centre, TopLeft };

struct DrawingText {
    DrawingPoint at;
    std::string text;  // UTF-8, one line
    double height = 0;  // cap height in drawing units
    TextAnchor anchor = TextAnchor::BottomLeft;
    double angleDeg = 0;  // counter-clockwise
};

using DrawingShape = std::variant<DrawingPolyline, DrawingArc, DrawingLine, DrawingMark, DrawingText>;

struct DrawingElement {
    DrawingRole role = DrawingRole::Cut;
    DrawingShape shape;
};

struct DrawingExtents {
    double minX = 0;
    double minY = 0;
    double maxX = 0;
    double maxY = 0;
    bool empty = true;

    double width() const { return empty ? 0 : maxX - minX; }
    double height() const { return empty ? 0 : maxY - minY; }
    void include(DrawingPoint p);
    void merge(const DrawingExtents& other);
};

// The width of a line of text at the given cap height, from the advances of the font it is
// printed in (kerning left out, which only narrows it).
double TextAdvance(const std::string& utf8, double capHeight);

DrawingExtents ExtentsOf(const DrawingShape& shape);

// Words turned with their piece past a quarter turn read upside down: turned back a half turn
// about their box's centre, they take the same place.
void ReadUpright(DrawingText& text);

// Whether any part of the shape lies inside the box (edges included). Exact for lines and
// arcs; text and marks by their boxes.
bool ShapeTouches(const DrawingShape& shape, const DrawingExtents& box);

struct DrawingPiece {
    std::string id;  // unique in the drawing, usable as an XML id
    std::vector<DrawingElement> elements;
    // Closed outlines of the material, for laying pieces out: their insides are taken, a
    // hole (a ring's centre) stays free for other pieces. Empty: the elements alone count.
    std::vector<std::vector<DrawingPoint>> outlines;

    void add(DrawingRole role, DrawingShape shape);
    DrawingExtents extents() const;
    void translate(double dx, double dy);
    // Counter-clockwise about the origin; text turns with the piece.
    void rotate(double deg);
};

struct Drawing {
    std::string name;  // "rib", "rings", "petal": names the file's groups and the pages
    std::string title;  // one line naming the dish, shown on every page
    LengthUnit unit = LengthUnit::Inch;
    std::vector<DrawingPiece> pieces;

    DrawingExtents extents() const;
};

// Every word of the drawing read upright, as paper shows it.
void ReadUpright(Drawing& drawing);

}  // namespace orvanta::sheets
