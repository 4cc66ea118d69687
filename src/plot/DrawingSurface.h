#pragma once

#include "Colours.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QPolygonF>
#include <QWidget>

#include <cstdint>
#include <utility>
#include <vector>

class QPainter;

namespace orvanta {

// A picture area: a background colour and picture, a persistent image and a transient
// layer, drawn on in user coordinates.
//
// The persistent image holds the background colour, the background picture and
// everything drawn while AutoRedraw is on; it survives hiding, covering and repainting.
// Drawing while AutoRedraw is off goes to the transient layer, which is painted over the
// persistent image.
//
// Colours are 0x00BBGGRR numbers or system colours 0x800000nn (see Colours.h).
// Coordinates are single-precision user units; until Scale is called, units are twips
// from the top-left corner of the inside.
//
// Transient drawing is kept as a short list of operations and painted over the persistent
// image at every paint, until Cls, a new background picture or colour, or switching
// AutoRedraw on drops it. Qt repaints for reasons the user never sees (a partial expose,
// a sibling's update), so losing the marks at every repaint would make them flicker away.
// Cls with AutoRedraw on also clears the persistent image back to colour and picture, as
// does a new background colour or picture. The persistent image grows with the widget and
// never shrinks, so drawing comes back when a shrunk area grows again.
//
// Pixel (i, j) of the inside has its centre at pixel coordinates (i, j); user points are
// mapped in double precision and clipped before they reach QPainter, so coordinates far
// outside the visible range never overflow the rasteriser.
class DrawingSurface : public QWidget {
    Q_OBJECT
public:
    explicit DrawingSurface(QWidget* parent = nullptr);
    ~DrawingSurface() override;

    // (x1, y1) becomes the top-left corner, (x2, y2) the bottom-right.
    void Scale(float x1, float y1, float x2, float y2);
    float ScaleLeft() const { return m_scaleLeft; }
    float ScaleTop() const { return m_scaleTop; }
    float ScaleWidth() const { return m_scaleWidth; }
    float ScaleHeight() const { return m_scaleHeight; }

    // A round dot DrawWidth pixels across.
    void PSet(float x, float y, std::uint32_t colour);
    void Line(float x1, float y1, float x2, float y2, std::uint32_t colour);
    // Line from the current point.
    void LineTo(float x2, float y2, std::uint32_t colour);
    // Lines from the current point through points (user units) as one drawing record; the
    // current point ends at the last point. Draws what LineTo to each point in turn would.
    void PolylineTo(const std::vector<QPointF>& points, std::uint32_t colour);
    // Unfilled ring; the radius is in horizontal units and the ring is round in pixels.
    void Circle(float x, float y, float radius, std::uint32_t colour);
    // Text in ForeColor, FontSize points and the widget's font family, its top-left corner at
    // the current point; the current point then moves to the left edge one line lower.
    void Print(const QString& text);
    void Cls();

    float CurrentX() const { return m_currentX; }
    float CurrentY() const { return m_currentY; }
    void setCurrentX(float x) { m_currentX = x; }
    void setCurrentY(float y) { m_currentY = y; }

    std::uint32_t ForeColor() const { return m_foreColor; }
    void setForeColor(std::uint32_t colour) { m_foreColor = colour; }
    double FontSize() const { return m_fontSize; }
    void setFontSize(double points) { m_fontSize = points; }
    int DrawWidth() const { return m_drawWidth; }
    void setDrawWidth(int pixels) { m_drawWidth = pixels; }
    bool AutoRedraw() const { return m_autoRedraw; }
    void setAutoRedraw(bool on);

    std::uint32_t BackColor() const { return m_backColor; }
    void setBackColor(std::uint32_t colour);
    // The background picture, drawn at the top-left corner of the inside at its own size.
    void setPicture(const QPixmap& picture);
    // Removes the picture and everything drawn before: blank in the background colour.
    void setPictureNone();
    bool hasPicture() const { return !m_picture.isNull(); }

    // Map user units to widget pixels (double precision) and back.
    QPointF toPixels(double x, double y) const;
    QPointF toUser(const QPointF& pixel) const;

    QString ToolTipText() const { return toolTip(); }
    void setToolTipText(const QString& text) { setToolTip(text); }

    // The persistent image (background, picture and AutoRedraw drawing), at least the
    // widget's size; larger if the widget was larger before.
    const QImage& persistentImage() const;
    // Number of transient drawing operations waiting to be painted.
    int transientCount() const { return static_cast<int>(m_transient.size()); }

signals:
    // The pointer moved over the area; x and y in user units.
    void MouseMove(float x, float y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Accepted here, so a move over the area never reaches the parent's own handler.
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    // One drawing operation in pixel coordinates, already clipped.
    struct Op {
        enum class Kind { Dot, Segment, Polyline, Ring, Text };
        Kind kind = Kind::Dot;
        QPointF a;
        QPointF b;
        QPolygonF path;  // Polyline only
        double radius = 0.0;
        int width = 1;
        QColor colour;
        QString text;
        QFont font;
    };

    void ensureImage() const;
    void flushPending() const;
    void resetPersistent();
    void dropTransient();
    void draw(Op op);
    static void renderOps(QPainter& painter, const std::vector<Op>& ops);
    void segment(double x1, double y1, double x2, double y2, const QColor& colour);
    // The pixel ends of a line from user point a to b; an exactly horizontal or vertical
    // line sits on pixel centres, so it comes out crisp.
    std::pair<QPointF, QPointF> linePixels(float x1, float y1, float x2, float y2) const;
    QRectF clipBounds(double margin) const;
    QColor background() const;
    double pixelsPerUnitX() const;
    double pixelsPerUnitY() const;
    int penWidth() const { return m_drawWidth < 1 ? 1 : m_drawWidth; }

    float m_scaleLeft = 0.0f;
    float m_scaleTop = 0.0f;
    float m_scaleWidth = 0.0f;  // set from the size until Scale is called
    float m_scaleHeight = 0.0f;
    bool m_userScale = false;

    float m_currentX = 0.0f;
    float m_currentY = 0.0f;
    std::uint32_t m_foreColor = 0;
    double m_fontSize = 8.25;
    int m_drawWidth = 1;
    bool m_autoRedraw = false;
    std::uint32_t m_backColor = colours::kWindowBackground;

    QPixmap m_picture;
    // Persistent drawing is collected and painted in one pass when the image is needed:
    // a plot of a thousand segments then costs one QPainter instead of a thousand.
    mutable QImage m_persistent;
    mutable std::vector<Op> m_pending;
    std::vector<Op> m_transient;
};

}  // namespace orvanta
