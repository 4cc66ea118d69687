#include "sheets/Drawing.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "sheets/FontAdvances.h"

namespace orvanta::sheets {

namespace {

// The code points of UTF-8 text; a malformed byte counts as one character.
std::vector<char32_t> CodePoints(const std::string& text)
{
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        char32_t code = extra == 0 ? c : c & (0x3F >> extra);
        std::size_t k = 1;
        for (; k <= static_cast<std::size_t>(extra) && i + k < text.size(); ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) break;
            code = (code << 6) | (next & 0x3F);
        }
        out.push_back(code);
        i += k;
    }
    return out;
}

int AdvanceOf(char32_t code)
{
    const FontAdvance* end = kFontAdvances + kFontAdvanceCount;
    const FontAdvance* found = std::lower_bound(kFontAdvances, end, code,
                                                [](const FontAdvance& a, char32_t c) { return a.code < c; });
    return found != end && found->code == code ? found->advance : kFontFallbackAdvance;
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
    const double w = TextAdvance(text.text, text.height);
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

struct RotateVisitor {
    double c;
    double s;
    double deg;
    void move(DrawingPoint& p) const { p = {c * p.x - s * p.y, s * p.x + c * p.y}; }
    void operator()(DrawingPolyline& p) const
    {
        for (auto& pt : p.points) move(pt);
    }
    void operator()(DrawingArc& a) const
    {
        move(a.centre);
        a.startDeg += deg;
    }
    void operator()(DrawingLine& l) const
    {
        move(l.from);
        move(l.to);
    }
    void operator()(DrawingMark& m) const { move(m.at); }
    void operator()(DrawingText& t) const
    {
        move(t.at);
        t.angleDeg += deg;
    }
};

// Liang-Barsky: whether the segment a-b meets the box.
bool SegmentTouches(DrawingPoint a, DrawingPoint b, const DrawingExtents& box)
{
    double t0 = 0;
    double t1 = 1;
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double p[] = {-dx, dx, -dy, dy};
    const double q[] = {a.x - box.minX, box.maxX - a.x, a.y - box.minY, box.maxY - a.y};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const double r = q[i] / p[i];
        if (p[i] < 0) {
            t0 = std::max(t0, r);
        } else {
            t1 = std::min(t1, r);
        }
        if (t0 > t1) return false;
    }
    return true;
}

bool Inside(DrawingPoint p, const DrawingExtents& box)
{
    return p.x >= box.minX && p.x <= box.maxX && p.y >= box.minY && p.y <= box.maxY;
}

bool BoxesMeet(const DrawingExtents& a, const DrawingExtents& b)
{
    return !a.empty && !b.empty && a.minX <= b.maxX && b.minX <= a.maxX && a.minY <= b.maxY
           && b.minY <= a.maxY;
}

// The arc meets the box if an end lies inside, or it crosses one of the box's sides.
bool ArcTouches(const DrawingArc& arc, const DrawingExtents& box)
{
    if (!BoxesMeet(ArcExtents(arc), box)) return false;
    const auto onArc = [&](double x, double y) {
        double deg = Degrees(std::atan2(y - arc.centre.y, x - arc.centre.x)) - arc.startDeg;
        deg = std::fmod(deg, 360.0);
        if (deg < 0) deg += 360;
        return deg <= arc.sweepDeg;
    };
    const double a = Radians(arc.startDeg);
    const double b = Radians(arc.startDeg + arc.sweepDeg);
    const DrawingPoint ends[] = {
        {arc.centre.x + arc.radius * std::cos(a), arc.centre.y + arc.radius * std::sin(a)},
        {arc.centre.x + arc.radius * std::cos(b), arc.centre.y + arc.radius * std::sin(b)}};
    if (Inside(ends[0], box) || Inside(ends[1], box)) return true;
    const double r2 = arc.radius * arc.radius;
    // Vertical sides x = const, then horizontal ones.
    for (double x : {box.minX, box.maxX}) {
        const double d = x - arc.centre.x;
        if (d * d > r2) continue;
        const double h = std::sqrt(r2 - d * d);
        for (double y : {arc.centre.y - h, arc.centre.y + h}) {
            if (y >= box.minY && y <= box.maxY && onArc(x, y)) return true;
        }
    }
    for (double y : {box.minY, box.maxY}) {
        const double d = y - arc.centre.y;
        if (d * d > r2) continue;
        const double h = std::sqrt(r2 - d * d);
        for (double x : {arc.centre.x - h, arc.centre.x + h}) {
            if (x >= box.minX && x <= box.maxX && onArc(x, y)) return true;
        }
    }
    return false;
}

struct TouchVisitor {
    const DrawingExtents& box;
    bool operator()(const DrawingPolyline& p) const
    {
        const std::size_t n = p.points.size();
        if (n == 1) return Inside(p.points[0], box);
        const std::size_t segments = p.closed ? n : n - 1;
        for (std::size_t i = 0; n > 1 && i < segments; ++i) {
            if (SegmentTouches(p.points[i], p.points[(i + 1) % n], box)) return true;
        }
        return false;
    }
    bool operator()(const DrawingArc& a) const { return ArcTouches(a, box); }
    bool operator()(const DrawingLine& l) const { return SegmentTouches(l.from, l.to, box); }
    bool operator()(const DrawingMark& m) const { return BoxesMeet(ExtentsOf(m), box); }
    bool operator()(const DrawingText& t) const { return BoxesMeet(TextExtents(t), box); }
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

double TextAdvance(const std::string& utf8, double capHeight)
{
    long units = 0;
    for (char32_t c : CodePoints(utf8)) units += AdvanceOf(c);
    return static_cast<double>(units) / kFontCapHeight * capHeight;
}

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

bool ShapeTouches(const DrawingShape& shape, const DrawingExtents& box)
{
    return std::visit(TouchVisitor {box}, shape);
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
    for (auto& outline : outlines) {
        for (auto& p : outline) {
            p.x += dx;
            p.y += dy;
        }
    }
}

void ReadUpright(DrawingText& text)
{
    const double turn = std::fmod(std::fmod(text.angleDeg, 360) + 360, 360);
    if (turn <= 90 + 1e-9 || turn > 270 + 1e-9) return;
    const DrawingExtents e = TextExtents(text);
    text.at = {e.minX + e.maxX - text.at.x, e.minY + e.maxY - text.at.y};
    text.angleDeg -= 180;
}

void ReadUpright(Drawing& drawing)
{
    for (auto& piece : drawing.pieces) {
        for (auto& element : piece.elements) {
            if (auto* text = std::get_if<DrawingText>(&element.shape)) ReadUpright(*text);
        }
    }
}

void DrawingPiece::rotate(double deg)
{
    if (deg == 0) return;
    const RotateVisitor turn {std::cos(Radians(deg)), std::sin(Radians(deg)), deg};
    for (auto& element : elements) std::visit(turn, element.shape);
    for (auto& outline : outlines) {
        for (auto& p : outline) turn.move(p);
    }
}

DrawingExtents Drawing::extents() const
{
    DrawingExtents e;
    for (const auto& piece : pieces) e.merge(piece.extents());
    return e;
}

}  // namespace orvanta::sheets
