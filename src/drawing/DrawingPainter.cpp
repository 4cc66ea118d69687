#include "drawing/DrawingPainter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QTextLayout>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QString>

#include <algorithm>
#include <cmath>
#include <variant>

namespace orvanta::drawing {

using namespace tables;
using namespace sheets;

namespace {

constexpr double kCutPenMm = 0.3;
constexpr double kMarkPenMm = 0.15;
// DejaVu Sans capitals stand about 0.73 of the em.
constexpr double kCapHeightPerEm = 0.73;

const QColor kCutColour(0, 0, 0);
const QColor kMarkColour(70, 70, 70);

QPointF ToQt(DrawingPoint p)
{
    return {p.x, p.y};
}

double ScaleOf(const QTransform& t)
{
    return std::hypot(t.m11(), t.m12());
}

QPen PenFor(DrawingRole role, double unitsPerMm)
{
    QPen pen(role == DrawingRole::Cut ? kCutColour : kMarkColour);
    pen.setWidthF((role == DrawingRole::Cut ? kCutPenMm : kMarkPenMm) * unitsPerMm);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

struct ElementPainter {
    QPainter& painter;
    const QTransform& t;
    const DrawingExtents* visible;  // drawing units; all of it when null
    TextCache& cache;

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
        // Angles are negated because QPainterPath counts them towards -y.
        const QRectF box(arc.centre.x - arc.radius, arc.centre.y - arc.radius, 2 * arc.radius,
                         2 * arc.radius);
        QPainterPath path;
        path.arcMoveTo(box, -arc.startDeg);
        path.arcTo(box, -arc.startDeg, -arc.sweepDeg);
        painter.drawPath(t.map(path));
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
        const QFont font = DrawingFont("DejaVu Sans", capHeight / kCapHeightPerEm);
        const QString words = QString::fromStdString(text.text);
        const double width = cache.line(font, words, painter.device()).width;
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
        painter.save();
        painter.setFont(font);
        painter.translate(t.map(ToQt(text.at)));
        // The transform flips y, so a counter-clockwise angle turns the other way on the device.
        painter.rotate(-text.angleDeg);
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

const TextCache::Line& TextCache::line(const QFont& font, const QString& text, const QPaintDevice* device)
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

double TextCache::capHeight(const QFont& font, const QPaintDevice* device)
{
    const QString key = FontKey(font, device);
    auto found = capHeights_.find(key);
    if (found != capHeights_.end()) return *found;
    return *capHeights_.insert(key, QFontMetricsF(font, device).capHeight());
}

void TextCache::draw(QPainter& painter, const QPointF& baseline, const QString& text)
{
    for (const QGlyphRun& run : line(painter.font(), text, painter.device()).runs) {
        painter.drawGlyphRun(baseline, run);
    }
}

void PaintDrawing(QPainter& painter, const Drawing& drawing, const QTransform& toDevice,
                  double deviceUnitsPerMm, const DrawingExtents* visible, TextCache* cache)
{
    TextCache ownCache;
    TextCache& texts = cache != nullptr ? *cache : ownCache;
    const auto outside = [visible](const DrawingExtents& e) {
        return visible != nullptr && !e.empty
               && (e.maxX < visible->minX || e.minX > visible->maxX || e.maxY < visible->minY
                   || e.minY > visible->maxY);
    };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(Qt::NoBrush);
    const QPen cut = PenFor(DrawingRole::Cut, deviceUnitsPerMm);
    const QPen mark = PenFor(DrawingRole::Mark, deviceUnitsPerMm);
    for (const auto& piece : drawing.pieces) {
        // Extents are measured only when there is a window to test them against.
        if (visible != nullptr && outside(piece.extents())) continue;
        for (const auto& element : piece.elements) {
            if (visible != nullptr && outside(ExtentsOf(element.shape))) continue;
            painter.setPen(element.role == DrawingRole::Cut ? cut : mark);
            if (element.role == DrawingRole::Label) painter.setPen(kCutColour);
            std::visit(ElementPainter {painter, toDevice, visible, texts}, element.shape);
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
