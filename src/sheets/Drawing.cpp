#include "sheets/Drawing.h"

#include <algorithm>
#include <cmath>

namespace orvanta::sheets {

namespace {

double Radians(double deg)
{
    return deg * kPi / 180.0;
}

std::size_t CodePoints(const std::string& text)
{
    return static_cast<std::size_t>(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

DrawingExtents ArcExtents(const DrawingArc& arc)
{
    DrawingExtents e;
    auto at = [&](double deg) {
        return DrawingPoint {arc.centre.x + arc.radius * std::cos(Radians(deg)),
                             arc.centre.y + arc.radius * std::sin(Radians(deg))};
    };
    const double end = arc.startDeg + arc.sweepDeg;
    e.include(at(arc.startDeg));
    e.include(at(end));
    // Axis crossings inside the sweep push the box out to the full radius.
    for (double q = std::ceil(arc.startDeg / 90.0) * 90.0; q < end; q += 90.0) e.include(at(q));
    return e;
}

DrawingExtents TextExtents(const DrawingText& text)
{
    const double w = kTextWidthPerHeight * text.height * static_cast<double>(CodePoints(text.text));
    const double ascent = text.height;
    const double descent = 0.3 * text.height;
    double left = 0;
    double base = 0;
    switch (text.anchor) {
    case TextAnchor::BottomLeft:
        break;
    case TextAnchor::BottomCentre:
        left = -w / 2;
        break;
    case TextAnchor::Centre:
        left = -w / 2;
        base = -ascent / 2;
        break;
    case TextAnchor::TopLeft:
        base = -ascent;
        break;
    }
    const double c = std::cos(Radians(text.angleDeg));
    const double s = std::sin(Radians(text.angleDeg));
    DrawingExtents e;
    for (double u : {left, left + w}) {
        for (double v : {base - descent, base + ascent}) {
            e.include({text.at.x + u * c - v * s, text.at.y + u * s + v * c});
        }
    }
    return e;
}

struct ExtentsVisitor {
    DrawingExtents operator()(const DrawingPolyline& p) const
    {
        DrawingExtents e;
        for (const auto& pt : p.points) e.include(pt);
        return e;
    }
    DrawingExtents operator()(const DrawingArc& a) const { return ArcExtents(a); }
    DrawingExtents operator()(const DrawingLine& l) const
    {
        DrawingExtents e;
        e.include(l.from);
        e.include(l.to);
        return e;
    }
    DrawingExtents operator()(const DrawingMark& m) const
    {
        DrawingExtents e;
        e.include({m.at.x - m.size / 2, m.at.y - m.size / 2});
        e.include({m.at.x + m.size / 2, m.at.y + m.size / 2});
        return e;
    }
    DrawingExtents operator()(const DrawingText& t) const { return TextExtents(t); }
};

struct TranslateVisitor {
    double dx;
    double dy;
    void move(DrawingPoint& p) const
    {
        p.x += dx;
        p.y += dy;
    }
    void operator()(DrawingPolyline& p) const
    {
        for (auto& pt : p.points) move(pt);
    }
    void operator()(DrawingArc& a) const { move(a.centre); }
    void operator()(DrawingLine& l) const
    {
        move(l.from);
        move(l.to);
    }
    void operator()(DrawingMark& m) const { move(m.at); }
    void operator()(DrawingText& t) const { move(t.at); }
};

}  // namespace

bool IsMetric(LengthUnit unit)
{
    return unit != LengthUnit::Inch && unit != LengthUnit::Foot;
}

void DrawingExtents::include(DrawingPoint p)
{
    if (empty) {
        minX = maxX = p.x;
        minY = maxY = p.y;
        empty = false;
        return;
    }
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
}

void DrawingExtents::merge(const DrawingExtents& other)
{
    if (other.empty) return;
    include({other.minX, other.minY});
    include({other.maxX, other.maxY});
}

DrawingExtents ExtentsOf(const DrawingShape& shape)
{
    return std::visit(ExtentsVisitor {}, shape);
}

void DrawingPiece::add(DrawingRole role, DrawingShape shape)
{
    elements.push_back({role, std::move(shape)});
}

DrawingExtents DrawingPiece::extents() const
{
    DrawingExtents e;
    for (const auto& element : elements) e.merge(ExtentsOf(element.shape));
    return e;
}

void DrawingPiece::translate(double dx, double dy)
{
    for (auto& element : elements) std::visit(TranslateVisitor {dx, dy}, element.shape);
}

DrawingExtents Drawing::extents() const
{
    DrawingExtents e;
    for (const auto& piece : pieces) e.merge(piece.extents());
    return e;
}

}  // namespace orvanta::sheets
