/*
 * Draws dots, lines, circles and text, given in user units, on a widget with two layers. The
 * drawing calls convert to pixels, drop or cut what lies out of bounds and pass records to draw(),
 * which puts them in m_pending while auto-redraw is on and in m_transient otherwise. Pending
 * records are painted once into the persistent image and forgotten; transient ones are replayed
 * above that image at each paint until they are cleared. The scale and the current point carry
 * over from call to call, so the order of calls matters: LineTo, PolylineTo and Print begin where
 * earlier calls left the point.
 */
#include "DrawingSurface.h"

#include "Clipping.h"
#include "Colours.h"
#include "Twips.h"

#include "base/Angles.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace orvanta {

namespace {

ClipRect clipRect(const QRectF& r)
{
    return {r.left(), r.top(), r.right(), r.bottom()};
}

// Size in widget units, without the device pixel ratio. Rounding undoes the ceil in ensureImage():
// a width of 101 at ratio 1.5 is stored as 152 pixels, and 152 / 1.5 = 101.33 gives 101 again.
QSize logicalSize(const QImage& image)
{
    const QSizeF s = image.deviceIndependentSize();
    return QSize(static_cast<int>(std::lround(s.width())), static_cast<int>(std::lround(s.height())));
}

// Above this pixel radius a circle is drawn as clipped chords, which the rasteriser's
// fixed-point coordinates could not hold otherwise.
constexpr double kLargeRadius = 1.0e5;

}  // namespace

DrawingSurface::DrawingSurface(QWidget* parent)
    : QWidget(parent)
{
    // Without tracking, Qt sends move events only while a button is held.
    setMouseTracking(true);
    // Qt may skip erasing the background, because paintEvent() covers the whole area with the
    // persistent image.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_scaleWidth = static_cast<float>(pixelsToTwips(width()));
    m_scaleHeight = static_cast<float>(pixelsToTwips(height()));
}

DrawingSurface::~DrawingSurface() = default;

// The spans are signed. A top of 1.1 and a bottom of -0.1 give a height of -1.2, so y grows
// upward: in an area 600 pixels high, y = 0 lands at (0 - 1.1) * 600 / -1.2 = 550. Records already
// made hold pixels and do not move. From here on a resize keeps this scale.
void DrawingSurface::Scale(float x1, float y1, float x2, float y2)
{
    m_scaleLeft = x1;
    m_scaleTop = y1;
    m_scaleWidth = x2 - x1;
    m_scaleHeight = y2 - y1;
    m_userScale = true;
}

double DrawingSurface::pixelsPerUnitX() const
{
    return m_scaleWidth != 0.0f ? width() / static_cast<double>(m_scaleWidth) : 0.0;
}

double DrawingSurface::pixelsPerUnitY() const
{
    return m_scaleHeight != 0.0f ? height() / static_cast<double>(m_scaleHeight) : 0.0;
}

QPointF DrawingSurface::toPixels(double x, double y) const
{
    return QPointF((x - m_scaleLeft) * pixelsPerUnitX(), (y - m_scaleTop) * pixelsPerUnitY());
}

// Inverse of toPixels(). An axis with a zero factor cannot be inverted and gives the scale's left
// or top edge.
QPointF DrawingSurface::toUser(const QPointF& pixel) const
{
    const double fx = pixelsPerUnitX();
    const double fy = pixelsPerUnitY();
    return QPointF(fx != 0.0 ? m_scaleLeft + pixel.x() / fx : m_scaleLeft,
                   fy != 0.0 ? m_scaleTop + pixel.y() / fy : m_scaleTop);
}

// Covers the larger of widget and image, since the image keeps its size when the widget shrinks
// and drawing out there shows again after it grows. The margin leaves room for the pen, so the
// ends made by cutting stay out of view.
QRectF DrawingSurface::clipBounds(double margin) const
{
    const QSize img = m_persistent.isNull() ? QSize() : logicalSize(m_persistent);
    const double w = std::max(width(), img.width());
    const double h = std::max(height(), img.height());
    return QRectF(-margin, -margin, w + 2.0 * margin, h + 2.0 * margin);
}

QColor DrawingSurface::background() const
{
    return colourFromCode(m_backColor, palette());
}

void DrawingSurface::PSet(float x, float y, std::uint32_t colour)
{
    // Moved before the bounds test, so a dot out of view still sets the current point.
    m_currentX = x;
    m_currentY = y;
    const QPointF p = toPixels(x, y);
    const int w = penWidth();
    if (!clipBounds(w + 2.0).contains(p)) return;
    Op op;
    op.kind = Op::Kind::Dot;
    // Dots sit on pixel centres so they come out round and even.
    op.a = QPointF(std::round(p.x()) + 0.5, std::round(p.y()) + 0.5);
    op.width = w;
    op.colour = colourFromCode(colour, palette());
    draw(std::move(op));
}

