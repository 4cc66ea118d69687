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

namespace {

// Where the text's baseline starts, from its anchor, in the painted font: the painter
// places a line by its advance width and its capitals' height.
QPointF anchorOffset(const sheets::DrawingText& text, const QFontMetricsF& m, double width)
{
    switch (text.anchor) {
    case sheets::TextAnchor::BottomLeft:
        break;
    case sheets::TextAnchor::BottomCentre:
        return {-width / 2, 0};
    case sheets::TextAnchor::Centre:
        return {-width / 2, m.capHeight() / 2};
    case sheets::TextAnchor::TopLeft:
        return {0, m.capHeight()};
    }
    return {0, 0};
}

// From the text's own frame (origin at its anchor, y down) to the device.
QTransform placing(const sheets::DrawingText& text, const QTransform& toDevice)
{
    const QPointF anchor = toDevice.map(QPointF(text.at.x, text.at.y));
    QTransform place;
    place.translate(anchor.x(), anchor.y());
    place.rotate(-text.angleDeg);
    return place;
}

// Whether two convex outlines have a line between them: neither's edges leave the other
// on their inner side.
bool apart(const QPolygonF& a, const QPolygonF& b)
{
    for (const QPolygonF* p : {&a, &b}) {
        const QPolygonF& edges = *p;
        for (qsizetype i = 0; i < edges.size(); ++i) {
            const QPointF from = edges[i];
            const QPointF along = edges[(i + 1) % edges.size()] - from;
            const QPointF normal(-along.y(), along.x());
            if (normal.isNull()) continue;  // a closed outline repeats its first point
            const auto side = [&](const QPolygonF& q, bool lowest) {
                double v = QPointF::dotProduct(q[0] - from, normal);
                for (const QPointF& point : q)
                    v = lowest ? std::min(v, QPointF::dotProduct(point - from, normal))
                               : std::max(v, QPointF::dotProduct(point - from, normal));
                return v;
            };
            if (side(a, true) >= side(b, false) || side(b, true) >= side(a, false)) return true;
        }
    }
    return false;
}

}  // namespace

QRectF LabelBox(const sheets::DrawingText& text, const QTransform& toDevice, double capPx)
{
    const QFontMetricsF& m = metricsFor(capPx);
    const double width = m.horizontalAdvance(QString::fromStdString(text.text));
    const QPointF offset = anchorOffset(text, m, width);
    return placing(text, toDevice)
        .mapRect(QRectF(offset.x(), offset.y() - m.ascent(), width, m.ascent() + m.descent()));
}

QPolygonF LabelInk(const sheets::DrawingText& text, const QTransform& toDevice, double capPx, double marginPx)
{
    const QFontMetricsF& m = metricsFor(capPx);
    const QString words = QString::fromStdString(text.text);
    const QPointF offset = anchorOffset(text, m, m.horizontalAdvance(words));
    const QRectF ink = m.tightBoundingRect(words).translated(offset);
    return placing(text, toDevice).map(QPolygonF(ink.adjusted(-marginPx, -marginPx, marginPx, marginPx)));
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

namespace {

// The labels kept on the area so far, each by the outline of its ink, found by the cells
// of the area their outline's box covers.
class LabelSpace {
public:
    explicit LabelSpace(const QRectF& area)
        : m_area(area)
        , m_columns(std::max(1, static_cast<int>(std::ceil(area.width() / kCell))))
        , m_rows(std::max(1, static_cast<int>(std::ceil(area.height() / kCell))))
        , m_cells(static_cast<std::size_t>(m_columns) * static_cast<std::size_t>(m_rows))
    {
    }

    // Keeps the outline when it is clear of every one kept.
    bool take(const QPolygonF& ink)
    {
        const QRect cells = cellsOf(ink.boundingRect());
        for (int r = cells.top(); r <= cells.bottom(); ++r)
            for (int c = cells.left(); c <= cells.right(); ++c)
                for (const std::size_t k : m_cells[index(r, c)])
                    if (!apart(ink, m_inks[k])) return false;
        for (int r = cells.top(); r <= cells.bottom(); ++r)
            for (int c = cells.left(); c <= cells.right(); ++c) m_cells[index(r, c)].push_back(m_inks.size());
        m_inks.push_back(ink);
        return true;
    }

private:
    static constexpr double kCell = 32;  // px

    std::size_t index(int r, int c) const
    {
        return static_cast<std::size_t>(r) * static_cast<std::size_t>(m_columns)
               + static_cast<std::size_t>(c);
    }
    QRect cellsOf(const QRectF& box) const
    {
        const auto cell = [](double v, double origin, int count) {
            return std::clamp(static_cast<int>(std::floor((v - origin) / kCell)), 0, count - 1);
        };
        return {
            QPoint(cell(box.left(), m_area.left(), m_columns), cell(box.top(), m_area.top(), m_rows)),
            QPoint(cell(box.right(), m_area.left(), m_columns), cell(box.bottom(), m_area.top(), m_rows))};
    }

    QRectF m_area;
    int m_columns;
    int m_rows;
    std::vector<std::vector<std::size_t>> m_cells;
    std::vector<QPolygonF> m_inks;
};

bool hasWords(const std::string& text)
{
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
}

// A piece's name ("ring 5, cut 13") where the whole does not fit: what comes before its
// first comma ("ring 5"), then the number it ends with ("5").
std::vector<std::string> shorterNames(const std::string& name)
{
    std::vector<std::string> shorter;
    const std::string head = name.substr(0, name.find(','));
    if (head != name) shorter.push_back(head);
    const std::size_t last = head.find_last_of(' ');
    const std::string tail = last == std::string::npos ? head : head.substr(last + 1);
    if (tail != head && !tail.empty() && std::all_of(tail.begin(), tail.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c));
        }))
        shorter.push_back(tail);
    return shorter;
}

