#include "BuildPreview.h"

#include "Module1.h"

#include "tables/TableFormat.h"
#include "drawing/DrawingPainter.h"
#include "drawing/PagePainter.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <variant>
#include <vector>

namespace orvanta {

namespace {

constexpr int kMarginPx = 8;
// The thickest pen of a drawing, the cut line, is 0.3 mm wide on paper.
constexpr double kCutPenMm = 0.3;

// Pens that size the lines by the screen's millimetres, but never wider than a pixel: the
// rasteriser strokes such lines on its fast path, several times quicker for the
// thousands of arcs of a fine dish, and on screen they look the same.
double penPixelsPerMm(const QWidget& w)
{
    return std::min(w.logicalDpiX() / 25.4, 0.99 / kCutPenMm);
}

// The drawing without the labels that would land on a label already kept. At a preview's
// scale the joint numbers of a fine rib or the station texts of a long petal run into one
// smudge, and every label drawn costs its shaping; on paper they all stay.
sheets::Drawing withoutCrowdedLabels(const sheets::Drawing& drawing, const QTransform& toDevice,
                                     const QRectF& area)
{
    constexpr double kCell = 6;  // px: labels are kept apart at this grain
    const int columns = std::max(1, static_cast<int>(std::ceil(area.width() / kCell)) + 2);
    const int rows = std::max(1, static_cast<int>(std::ceil(area.height() / kCell)) + 2);
    std::vector<bool> taken(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows), false);
    const double scale = std::hypot(toDevice.m11(), toDevice.m12());

    sheets::Drawing out;
    out.name = drawing.name;
    out.title = drawing.title;
    out.unit = drawing.unit;
    out.pieces.reserve(drawing.pieces.size());
    for (const sheets::DrawingPiece& piece : drawing.pieces) {
        sheets::DrawingPiece kept;
        kept.id = piece.id;
        kept.elements.reserve(piece.elements.size());
        for (const sheets::DrawingElement& element : piece.elements) {
            const auto* text = std::get_if<sheets::DrawingText>(&element.shape);
            if (!text) {
                kept.elements.push_back(element);
                continue;
            }
            // A box around the anchor wide enough for any anchoring and any turn.
            const double height = text->height * scale;
            const double width =
                height * sheets::kTextWidthPerHeight * static_cast<double>(text->text.size());
            const double reach = text->angleDeg == 0 ? 0 : width;
            const QPointF at = toDevice.map(QPointF(text->at.x, text->at.y)) - area.topLeft();
            const int c0 = std::clamp(static_cast<int>((at.x() - width - reach) / kCell) + 1, 0, columns - 1);
            const int c1 = std::clamp(static_cast<int>((at.x() + width + reach) / kCell) + 1, 0, columns - 1);
            const int r0 =
                std::clamp(static_cast<int>((at.y() - 1.5 * height - reach) / kCell) + 1, 0, rows - 1);
            const int r1 =
                std::clamp(static_cast<int>((at.y() + 0.5 * height + reach) / kCell) + 1, 0, rows - 1);
            bool free = true;
            for (int r = r0; r <= r1 && free; ++r)
                for (int c = c0; c <= c1 && free; ++c)
                    free = !taken[static_cast<std::size_t>(r) * static_cast<std::size_t>(columns)
                                  + static_cast<std::size_t>(c)];
            if (!free) continue;
            for (int r = r0; r <= r1; ++r)
                for (int c = c0; c <= c1; ++c)
                    taken[static_cast<std::size_t>(r) * static_cast<std::size_t>(columns)
                          + static_cast<std::size_t>(c)] = true;
            kept.elements.push_back(element);
        }
        out.pieces.push_back(std::move(kept));
    }
    return out;
}

// The parts of a document without the labels the assembly map would shrink below
// legibility: its scale is at most the target's width over a part's grid, and at that
// scale a label under kLegibleMapPx would be a speck.
std::vector<sheets::TiledDrawing> legibleParts(const sheets::PagedDocument& document, double targetWidth)
{
    constexpr double kLegibleMapPx = 2;
    std::vector<sheets::TiledDrawing> parts = document.parts;
    for (sheets::TiledDrawing& part : parts) {
        const sheets::PageTiling& g = part.tiling;
        const double gridMm =
            (static_cast<double>(g.columns) * (g.tileWidth - g.overlap) + g.overlap) * g.millimetresPerUnit;
        const double mostPxPerUnit = targetWidth / std::max(gridMm, 1e-9) * g.millimetresPerUnit;
        for (sheets::DrawingPiece& piece : part.drawing.pieces) {
            auto& e = piece.elements;
            e.erase(std::remove_if(e.begin(), e.end(),
                                   [mostPxPerUnit](const sheets::DrawingElement& element) {
                                       const auto* text = std::get_if<sheets::DrawingText>(&element.shape);
                                       return text && text->height * mostPxPerUnit < kLegibleMapPx;
                                   }),
                    e.end());
        }
    }
    return parts;
}

}  // namespace