void DrawingSurface::segment(double x1, double y1, double x2, double y2, const QColor& colour)
{
    const int w = penWidth();
    if (!clipSegment(x1, y1, x2, y2, clipRect(clipBounds(w + 2.0)))) return;
    if (x1 == x2 && y1 == y2) return;
    Op op;
    op.kind = Op::Kind::Segment;
    // Half a pixel moves whole coordinates onto pixel centres; a one-pixel line at 10 then fills
    // row 10 instead of half covering rows 9 and 10.
    op.a = QPointF(x1 + 0.5, y1 + 0.5);
    op.b = QPointF(x2 + 0.5, y2 + 0.5);
    op.width = w;
    op.colour = colour;
    draw(std::move(op));
}

// Upright and level lines are rounded to whole pixels so they come out sharp: x = 10.3 at both
// ends becomes 10, and 10.5 once the caller adds its half. Slanted lines keep their fractions.
std::pair<QPointF, QPointF> DrawingSurface::linePixels(float x1, float y1, float x2, float y2) const
{
    QPointF a = toPixels(x1, y1);
    QPointF b = toPixels(x2, y2);
    if (a.x() == b.x()) a.rx() = b.rx() = std::round(a.x());
    if (a.y() == b.y()) a.ry() = b.ry() = std::round(a.y());
    return {a, b};
}

void DrawingSurface::Line(float x1, float y1, float x2, float y2, std::uint32_t colour)
{
    const auto [a, b] = linePixels(x1, y1, x2, y2);
    m_currentX = x2;
    m_currentY = y2;
    segment(a.x(), a.y(), b.x(), b.y(), colourFromCode(colour, palette()));
}

// Starts at the current point and leaves it at the last one given, even where pieces are clipped
// away. Pieces that join share one record, which the painter strokes in one go, so their joints
// are not blended twice.
void DrawingSurface::PolylineTo(const std::vector<QPointF>& points, std::uint32_t colour)
{
    const int w = penWidth();
    const ClipRect bounds = clipRect(clipBounds(w + 2.0));
    Op op;
    op.kind = Op::Kind::Polyline;
    op.width = w;
    op.colour = colourFromCode(colour, palette());
    op.path.reserve(static_cast<int>(points.size()) + 1);
    for (const QPointF& p : points) {
        // Narrowed to single precision, as the arguments of Line() are, so both give the same
        // pixels.
        const auto x = static_cast<float>(p.x());
        const auto y = static_cast<float>(p.y());
        const auto [a, b] = linePixels(m_currentX, m_currentY, x, y);
        m_currentX = x;
        m_currentY = y;
        double x0 = a.x(), y0 = a.y(), x1 = b.x(), y1 = b.y();
        if (!clipSegment(x0, y0, x1, y1, bounds) || (x0 == x1 && y0 == y1)) continue;
        const QPointF from(x0 + 0.5, y0 + 0.5);
        // A piece that does not start where the last one ended (clipped away between, or
        // moved onto pixel centres) starts a record of its own.
        if (!op.path.isEmpty() && op.path.back() != from) {
            // Passed as a copy, because op goes on collecting the next piece with the same pen.
            draw(op);
            op.path.clear();
        }
        if (op.path.isEmpty()) op.path << from;
        op.path << QPointF(x1 + 0.5, y1 + 0.5);
    }
    if (!op.path.isEmpty()) draw(std::move(op));
}

void DrawingSurface::LineTo(float x2, float y2, std::uint32_t colour)
{
    Line(m_currentX, m_currentY, x2, y2, colour);
}

void DrawingSurface::Circle(float x, float y, float radius, std::uint32_t colour)
{
    const QPointF c = toPixels(x, y);
    // Only the horizontal scale counts, so the ring stays round when the axes differ; fabs allows
    // for a scale that runs right to left. The current point is not changed.
    const double r = std::fabs(radius * pixelsPerUnitX());
    const int w = penWidth();
    const QRectF bounds = clipBounds(w + 2.0);
    if (!ringTouches(c.x(), c.y(), r, w, clipRect(bounds))) return;
    const QColor col = colourFromCode(colour, palette());
    if (r > kLargeRadius) {
        // Chord error stays below a quarter pixel.
        const double step = 2.0 * std::acos(1.0 - 0.25 / r);
        // The step comes from r * (1 - cos(step / 2)) = 0.25. For r = 1000000 it is about 0.001414
        // radians, which makes 4443 chords. The upper limit bounds the work for huge circles.
        const int n = std::clamp(static_cast<int>(std::ceil(2.0 * kPi / step)), 64, 1 << 20);
        double px = c.x() + r;
        double py = c.y();
        for (int i = 1; i <= n; ++i) {
            // Computed afresh from i, so rounding errors do not add up round the circle.
            const double t = 2.0 * kPi * i / n;
            const double qx = c.x() + r * std::cos(t);
            const double qy = c.y() + r * std::sin(t);
            segment(px, py, qx, qy, col);
            px = qx;
            py = qy;
        }
        return;
    }
    Op op;
    op.kind = Op::Kind::Ring;
    op.a = QPointF(c.x() + 0.5, c.y() + 0.5);
    op.radius = r;
    op.width = w;
    op.colour = col;
    draw(std::move(op));
}

