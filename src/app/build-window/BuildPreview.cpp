#include "BuildPreview.h"

#include "app/toolkit/Locale.h"
#include "app/toolkit/ViewText.h"

#include "drawing/DrawingPainter.h"
#include "drawing/PagePainter.h"
#include "sheets/LineStyles.h"
#include "tables/TableFormat.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QPainter>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace orvanta {

namespace {

constexpr int kMarginPx = 8;
// Cap height of a label on screen: about a 10 px font, legible at any drawing scale.
constexpr double kLegibleCapPx = kLegibleLabelPx;
// A focus this many times the piece's size above it is drawn as an arrow.
constexpr double kFarFocusSizes = 1.5;
constexpr double kMostZoom = 200;
// Pens that size the lines by the screen's millimetres, but never wider than a pixel: the
// rasteriser strokes such lines on its fast path, several times quicker for the
// thousands of arcs of a fine dish, and on screen they look the same.
double penPixelsPerMm(const QWidget& w)
{
    double thickestMm = 0;
    for (const sheets::LineStyle& style : sheets::LineStyles())
        thickestMm = std::max(thickestMm, style.widthMm);
    return std::min(w.logicalDpiX() / 25.4, 0.99 / thickestMm);
}

// The drawing with its labels at a legible size on screen, without those that would land on
// a label already kept. At a preview's scale the joint numbers of a fine rib or the station
// texts of a long petal would run into one smudge, and every label drawn costs its shaping;
// on paper they all stay. Labels that name something (words) are placed before bare
// numbers, each kind in drawing order, so the same labels win at every window size.
}  // namespace

namespace {

// A label's cap height on screen: its own at this scale, kept between legible and the size
// of the window's text.
double shownCapPx(const sheets::DrawingText& text, double scale)
{
    return std::clamp(text.height * scale, kLegibleCapPx, kLargestLabelPx);
}

const QFontMetricsF& metricsFor(double capPx)
{
    // Labels come in a few sizes: their fonts are made once.
    static std::map<int, QFontMetricsF> metrics;
    const sheets::LineStyle& style = sheets::StyleOf(sheets::LineKind::Text);
    const QFont font = drawing::DrawingFont(style.font, capPx / style.capHeightPerEm);
    return metrics.try_emplace(font.pixelSize(), font).first->second;
}

bool isWide(const QRectF& box, const QRectF& area)
{
    return box.width() > area.width() / 2;
}

// The words of text that fit from its start within width, with "…" when some are left
// out; empty when not even the first fits.
std::string fittingWords(const std::string& text, const QFontMetricsF& metrics, double width)
{
    const QString all = QString::fromStdString(text);
    if (metrics.horizontalAdvance(all) <= width) return text;
    const QString more = QStringLiteral(" …");
    for (qsizetype end = all.lastIndexOf(QLatin1Char(' ')); end > 0;
         end = all.lastIndexOf(QLatin1Char(' '), end - 1)) {
        QString head = all.left(end);
        while (head.endsWith(QLatin1Char(',')) || head.endsWith(QLatin1Char(';'))
               || head.endsWith(QLatin1Char(':')))
            head.chop(1);
        if (metrics.horizontalAdvance(head + more) <= width) return (head + more).toStdString();
    }
    return {};
}

}  // namespace

QRectF LabelBox(const sheets::DrawingText& text, const QTransform& toDevice, double capPx)
{
    const QFontMetricsF& m = metricsFor(capPx);
    const double width = m.horizontalAdvance(QString::fromStdString(text.text));
    const double cap = m.capHeight();
    QPointF offset(0, 0);
    switch (text.anchor) {
    case sheets::TextAnchor::BottomLeft:
        break;
    case sheets::TextAnchor::BottomCentre:
        offset = {-width / 2, 0};
        break;
    case sheets::TextAnchor::Centre:
        offset = {-width / 2, cap / 2};
        break;
    case sheets::TextAnchor::TopLeft:
        offset = {0, cap};
        break;
    }
    const QPointF anchor = toDevice.map(QPointF(text.at.x, text.at.y));
    QTransform place;
    place.translate(anchor.x(), anchor.y());
    place.rotate(-text.angleDeg);
    return place.mapRect(QRectF(offset.x(), offset.y() - m.ascent(), width, m.ascent() + m.descent()));
}