// Words turned past a quarter turn, as a piece turned over leaves them, turned back a
// half turn about their middle: they cover the same place and read from the left or below.
void turnUpright(sheets::DrawingText& text, const QTransform& toDevice, double capPx)
{
    const double turn = std::remainder(text.angleDeg, 360.0);
    if (turn > -90 - 1e-9 && turn <= 90 + 1e-9) return;
    bool invertible = false;
    const QTransform back = toDevice.inverted(&invertible);
    if (!invertible) return;
    const QPointF middle = back.map(LabelBox(text, toDevice, capPx).center());
    text.at = {2 * middle.x() - text.at.x, 2 * middle.y() - text.at.y};
    text.angleDeg = turn + (turn > 0 ? -180 : 180);
}

// Whether a word's ink, square to the drawing's axes, meets one of the piece's cut lines.
// A word at another angle is not judged: its ink's box would be wider than its ink.
bool crossesCut(const sheets::DrawingPiece& piece, const sheets::DrawingText& text, const QPolygonF& ink,
                const QTransform& toDevice)
{
    if (std::fabs(std::remainder(text.angleDeg, 90.0)) > 1e-9) return false;
    bool invertible = false;
    const QTransform back = toDevice.inverted(&invertible);
    if (!invertible) return false;
    const QRectF r = back.map(ink).boundingRect();
    sheets::DrawingExtents box;
    box.include({r.left(), r.top()});
    box.include({r.right(), r.bottom()});
    return std::any_of(piece.elements.begin(), piece.elements.end(), [&](const sheets::DrawingElement& e) {
        return e.role == sheets::DrawingRole::Cut && sheets::ShapeTouches(e.shape, box);
    });
}

}  // namespace

sheets::Drawing LegibleLabels(const sheets::Drawing& drawing, const QTransform& toDevice, const QRectF& area)
{
    constexpr double kGapPx = 2;  // between two labels' ink
    const double scale = std::max(std::hypot(toDevice.m11(), toDevice.m12()), 1e-12);
    LabelSpace space(area);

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
    // Shown at its legible size when clear of those kept, in the widest form that is.
    const auto place = [&](std::size_t p, const sheets::DrawingElement& element, bool name) {
        sheets::DrawingText text = std::get<sheets::DrawingText>(element.shape);
        const double capPx = shownCapPx(text, scale);
        text.height = capPx / scale;
        turnUpright(text, toDevice, capPx);
        std::vector<std::string> forms = {text.text};
        if (name) {
            const std::vector<std::string> shorter = shorterNames(text.text);
            forms.insert(forms.end(), shorter.begin(), shorter.end());
        }
        // A name takes the widest form that stays off its piece's cut lines, where one does.
        for (const bool offCuts : {name, false}) {
            for (const std::string& form : forms) {
                sheets::DrawingText shown = text;
                shown.text = form;
                // A line wider than the area keeps the words that fit in it.
                if (shown.angleDeg == 0) {
                    const QRectF box = LabelBox(shown, toDevice, capPx);
                    const double room = shown.anchor == sheets::TextAnchor::BottomLeft
                                                || shown.anchor == sheets::TextAnchor::TopLeft
                                            ? area.right() - std::max(box.left(), area.left())
                                            : area.width();
                    if (box.right() > area.right() || box.left() < area.left()) {
                        shown.text = fittingWords(shown.text, metricsFor(capPx), room);
                        if (shown.text.empty()) continue;
                    }
                }
                const QPolygonF ink = LabelInk(shown, toDevice, capPx, kGapPx / 2);
                if (!ink.boundingRect().intersects(area)) return;  // nothing of it shows
                if (offCuts && crossesCut(drawing.pieces[p], shown, ink, toDevice)) continue;
                if (!space.take(ink)) continue;
                out.pieces[p].elements.push_back({element.role, shown});
                return;
            }
        }
    };
    // First each piece's name, its first words; then the other words; then bare numbers.
    std::vector<const sheets::DrawingElement*> names(drawing.pieces.size(), nullptr);
    for (std::size_t p = 0; p < drawing.pieces.size(); ++p)
        for (const sheets::DrawingElement& element : drawing.pieces[p].elements) {
            const auto* text = std::get_if<sheets::DrawingText>(&element.shape);
            if (!text) continue;
            if (hasWords(text->text)) names[p] = &element;
            break;
        }
    // A piece named by its bare number ("2" on "ring-2", its band too narrow for words) is
    // named before the titles too.
    for (std::size_t p = 0; p < drawing.pieces.size(); ++p) {
        if (names[p]) continue;
        const std::string& id = drawing.pieces[p].id;
        for (const sheets::DrawingElement& element : drawing.pieces[p].elements) {
            const auto* text = std::get_if<sheets::DrawingText>(&element.shape);
            if (!text) continue;
            const std::string tail = "-" + text->text;
            if (id.size() > tail.size() && id.compare(id.size() - tail.size(), tail.size(), tail) == 0) {
                names[p] = &element;
                place(p, element, true);
            }
            break;
        }
    }
    for (std::size_t p = 0; p < drawing.pieces.size(); ++p)
        if (names[p] && hasWords(std::get<sheets::DrawingText>(names[p]->shape).text))
            place(p, *names[p], true);
    for (const bool naming : {true, false})
        for (std::size_t p = 0; p < drawing.pieces.size(); ++p)
            for (const sheets::DrawingElement& element : drawing.pieces[p].elements) {
                const auto* text = std::get_if<sheets::DrawingText>(&element.shape);
                if (text && &element != names[p] && hasWords(text->text) == naming) place(p, element, false);
            }
    return out;
}

namespace {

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
    m_shown = m_drawing ? *m_drawing : sheets::Drawing {};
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
