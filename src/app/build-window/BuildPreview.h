#pragma once

#include "sheets/Drawing.h"
#include "sheets/PagedDocument.h"

#include <QKeySequence>
#include <QPixmap>
#include <QPolygonF>
#include <QTransform>
#include <QWidget>

#include <memory>
#include <optional>

class QMenu;

namespace orvanta {

// The drawing as a preview paints it through toDevice into area: every label from
// kLegibleLabelPx to kLargestLabelPx high on screen whatever the scale, reading from the
// left or from below, a line too long for the area shortened after its last whole word
// that fits, those whose ink would touch a label already kept left out. Each piece's name
// (its first words) goes first, shortened to its number where the whole has no room; then
// the other labels that name something, then bare numbers, each kind in drawing order.
constexpr double kLegibleLabelPx = 7;  // cap height: about a 10 px font
constexpr double kLargestLabelPx = 9;  // about a 13 px font, the size of the window's own text
sheets::Drawing LegibleLabels(const sheets::Drawing& drawing, const QTransform& toDevice, const QRectF& area);

// Where a label is painted through toDevice at its cap height in device pixels, from the
// font's own metrics.
QRectF LabelBox(const sheets::DrawingText& text, const QTransform& toDevice, double capPx);
// The outline of the label's ink so painted, turned with it, marginPx wider on every side.
QPolygonF LabelInk(const sheets::DrawingText& text, const QTransform& toDevice, double capPx,
                   double marginPx = 0);

// The transform that fits the drawing's shapes into area with its labels, at their
// legible size, inside it too; a label wider than half the area is left to be shortened.
QTransform FitWithLabels(const sheets::Drawing& drawing, const QRectF& area);

// A picture painted once into a buffer by the drawings' own paint routine and copied to
// the screen on every repaint; the buffer is painted again only when its content or size
// changes.
class BuildPicture : public QWidget {
    Q_OBJECT
public:
    explicit BuildPicture(QWidget* parent = nullptr);

    QSize sizeHint() const override { return {420, 320}; }
    QSize minimumSizeHint() const override { return {160, 120}; }

    // Copies the picture as shown to the clipboard.
    void copyPicture();
    // The context menu: Copy picture, Save drawing...; shown at a right click, built here
    // so it can be driven without one.
    QMenu* contextMenu();
    // The menu's Save item, for a picture that is not a drawing: its text, and the key it
    // shows (none where the window's Save writes something else).
    void setSaveItem(const QString& text, const QKeySequence& key)
    {
        m_saveText = text;
        m_saveKey = key;
    }

signals:
    // Save drawing... of the context menu.
    void saveRequested();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

    // Paints the content into target, in device pixels; penPixelsPerMm sizes the pens.
    virtual void paintContent(QPainter& painter, const QRectF& target, double penPixelsPerMm) = 0;
    // The content changed: the buffer is painted again before the next repaint.
    void invalidate();
    // The area inside the margin that the content is fitted into.
    QRectF contentRect() const;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPixmap m_buffer;
    bool m_stale = true;
    QString m_saveText = QStringLiteral("&Save drawing...");
    QKeySequence m_saveKey = QKeySequence::Save;
};

// The preview of one drawing, fitted to the view, with the pointer's place read out in the
// drawing's unit; the wheel zooms about the pointer, a drag pans, fitView() undoes both.
class BuildPreview : public BuildPicture {
    Q_OBJECT
public:
    explicit BuildPreview(QWidget* parent = nullptr);

    void setDrawing(std::shared_ptr<const sheets::Drawing> drawing);
    const sheets::Drawing* drawing() const { return m_drawing.get(); }

    // The drawing's point under a widget position; nothing outside the drawing's frame.
    std::optional<sheets::DrawingPoint> drawingPoint(QPointF position) const;

    void zoomIn();
    void zoomOut();
    void fitView();
    double zoom() const { return m_zoom; }
    // Drawing units to widget pixels as shown now.
    QTransform toWidget() const;
    // The drawing as the preview shows it (labels are thinned and sized at painting).
    const sheets::Drawing& shownDrawing() const { return m_shown; }

signals:
    // "x 12.345 in, y 3.210 in", empty when the pointer leaves the drawing.
    void pointerMoved(const QString& readout);

protected:
    void paintContent(QPainter& painter, const QRectF& target, double pixelsPerMm) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void zoomBy(double factor, QPointF about);

    std::shared_ptr<const sheets::Drawing> m_drawing;
    sheets::Drawing m_shown;
    double m_zoom = 1;
    QPointF m_pan;
    QPointF m_dragFrom;
    bool m_dragging = false;
    sheets::DrawingExtents m_extents;  // of m_drawing: measuring walks every arc
    // The drawing fitted, labels included, before the user's zoom and pan, and the content
    // size it was made for: measuring the labels is done once per size.
    mutable QTransform m_fit;
    mutable QSizeF m_fitFor;
};

// The assembly map: every drawing reduced, with the page grid and the page numbers. A
// document beyond the page limit is shown as its drawings alone: a grid of millions of
// tiles would take minutes to paint and could not be read.
class BuildAssemblyMap : public BuildPicture {
    Q_OBJECT
public:
    explicit BuildAssemblyMap(QWidget* parent = nullptr);

    void setDocument(std::shared_ptr<const sheets::PagedDocument> document);
    const sheets::PagedDocument* document() const { return m_document.get(); }

protected:
    void paintContent(QPainter& painter, const QRectF& target, double pixelsPerMm) override;

private:
    std::shared_ptr<const sheets::PagedDocument> m_document;
};

}  // namespace orvanta
