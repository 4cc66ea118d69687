#include "BuildPreview.h"

#include "Module1.h"

#include "build/TableFormat.h"
#include "drawing/DrawingPainter.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace orvanta {

namespace {

constexpr int kMarginPx = 8;
// The thickest pen of a drawing, the cut line, is 0.3 mm wide on paper.
constexpr double kCutPenMm = 0.3;

// Pens that size the lines by the screen's millimetres, but never wider than a pixel: the
// rasteriser strokes such lines on its fast path, several times quicker for the
// thousands of arcs of a fine dish, and on screen they look the same.
double penPixelsPerMm(const QWidget& w) { return std::min(w.logicalDpiX() / 25.4, 0.99 / kCutPenMm); }

}  // namespace

BuildPicture::BuildPicture(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void BuildPicture::invalidate()
{
    m_stale = true;
    update();
}

QRectF BuildPicture::contentRect() const
{
    return QRectF(rect()).adjusted(kMarginPx, kMarginPx, -kMarginPx, -kMarginPx);
}

void BuildPicture::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_stale = true;
}

void BuildPicture::paintEvent(QPaintEvent*)
{
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = size() * ratio;
    if (m_stale || m_buffer.size() != pixels) {
        m_buffer = QPixmap(pixels);
        m_buffer.setDevicePixelRatio(ratio);
        m_buffer.fill(Qt::white);
        QPainter painter(&m_buffer);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        paintContent(painter, contentRect(), penPixelsPerMm(*this));
        m_stale = false;
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_buffer);
}

BuildPreview::BuildPreview(QWidget* parent) : BuildPicture(parent)
{
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
}

void BuildPreview::setDrawing(std::shared_ptr<const build::Drawing> drawing)
{
    m_drawing = std::move(drawing);
    m_extents = m_drawing ? m_drawing->extents() : build::DrawingExtents{};
    invalidate();
}

QTransform BuildPreview::toWidget() const
{
    if (!m_drawing)
        return {};
    return drawing::FitTransform(m_extents, contentRect());
}

void BuildPreview::paintContent(QPainter& painter, const QRectF&, double mm)
{
    if (!m_drawing || m_extents.empty)
        return;
    drawing::PaintDrawing(painter, *m_drawing, toWidget(), mm);
}

std::optional<build::DrawingPoint> BuildPreview::drawingPoint(QPointF position) const
{
    if (!m_drawing || m_extents.empty)
        return std::nullopt;
    bool invertible = false;
    const QTransform back = toWidget().inverted(&invertible);
    if (!invertible)
        return std::nullopt;
    const QPointF p = back.map(position);
    const build::DrawingExtents& e = m_extents;
    if (p.x() < e.minX || p.x() > e.maxX || p.y() < e.minY || p.y() > e.maxY)
        return std::nullopt;
    return build::DrawingPoint{p.x(), p.y()};
}

void BuildPreview::mouseMoveEvent(QMouseEvent* event)
{
    QWidget::mouseMoveEvent(event);
    const std::optional<build::DrawingPoint> p = drawingPoint(event->position());
    if (!p) {
        emit pointerMoved(QString());
        return;
    }
    const std::string sep = DecimalSeparator();
    const QString unit = QString::fromUtf8(build::UnitKey(m_drawing->unit).data());
    emit pointerMoved(QStringLiteral("x %1 %3, y %2 %3")
                          .arg(QString::fromStdString(build::ThreeDecimals(p->x, sep)),
                               QString::fromStdString(build::ThreeDecimals(p->y, sep)), unit));
}

void BuildPreview::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    emit pointerMoved(QString());
}

BuildAssemblyMap::BuildAssemblyMap(QWidget* parent) : BuildPicture(parent) {}

void BuildAssemblyMap::setDocument(std::shared_ptr<const build::PagedDocument> document)
{
    m_document = std::move(document);
    invalidate();
}

void BuildAssemblyMap::paintContent(QPainter& painter, const QRectF& target, double mm)
{
    if (!m_document || m_document->parts.empty())
        return;
    if (m_document->valid && !m_document->tooManyPages()) {
        drawing::PaintAssemblyMap(painter, *m_document, target, mm);
        return;
    }
    // The drawings side by side, each in its share of the width.
    const double share = target.width() / static_cast<double>(m_document->parts.size());
    for (std::size_t i = 0; i < m_document->parts.size(); ++i) {
        const build::Drawing& d = m_document->parts[i].drawing;
        const QRectF place(target.left() + share * static_cast<double>(i), target.top(), share * 0.9, target.height());
        drawing::PaintDrawing(painter, d, drawing::FitTransform(d.extents(), place), mm * 0.5);
    }
}

}  // namespace orvanta