void DrawingSurface::Print(const QString& text)
{
    QFont f = font();
    if (m_fontSize > 0.0) f.setPointSizeF(m_fontSize);
    const QFontMetricsF metrics(f, this);
    // Taken before the current point moves on; this is the top left corner of the text.
    const QPointF p = toPixels(m_currentX, m_currentY);

    // Like a terminal, the next Print starts on the following line at the left edge.
    const double fy = pixelsPerUnitY();
    m_currentX = m_scaleLeft;
    // Done even for empty or hidden text. The sign of fy sets the direction: at -500 pixels per
    // unit, a 15-pixel line lowers y by 0.03.
    if (fy != 0.0) m_currentY = static_cast<float>(m_currentY + metrics.height() / fy);

    if (text.isEmpty() || !std::isfinite(p.x()) || !std::isfinite(p.y())) return;
    const QRectF box(std::round(p.x()), std::round(p.y()), metrics.horizontalAdvance(text), metrics.height());
    if (!clipBounds(2.0).intersects(box)) return;
    Op op;
    op.kind = Op::Kind::Text;
    // drawText() places text by its baseline, hence the ascent.
    op.a = QPointF(box.left(), box.top() + metrics.ascent());
    op.colour = colourFromCode(m_foreColor, palette());
    op.text = text;
    op.font = f;
    draw(std::move(op));
}

// The layer is chosen when the call is made. Nothing is painted here; update() only schedules a
// paint.
void DrawingSurface::draw(Op op)
{
    if (m_autoRedraw)
        m_pending.push_back(std::move(op));
    else
        m_transient.push_back(std::move(op));
    update();
}

void DrawingSurface::renderOps(QPainter& painter, const std::vector<Op>& ops)
{
    painter.setRenderHint(QPainter::Antialiasing);
    QPolygonF run;
    for (std::size_t i = 0; i < ops.size(); ++i) {
        const Op& op = ops[i];
        switch (op.kind) {
        case Op::Kind::Dot:
            if (op.width <= 1) {
                // Takes back the half pixel added in PSet(), so the dot fills one whole pixel.
                painter.fillRect(QRectF(op.a.x() - 0.5, op.a.y() - 0.5, 1.0, 1.0), op.colour);
            } else {
                painter.setPen(Qt::NoPen);
                painter.setBrush(op.colour);
                painter.drawEllipse(op.a, op.width / 2.0, op.width / 2.0);
            }
            break;
        case Op::Kind::Segment: {
            // Joined segments of one pen go out as one polyline, so the joints are not
            // blended twice.
            run.clear();
            run << op.a << op.b;
            // Only neighbours in the list are joined, which keeps the painting order. i moves past
            // each segment taken in.
            while (i + 1 < ops.size() && ops[i + 1].kind == Op::Kind::Segment && ops[i + 1].a == run.back()
                   && ops[i + 1].colour == op.colour && ops[i + 1].width == op.width) {
                ++i;
                run << ops[i].b;
            }
            // One-pixel lines get square ends so they cover whole end pixels.
            painter.setPen(QPen(op.colour, op.width, Qt::SolidLine,
                                op.width <= 1 ? Qt::SquareCap : Qt::RoundCap, Qt::RoundJoin));
            painter.setBrush(Qt::NoBrush);
            painter.drawPolyline(run);
            break;
        }
        case Op::Kind::Polyline:
            painter.setPen(QPen(op.colour, op.width, Qt::SolidLine,
                                op.width <= 1 ? Qt::SquareCap : Qt::RoundCap, Qt::RoundJoin));
            painter.setBrush(Qt::NoBrush);
            painter.drawPolyline(op.path);
            break;
        case Op::Kind::Ring:
            painter.setPen(QPen(op.colour, op.width));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(op.a, op.radius, op.radius);
            break;
        case Op::Kind::Text:
            painter.setFont(op.font);
            painter.setPen(op.colour);
            painter.drawText(op.a, op.text);
            break;
        }
    }
}

