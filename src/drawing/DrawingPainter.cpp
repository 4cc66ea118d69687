#include "drawing/DrawingPainter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QTextLayout>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QString>

#include <algorithm>
#include <cmath>
#include <utility>
#include <variant>
#include <vector>

#include "sheets/LineStyles.h"

namespace orvanta::drawing {

using namespace tables;
using namespace sheets;

namespace {

QColor ColourOf(const LineStyle& style)
{
    return {style.colour.r, style.colour.g, style.colour.b};
}

QPointF ToQt(DrawingPoint p)
{
    return {p.x, p.y};
}

double ScaleOf(const QTransform& t)
{
    return std::hypot(t.m11(), t.m12());
}

// How far a drawn arc may stray from its circle on paper.
constexpr double kArcErrorMm = 0.005;

// The parts of an arc (degrees, ascending) inside visible, or the whole arc without one: a
// large ring crosses many tiles, and each should carry only its own stretch.
std::vector<std::pair<double, double>> VisibleSpans(const DrawingArc& arc, const DrawingExtents* visible)
{
    const double start = arc.startDeg;
    const double end = arc.startDeg + arc.sweepDeg;
    if (visible == nullptr) return {{start, end}};
    const DrawingPoint c = arc.centre;
    const double r = arc.radius;
    std::vector<double> cuts = {start, end};
    auto addCut = [&](double rad) {
        const double deg = Degrees(rad);
        // Every turn of the angle that falls on the arc.
        for (double a = deg + 360 * std::ceil((start - deg) / 360); a < end; a += 360) cuts.push_back(a);
    };
    for (double x : {visible->minX, visible->maxX}) {
        const double u = (x - c.x) / r;
        if (std::abs(u) < 1) {
            addCut(std::acos(u));
            addCut(-std::acos(u));
        }
    }
    for (double y : {visible->minY, visible->maxY}) {
        const double u = (y - c.y) / r;
        if (std::abs(u) < 1) {
            addCut(std::asin(u));
            addCut(kPi - std::asin(u));
        }
    }
    std::sort(cuts.begin(), cuts.end());
    std::vector<std::pair<double, double>> spans;
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
        const double a = cuts[i];
        const double b = cuts[i + 1];
        if (b <= a) continue;
        const double mid = Radians((a + b) / 2);
        const double x = c.x + r * std::cos(mid);
        const double y = c.y + r * std::sin(mid);
        if (x < visible->minX || x > visible->maxX || y < visible->minY || y > visible->maxY) continue;
        if (!spans.empty() && spans.back().second == a) {
            spans.back().second = b;
        } else {
            spans.emplace_back(a, b);
        }
    }
    return spans;
}

QPen PenFor(const LineStyle& style, double unitsPerMm)
{
    QPen pen(ColourOf(style));
    pen.setWidthF(style.widthMm * unitsPerMm);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

struct ElementPainter {
    QPainter& painter;
    const QTransform& t;
    double unitsPerMm;  // device units
    const DrawingExtents* visible;  // drawing units; all of it when null
    DocumentCache& cache;

    void operator()(const DrawingPolyline& line) const
    {
        if (visible == nullptr) {
            QPolygonF polygon;
            polygon.reserve(static_cast<int>(line.points.size()));
            for (const auto& p : line.points) polygon << t.map(ToQt(p));
            if (line.closed) {
                painter.drawPolygon(polygon);
            } else {
                painter.drawPolyline(polygon);
            }
            return;
        }
        // Only the runs of segments that reach the visible part: a long edge crosses many
        // tiles, and every page would otherwise carry all of it.
        const std::size_t n = line.points.size();
        const std::size_t segments = line.closed ? n : n - 1;
        QPolygonF run;
        auto flush = [&] {
            if (run.size() > 1) painter.drawPolyline(run);
            run.clear();
        };
        for (std::size_t i = 0; n > 1 && i < segments; ++i) {
            const DrawingPoint a = line.points[i];
            const DrawingPoint b = line.points[(i + 1) % n];
            const bool seen = std::max(a.x, b.x) >= visible->minX && std::min(a.x, b.x) <= visible->maxX
                              && std::max(a.y, b.y) >= visible->minY && std::min(a.y, b.y) <= visible->maxY;
            if (!seen) {
                flush();
                continue;
            }
            if (run.isEmpty()) run << t.map(ToQt(a));
            run << t.map(ToQt(b));
        }
        flush();
    }
    void operator()(const DrawingArc& arc) const
    {
        // Millimetres on the medium per drawing unit, to keep the curves' error below what shows.
        const double mmPerUnit = ScaleOf(t) / std::max(unitsPerMm, 1e-12);
        QPainterPath path;
        for (const auto& [from, to] : VisibleSpans(arc, visible)) AddArc(path, arc, from, to, mmPerUnit);
        if (!path.isEmpty()) painter.drawPath(path);
    }
    // Cubic curves of at most 45° each, and shorter on a radius where 45° would stray more than
    // kArcErrorMm from the circle; each curve's control points are mapped, as a transform
    // maps a curve exactly.
    void AddArc(QPainterPath& path, const DrawingArc& arc, double fromDeg, double toDeg,
                double mmPerUnit) const
    {
        const double sweep = Radians(toDeg - fromDeg);
        const double radiusMm = arc.radius * mmPerUnit;
        double pieces = std::ceil(std::abs(sweep) / (kPi / 4));
        // A circle's cubic strays by about r φ⁶ / 55296 over φ.
        const double limit = std::pow(kArcErrorMm * 55296 / std::max(radiusMm, 1e-12), 1.0 / 6);
        pieces = std::max({pieces, std::ceil(std::abs(sweep) / limit), 1.0});
        const int n = static_cast<int>(std::min(pieces, 4096.0));
        const double step = sweep / n;
        const double k = 4.0 / 3 * std::tan(step / 4) * arc.radius;
        auto at = [&](double a) {
            return QPointF(arc.centre.x + arc.radius * std::cos(a), arc.centre.y + arc.radius * std::sin(a));
        };
        const double a0 = Radians(fromDeg);
        path.moveTo(t.map(at(a0)));
        for (int i = 0; i < n; ++i) {
            const double a = a0 + i * step;
            const double b = a0 + (i + 1) * step;
            const QPointF p = at(a);
            const QPointF q = at(b);
            path.cubicTo(t.map(p + QPointF(-std::sin(a), std::cos(a)) * k),
                         t.map(q - QPointF(-std::sin(b), std::cos(b)) * k), t.map(q));
        }
    }
    void operator()(const DrawingLine& line) const
    {
        painter.drawLine(t.map(ToQt(line.from)), t.map(ToQt(line.to)));
    }
    void operator()(const DrawingMark& mark) const
    {
        const double h = mark.size / 2;
        const DrawingPoint c = mark.at;
        const QLineF arms[] = {{t.map(QPointF(c.x - h, c.y)), t.map(QPointF(c.x + h, c.y))},
                               {t.map(QPointF(c.x, c.y - h)), t.map(QPointF(c.x, c.y + h))}};
        painter.drawLines(arms, 2);
        if (mark.shape == MarkShape::Ring) {
            const double r = h * 0.6 * ScaleOf(t);
            painter.drawEllipse(t.map(ToQt(c)), r, r);
        }
    }
    void operator()(const DrawingText& text) const
    {
        const double capHeight = text.height * ScaleOf(t);
        if (capHeight < 0.5) return;  // below a device pixel: nothing to read
        const LineStyle& style = StyleOf(LineKind::Text);
        const QFont font = DrawingFont(style.font, capHeight / style.capHeightPerEm);
        const QString words = QString::fromStdString(text.text);
        const DocumentCache::Line& line = cache.line(font, words, painter.device());
        const double width = line.width;
        const double cap = cache.capHeight(font, painter.device());
        QPointF offset(0, 0);
        switch (text.anchor) {
        case TextAnchor::BottomLeft:
            break;
        case TextAnchor::BottomCentre:
            offset = {-width / 2, 0};
            break;
        case TextAnchor::Centre:
            offset = {-width / 2, cap / 2};
            break;
        case TextAnchor::TopLeft:
            offset = {0, cap};
            break;
        }
        // The transform flips y, so a counter-clockwise angle turns the other way on the device.
        const QPointF anchor = t.map(ToQt(text.at));
        QTransform place;
        place.translate(anchor.x(), anchor.y());
        place.rotate(-text.angleDeg);
        // Words the clip hides entirely stay out of the page, and so out of its text layer
        // (found by a search, copied with the page's text).
        if (painter.hasClipping()) {
            const QRectF box(offset.x(), offset.y() - line.ascent, std::max(width, 1e-9),
                             line.ascent + line.descent);
            if (!place.mapRect(box).intersects(painter.clipBoundingRect())) return;
        }
        painter.save();
        painter.setFont(font);
        painter.setTransform(place, true);
        cache.draw(painter, offset, words);
        painter.restore();
    }
};

// Every font here comes from DrawingFont, so family, size and weight tell them apart;
// QFont::key() spells out every attribute and costs more than a cached line saves.
QString FontKey(const QFont& font, const QPaintDevice* device)
{
    // The device's resolution changes the glyphs' metrics as much as the font does.
    const int dpi = device != nullptr ? device->logicalDpiY() : 0;
    return font.family() + QLatin1Char('/') + QString::number(font.pixelSize()) + QLatin1Char('/')
           + QString::number(font.weight()) + QLatin1Char('@') + QString::number(dpi) + QLatin1Char('\x1f');
}

}  // namespace

const DocumentCache::Line& DocumentCache::line(const QFont& font, const QString& text,
                                               const QPaintDevice* device)
{
    const QString key = FontKey(font, device) + text;
    auto found = lines_.find(key);
    if (found != lines_.end()) return *found;
    Line line;
    QTextLayout layout(text, font, device);
    layout.beginLayout();
    QTextLine textLine = layout.createLine();
    layout.endLayout();
    if (textLine.isValid()) {
        // Measured once the layout is closed: an open line has no width or ascent yet.
        line.width = textLine.naturalTextWidth();
        const double ascent = textLine.ascent();
        line.ascent = ascent;
        line.descent = textLine.descent();
        line.runs = layout.glyphRuns();
        // The runs stand on the line's top; drawText's point is on the baseline.
        for (QGlyphRun& run : line.runs) {
            QList<QPointF> positions = run.positions();
            for (QPointF& p : positions) p.ry() -= ascent;
            run.setPositions(positions);
        }
    }
    return *lines_.insert(key, std::move(line));
}

double DocumentCache::capHeight(const QFont& font, const QPaintDevice* device)
{
    const QString key = FontKey(font, device);
    auto found = capHeights_.find(key);
    if (found != capHeights_.end()) return *found;
    return *capHeights_.insert(key, QFontMetricsF(font, device).capHeight());
}

const std::vector<DocumentCache::PieceExtents>& DocumentCache::extents(const Drawing& drawing)
{
    DrawingExtentsEntry& entry = extents_[&drawing];
    if (entry.pieces == drawing.pieces.data() && entry.count == drawing.pieces.size()) return entry.extents;
    entry.pieces = drawing.pieces.data();
    entry.count = drawing.pieces.size();
    entry.extents.clear();
    entry.extents.reserve(drawing.pieces.size());
    for (const auto& piece : drawing.pieces) {
        PieceExtents e;
        e.elements.reserve(piece.elements.size());
        for (const auto& element : piece.elements) {
            e.elements.push_back(ExtentsOf(element.shape));
            e.piece.merge(e.elements.back());
        }
        entry.extents.push_back(std::move(e));
    }
    return entry.extents;
}

void DocumentCache::draw(QPainter& painter, const QPointF& baseline, const QString& text)
{
    // A recording engine (a QPicture's) keeps glyph runs only as their outlines: it gets words.
    const QPaintEngine* engine = painter.paintEngine();
    if (engine != nullptr
        && (engine->type() == QPaintEngine::Picture || engine->type() == QPaintEngine::User)) {
        painter.drawText(baseline, text);
        return;
    }
    for (const QGlyphRun& run : line(painter.font(), text, painter.device()).runs) {
        painter.drawGlyphRun(baseline, run);
    }
}

void PaintDrawing(QPainter& painter, const Drawing& drawing, const QTransform& toDevice,
                  double deviceUnitsPerMm, const DrawingExtents* visible, TextCache* cache)
{
    DocumentCache ownCache;
    DocumentCache& texts = cache != nullptr ? *cache : ownCache;
    const auto outside = [visible](const DrawingExtents& e) {
        return visible != nullptr && !e.empty
               && (e.maxX < visible->minX || e.minX > visible->maxX || e.maxY < visible->minY
                   || e.minY > visible->maxY);
    };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(Qt::NoBrush);
    // One pen per kind of line; words are filled, and take only the colour of theirs.
    QPen pens[kLineKinds];
    for (const LineStyle& style : LineStyles()) {
        pens[static_cast<std::size_t>(style.kind)] = PenFor(style, deviceUnitsPerMm);
    }
    // Extents are measured only when there is a window to test them against, and once per
    // document when the pages share a cache.
    const std::vector<DocumentCache::PieceExtents>* extents =
        visible != nullptr ? &texts.extents(drawing) : nullptr;
    for (std::size_t i = 0; i < drawing.pieces.size(); ++i) {
        const DrawingPiece& piece = drawing.pieces[i];
        if (extents != nullptr && outside((*extents)[i].piece)) continue;
        for (std::size_t j = 0; j < piece.elements.size(); ++j) {
            const DrawingElement& element = piece.elements[j];
            if (extents != nullptr && outside((*extents)[i].elements[j])) continue;
            painter.setPen(pens[static_cast<std::size_t>(KindOf(element.role))]);
            std::visit(ElementPainter {painter, toDevice, deviceUnitsPerMm, visible, texts}, element.shape);
        }
    }
    painter.restore();
}

QFont DrawingFont(const char* family, double pixelSize, bool bold)
{
    QFont font(QString::fromLatin1(family));
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize))));
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QTransform FitTransform(const DrawingExtents& extents, const QRectF& target)
{
    const double w = std::max(extents.width(), 1e-12);
    const double h = std::max(extents.height(), 1e-12);
    const double scale = std::min(target.width() / w, target.height() / h);
    const double cx = (extents.minX + extents.maxX) / 2;
    const double cy = (extents.minY + extents.maxY) / 2;
    QTransform t;
    t.translate(target.center().x(), target.center().y());
    t.scale(scale, -scale);
    t.translate(-cx, -cy);
    return t;
}

}  // namespace orvanta::drawing