QTransform FitWithLabels(const sheets::Drawing& drawing, const QRectF& area)
{
    sheets::DrawingExtents shapes;
    std::vector<const sheets::DrawingText*> texts;
    for (const sheets::DrawingPiece& piece : drawing.pieces)
        for (const sheets::DrawingElement& element : piece.elements) {
            if (const auto* text = std::get_if<sheets::DrawingText>(&element.shape))
                texts.push_back(text);
            else
                shapes.merge(sheets::ExtentsOf(element.shape));
        }
    if (shapes.empty) shapes = drawing.extents();
    const QRectF shapesBox(shapes.minX, shapes.minY, shapes.width(), shapes.height());
    // The labels keep their size while the shapes shrink: a few rounds take in what they
    // still overhang.
    QRectF inner = area;
    QTransform t = drawing::FitTransform(shapes, inner);
    for (int round = 0; round < 4; ++round) {
        const double scale = std::hypot(t.m11(), t.m12());
        QRectF ink = t.mapRect(shapesBox);
        for (const sheets::DrawingText* text : texts) {
            QRectF box = LabelBox(*text, t, shownCapPx(*text, scale));
            // A wide line is shortened to the width later; its height still needs room.
            if (isWide(box, area)) {
                box.setLeft(std::max(box.left(), area.left()));
                box.setRight(std::min(box.right(), area.right()));
            }
            ink |= box;
        }
        const double left = std::max(0.0, area.left() - ink.left());
        const double top = std::max(0.0, area.top() - ink.top());
        const double right = std::max(0.0, ink.right() - area.right());
        const double bottom = std::max(0.0, ink.bottom() - area.bottom());
        if (left + top + right + bottom < 0.5) break;
        const QRectF smaller = inner.adjusted(left, top, -right, -bottom);
        if (smaller.width() < area.width() / 4 || smaller.height() < area.height() / 4) break;
        inner = smaller;
        t = drawing::FitTransform(shapes, inner);
    }
    return t;
}