// Makes the image cover the widget at the current pixel ratio. An 800 by 600 image in a widget now
// 500 by 700 is replaced by one of 800 by 700.
void DrawingSurface::ensureImage() const
{
    const qreal dpr = devicePixelRatioF();
    // At least one pixel each way, since a QImage of zero size is null and cannot be painted on.
    const QSize need = size().expandedTo(QSize(1, 1));
    if (!m_persistent.isNull() && m_persistent.devicePixelRatio() == dpr) {
        const QSize have = logicalSize(m_persistent);
        if (have.width() >= need.width() && have.height() >= need.height()) return;
    }
    // Grow, never shrink: content drawn before a shrink comes back when the area grows.
    const QSize logical = m_persistent.isNull() ? need : need.expandedTo(logicalSize(m_persistent));
    QImage image(static_cast<int>(std::ceil(logical.width() * dpr)),
                 static_cast<int>(std::ceil(logical.height() * dpr)), QImage::Format_RGB32);
    image.setDevicePixelRatio(dpr);
    // Text drawn into the image must come out the size it has on screen.
    image.setDotsPerMeterX(static_cast<int>(std::lround(logicalDpiX() / 0.0254)));
    image.setDotsPerMeterY(static_cast<int>(std::lround(logicalDpiY() / 0.0254)));
    {
        // The block ends the painter before the image is moved. The old content goes on last, so
        // background and picture show only in the area gained.
        QPainter p(&image);
        p.fillRect(QRectF(QPointF(0, 0), QSizeF(logical)), background());
        if (!m_picture.isNull()) p.drawPixmap(QPointF(0, 0), m_picture);
        if (!m_persistent.isNull()) p.drawImage(QPointF(0, 0), m_persistent);
    }
    m_persistent = std::move(image);
}

void DrawingSurface::flushPending() const
{
    ensureImage();
    if (m_pending.empty()) return;
    QPainter p(&m_persistent);
    renderOps(p, m_pending);
    // Cleared at once: painting the records again would blend their soft edges twice and darken
    // them.
    m_pending.clear();
}

const QImage& DrawingSurface::persistentImage() const
{
    flushPending();
    return m_persistent;
}

void DrawingSurface::resetPersistent()
{
    // Pending records are dropped unpainted. The fill then covers the whole image, beyond the
    // widget too, or old drawing would come back when the area grows.
    m_pending.clear();
    ensureImage();
    QPainter p(&m_persistent);
    p.fillRect(QRectF(QPointF(0, 0), m_persistent.deviceIndependentSize()), background());
    if (!m_picture.isNull()) p.drawPixmap(QPointF(0, 0), m_picture);
}

void DrawingSurface::dropTransient()
{
    m_transient.clear();
    update();
}

void DrawingSurface::Cls()
{
    m_transient.clear();
    // With auto-redraw off only the transient layer goes; the persistent image stays.
    if (m_autoRedraw) resetPersistent();
    // The origin in user units, which need not be the top left corner after Scale().
    m_currentX = 0.0f;
    m_currentY = 0.0f;
    update();
}

void DrawingSurface::setAutoRedraw(bool on)
{
    if (on == m_autoRedraw) return;
    m_autoRedraw = on;
    if (on)
        dropTransient();  // the area now shows the persistent image alone
    else
        flushPending();
}

// Erases both layers, whatever the auto-redraw state, but leaves the current point and the scale
// alone. setPicture() does the same.
void DrawingSurface::setBackColor(std::uint32_t colour)
{
    m_backColor = colour;
    m_transient.clear();
    resetPersistent();
    update();
}

void DrawingSurface::setPicture(const QPixmap& picture)
{
    m_picture = picture;
    m_transient.clear();
    resetPersistent();
    update();
}

void DrawingSurface::setPictureNone()
{
    setPicture(QPixmap());
}

void DrawingSurface::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event)
    flushPending();
    QPainter p(this);
    p.drawImage(QPointF(0, 0), m_persistent);
    if (!m_transient.empty()) renderOps(p, m_transient);
}

void DrawingSurface::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Without a scale of the caller's own, units stay twips, so the spans follow the size.
    if (!m_userScale) {
        m_scaleWidth = static_cast<float>(pixelsToTwips(width()));
        m_scaleHeight = static_cast<float>(pixelsToTwips(height()));
    }
    // Grows the image if needed, even with nothing pending.
    flushPending();
}

void DrawingSurface::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF u = toUser(event->position());
    event->accept();
    emit MouseMove(static_cast<float>(u.x()), static_cast<float>(u.y()));
}

}  // namespace orvanta