BuildPicture::BuildPicture(QWidget* parent)
    : QWidget(parent)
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

BuildPreview::BuildPreview(QWidget* parent)
    : BuildPicture(parent)
{
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
}

void BuildPreview::setDrawing(std::shared_ptr<const sheets::Drawing> drawing)
{
    m_drawing = std::move(drawing);
    m_extents = m_drawing ? m_drawing->extents() : sheets::DrawingExtents {};
    invalidate();
}

QTransform BuildPreview::toWidget() const
{
    if (!m_drawing) return {};
    return drawing::FitTransform(m_extents, contentRect());
}

void BuildPreview::paintContent(QPainter& painter, const QRectF&, double mm)
{
    if (!m_drawing || m_extents.empty) return;
    const QTransform t = toWidget();
    drawing::PaintDrawing(painter, withoutCrowdedLabels(*m_drawing, t, rect()), t, mm);
}

std::optional<sheets::DrawingPoint> BuildPreview::drawingPoint(QPointF position) const
{
    if (!m_drawing || m_extents.empty) return std::nullopt;
    bool invertible = false;
    const QTransform back = toWidget().inverted(&invertible);
    if (!invertible) return std::nullopt;
    const QPointF p = back.map(position);
    const sheets::DrawingExtents& e = m_extents;
    if (p.x() < e.minX || p.x() > e.maxX || p.y() < e.minY || p.y() > e.maxY) return std::nullopt;
    return sheets::DrawingPoint {p.x(), p.y()};
}

void BuildPreview::mouseMoveEvent(QMouseEvent* event)
{
    QWidget::mouseMoveEvent(event);
    const std::optional<sheets::DrawingPoint> p = drawingPoint(event->position());
    if (!p) {
        emit pointerMoved(QString());
        return;
    }
    const std::string sep = DecimalSeparator();
    const QString unit = QString::fromUtf8(tables::UnitKey(m_drawing->unit).data());
    emit pointerMoved(QStringLiteral("x %1 %3, y %2 %3")
                          .arg(QString::fromStdString(tables::ThreeDecimals(p->x, sep)),
                               QString::fromStdString(tables::ThreeDecimals(p->y, sep)), unit));
}

void BuildPreview::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    emit pointerMoved(QString());
}

BuildAssemblyMap::BuildAssemblyMap(QWidget* parent)
    : BuildPicture(parent)
{
}

void BuildAssemblyMap::setDocument(std::shared_ptr<const sheets::PagedDocument> document)
{
    m_document = std::move(document);
    invalidate();
}

void BuildAssemblyMap::paintContent(QPainter& painter, const QRectF& target, double mm)
{
    if (!m_document || m_document->parts.empty()) return;
    if (m_document->valid && !m_document->tooManyPages()) {
        sheets::PagedDocument shown;
        shown.name = m_document->name;
        shown.unit = m_document->unit;
        shown.paper = m_document->paper;
        shown.summaryLayout = m_document->summaryLayout;
        shown.parts = legibleParts(*m_document, target.width());
        shown.pageCount = m_document->pageCount;
        shown.valid = m_document->valid;
        drawing::PaintAssemblyMap(painter, shown, target, mm);
        return;
    }
    // The drawings side by side, each in its share of the width.
    const double share = target.width() / static_cast<double>(m_document->parts.size());
    for (std::size_t i = 0; i < m_document->parts.size(); ++i) {
        const sheets::Drawing& d = m_document->parts[i].drawing;
        const QRectF place(target.left() + share * static_cast<double>(i), target.top(), share * 0.9,
                           target.height());
        drawing::PaintDrawing(painter, d, drawing::FitTransform(d.extents(), place), mm * 0.5);
    }
}

}  // namespace orvanta