sheets::Drawing LegibleLabels(const sheets::Drawing& drawing, const QTransform& toDevice, const QRectF& area)
{
    constexpr double kCell = 6;  // px: labels are kept apart at this grain
    const int columns = std::max(1, static_cast<int>(std::ceil(area.width() / kCell)) + 2);
    const int rows = std::max(1, static_cast<int>(std::ceil(area.height() / kCell)) + 2);
    std::vector<bool> taken(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows), false);
    const double scale = std::max(std::hypot(toDevice.m11(), toDevice.m12()), 1e-12);

    sheets::Drawing out;
    out.name = drawing.name;
    out.title = drawing.title;
    out.unit = drawing.unit;
    out.pieces.reserve(drawing.pieces.size());
    for (const sheets::DrawingPiece& piece : drawing.pieces) {
        sheets::DrawingPiece kept;
        kept.id = piece.id;
        kept.elements.reserve(piece.elements.size());
        for (const sheets::DrawingElement& element : piece.elements)
            if (!std::holds_alternative<sheets::DrawingText>(element.shape)) kept.elements.push_back(element);
        out.pieces.push_back(std::move(kept));
    }
    const auto words = [](const std::string& text) {
        return std::any_of(text.begin(), text.end(),
                           [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
    };
    for (const bool naming : {true, false}) {
        for (std::size_t p = 0; p < drawing.pieces.size(); ++p) {
            for (const sheets::DrawingElement& element : drawing.pieces[p].elements) {
                const auto* original = std::get_if<sheets::DrawingText>(&element.shape);
                if (!original || words(original->text) != naming) continue;
                sheets::DrawingText text = *original;
                const double capPx = shownCapPx(text, scale);
                text.height = capPx / scale;
                // A line wider than the area keeps the words that fit in it.
                if (text.angleDeg == 0) {
                    const QRectF box = LabelBox(text, toDevice, capPx);
                    const double room = text.anchor == sheets::TextAnchor::BottomLeft
                                                || text.anchor == sheets::TextAnchor::TopLeft
                                            ? area.right() - std::max(box.left(), area.left())
                                            : area.width();
                    if (box.right() > area.right() || box.left() < area.left()) {
                        text.text = fittingWords(text.text, metricsFor(capPx), room);
                        if (text.text.empty()) continue;
                    }
                }
                // A box around the anchor wide enough for any anchoring and any turn.
                const double height = text.height * scale;
                const double width =
                    height * sheets::kTextWidthPerHeight * static_cast<double>(text.text.size());
                const double reach = text.angleDeg == 0 ? 0 : width;
                const QPointF at = toDevice.map(QPointF(text.at.x, text.at.y)) - area.topLeft();
                const int c0 =
                    std::clamp(static_cast<int>((at.x() - width - reach) / kCell) + 1, 0, columns - 1);
                const int c1 =
                    std::clamp(static_cast<int>((at.x() + width + reach) / kCell) + 1, 0, columns - 1);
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
                out.pieces[p].elements.push_back({element.role, text});
            }
        }
    }
    return out;
}

namespace {

// A focus far above a shallow rib would shrink the piece to a line when the view is fitted
// to both: the focus ring and its label go, the axis stops just above the piece, and an
// arrow at its top carries the focal length.
sheets::Drawing withFarFocusAsArrow(const sheets::Drawing& drawing)
{
    sheets::Drawing out = drawing;
    for (sheets::DrawingPiece& piece : out.pieces) {
        auto& e = piece.elements;
        const auto ring = std::find_if(e.begin(), e.end(), [](const sheets::DrawingElement& el) {
            const auto* m = std::get_if<sheets::DrawingMark>(&el.shape);
            return m && m->shape == sheets::MarkShape::Ring;
        });
        if (ring == e.end()) continue;
        const sheets::DrawingMark focus = std::get<sheets::DrawingMark>(ring->shape);
        const auto isFocusLabel = [](const sheets::DrawingElement& el) {
            const auto* t = std::get_if<sheets::DrawingText>(&el.shape);
            return t && t->text.rfind("focus", 0) == 0;
        };
        const auto isAxis = [&focus](const sheets::DrawingElement& el) {
            const auto* l = std::get_if<sheets::DrawingLine>(&el.shape);
            return l && l->from.x == focus.at.x && l->to.x == focus.at.x && l->to.y >= focus.at.y;
        };
        // The piece without the focus, its axis and its label.
        sheets::DrawingExtents rest;
        for (const sheets::DrawingElement& el : e) {
            if (&el == &*ring || isFocusLabel(el) || isAxis(el)) continue;
            const sheets::DrawingExtents x = sheets::ExtentsOf(el.shape);
            if (x.empty) continue;
            if (rest.empty) {
                rest = x;
            } else {
                rest.minX = std::min(rest.minX, x.minX);
                rest.minY = std::min(rest.minY, x.minY);
                rest.maxX = std::max(rest.maxX, x.maxX);
                rest.maxY = std::max(rest.maxY, x.maxY);
            }
        }
        const double size = std::max(rest.width(), rest.height());
        if (rest.empty || focus.at.y - rest.maxY <= kFarFocusSizes * size) continue;

        std::string label;
        double labelHeight = 0.02 * size;
        for (const sheets::DrawingElement& el : e)
            if (isFocusLabel(el)) {
                label = std::get<sheets::DrawingText>(el.shape).text;
                labelHeight = std::get<sheets::DrawingText>(el.shape).height;
            }
        const double top = rest.maxY + 0.25 * size;
        const double head = 0.02 * size;
        std::vector<sheets::DrawingElement> kept;
        for (const sheets::DrawingElement& el : e) {
            if (&el == &*ring || isFocusLabel(el)) continue;
            if (isAxis(el)) {
                sheets::DrawingLine axis = std::get<sheets::DrawingLine>(el.shape);
                axis.to.y = top;
                kept.push_back({el.role, axis});
                continue;
            }
            kept.push_back(el);
        }
        kept.push_back(
            {sheets::DrawingRole::Mark, sheets::DrawingPolyline {{{focus.at.x - head, top - 1.5 * head},
                                                                  {focus.at.x, top},
                                                                  {focus.at.x + head, top - 1.5 * head}},
                                                                 false}});
        kept.push_back({sheets::DrawingRole::Label,
                        sheets::DrawingText {{focus.at.x + 2 * head, top - head},
                                             (label.empty() ? std::string("focus") : label) + ", above",
                                             labelHeight,
                                             sheets::TextAnchor::BottomLeft,
                                             0}});
        e = std::move(kept);
    }
    return out;
}

// The parts of a document without the labels the assembly map would shrink below
// legibility: its scale is at most the target's width over a part's grid, and at that
// scale a label under kLegibleMapPx would be a speck.
std::vector<sheets::TiledDrawing> legibleParts(const sheets::PagedDocument& document, double targetWidth)
{
    constexpr double kLegibleMapPx = kLegibleCapPx;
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

void BuildPicture::copyPicture()
{
    QApplication::clipboard()->setImage(grab().toImage());
}

QMenu* BuildPicture::contextMenu()
{
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("mnuPicture"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QStringLiteral("&Copy picture"), this, &BuildPicture::copyPicture);
    QAction* save = menu->addAction(m_saveText, this, &BuildPicture::saveRequested);
    save->setShortcut(m_saveKey);
    return menu;
}

void BuildPicture::contextMenuEvent(QContextMenuEvent* event)
{
    contextMenu()->popup(event->globalPos());
    event->accept();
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
    m_shown = m_drawing ? withFarFocusAsArrow(*m_drawing) : sheets::Drawing {};
    m_extents = m_shown.extents();
    m_fitFor = {};
    invalidate();
}

QTransform BuildPreview::toWidget() const
{
    if (!m_drawing) return {};
    // The fitted view, then the user's zoom about the view's centre and pan.
    const QPointF c = contentRect().center();
    QTransform view;
    view.translate(c.x() + m_pan.x(), c.y() + m_pan.y());
    view.scale(m_zoom, m_zoom);
    view.translate(-c.x(), -c.y());
    if (m_fitFor != contentRect().size()) {
        m_fit = FitWithLabels(m_shown, contentRect());
        m_fitFor = contentRect().size();
    }
    return m_fit * view;
}

void BuildPreview::paintContent(QPainter& painter, const QRectF&, double mm)
{
    if (!m_drawing || m_extents.empty) return;
    const QTransform t = toWidget();
    drawing::PaintDrawing(painter, LegibleLabels(m_shown, t, contentRect()), t, mm);
}

void BuildPreview::zoomBy(double factor, QPointF about)
{
    const double zoom = std::clamp(m_zoom * factor, 1.0 / 4, kMostZoom);
    const QPointF c = contentRect().center();
    // The point under about stays there.
    m_pan = about - c - (zoom / m_zoom) * (about - c - m_pan);
    m_zoom = zoom;
    invalidate();
}

void BuildPreview::zoomIn()
{
    zoomBy(1.25, contentRect().center());
}

void BuildPreview::zoomOut()
{
    zoomBy(1 / 1.25, contentRect().center());
}

void BuildPreview::fitView()
{
    m_zoom = 1;
    m_pan = {};
    invalidate();
}

void BuildPreview::wheelEvent(QWheelEvent* event)
{
    zoomBy(std::pow(1.0015, event->angleDelta().y()), event->position());
    event->accept();
}

void BuildPreview::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_dragFrom = event->position();
        m_dragging = true;
        setCursor(Qt::ClosedHandCursor);
    }
    BuildPicture::mousePressEvent(event);
}

void BuildPreview::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_dragging) {
        m_dragging = false;
        setCursor(Qt::CrossCursor);
    }
    BuildPicture::mouseReleaseEvent(event);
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
    if (m_dragging && (event->buttons() & Qt::LeftButton)) {
        m_pan += event->position() - m_dragFrom;
        m_dragFrom = event->position();
        invalidate();
    }
    const std::optional<sheets::DrawingPoint> p = drawingPoint(event->position());
    if (!p) {
        emit pointerMoved(QString());
        return;
    }
    const std::string sep = DecimalSeparator();
    const QString unit = FromView(tables::UnitKey(m_drawing->unit));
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
