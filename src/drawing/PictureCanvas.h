#pragma once

#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QXmlStreamWriter>

#include <functional>
#include <vector>

// What the pictures of orvanta-build (the flux map, the radio pattern) are drawn with: one
// layout composed once onto a canvas that is either a QPainter (PNG, the Build window) or
// plain SVG text (no QGuiApplication needed), and the numbers of their axes.

namespace orvanta::drawing::picture {

inline constexpr QRgb kPaper = 0xffffffff;
inline constexpr QRgb kInk = 0xff202020;
inline constexpr QRgb kFrame = 0xff808080;
inline constexpr double kFontPx = 13;

enum class Anchor { start, middle, end };

class Canvas {
public:
    virtual ~Canvas() = default;
    virtual void Line(QPointF a, QPointF b, QRgb colour, double width) = 0;
    // Through the points in turn; dashed in steps of about `dash` picture units, 0 solid.
    virtual void Polyline(const std::vector<QPointF>& points, QRgb colour, double width, double dash) = 0;
    virtual void Frame(const QRectF& rect, QRgb colour) = 0;
    virtual void Fill(const QRectF& rect, QRgb colour) = 0;
    virtual void Text(QPointF at, const QString& text, Anchor anchor, bool upright = true) = 0;
};

class PainterCanvas : public Canvas {
public:
    explicit PainterCanvas(QPainter& p);
    void Line(QPointF a, QPointF b, QRgb colour, double width) override;
    void Polyline(const std::vector<QPointF>& points, QRgb colour, double width, double dash) override;
    void Frame(const QRectF& rect, QRgb colour) override;
    void Fill(const QRectF& rect, QRgb colour) override;
    void Text(QPointF at, const QString& text, Anchor anchor, bool upright) override;

protected:
    QPainter& p_;
};

class SvgCanvas : public Canvas {
public:
    explicit SvgCanvas(QXmlStreamWriter& xml)
        : xml_(xml)
    {
    }
    void Line(QPointF a, QPointF b, QRgb colour, double width) override;
    void Polyline(const std::vector<QPointF>& points, QRgb colour, double width, double dash) override;
    void Frame(const QRectF& rect, QRgb colour) override;
    void Fill(const QRectF& rect, QRgb colour) override;
    void Text(QPointF at, const QString& text, Anchor anchor, bool upright) override;

protected:
    void Box(const QRectF& r);
    QXmlStreamWriter& xml_;
};

// A number in SVG: at most two decimals, no trailing zeros, never "-0".
QString N(double v);
QString Hex(QRgb c);
// A leading '-' as the minus sign.
QString Signed(QString text);
// A tick's label at the decimals its step needs.
QString Tick(double value, double step);
// Three significant digits, never in exponent form.
QString Figure(double value);
// The multiples of step in [lo, hi].
std::vector<double> Ticks(double lo, double hi, double step);

// The image of a picture width x height at scale 1, antialiased, on paper, composed by draw.
QImage PaintedImage(int width, int height, double scale, const std::function<void(QPainter&)>& draw);
QByteArray PngBytes(const QImage& image);
// The SVG document of a picture: its size, font and paper, then what body writes.
QByteArray SvgDocument(int width, int height, const std::function<void(QXmlStreamWriter&)>& body);

}  // namespace orvanta::drawing::picture
