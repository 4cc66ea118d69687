#pragma once

#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <QRgb>
#include <QString>
#include <QXmlStreamWriter>

#include <functional>
#include <vector>

// What the pictures (the flux map, the deviation map) share: the numbers of the axes' ticks
// and the captions, and the strokes and words each draws on a QPainter and as SVG.

namespace orvanta::drawing::picture {

// A leading '-' as the typographic minus.
QString Signed(QString text);
// Enough decimals to tell ticks this far apart.
int DecimalsFor(double step);
QString Tick(double value, double step);
// Three significant digits, never in exponent form.
QString Figure(double value);
// The multiples of step within [lo, hi].
std::vector<double> Ticks(double lo, double hi, double step);

// An SVG number: at most 2 decimals, no trailing zeros, never "-0".
QString N(double v);
// "#rrggbb".
QString Hex(QRgb c);

enum class Anchor { start, middle, end };

// The painter's strokes: a line with flat ends; a frame just outside the rect, on whole
// pixels, so that it neither blurs nor covers the inside; a text of the font's size set on
// the painter, turned to read upward when not upright.
void PaintLine(QPainter& p, QPointF a, QPointF b, QRgb colour, double width);
void PaintFrame(QPainter& p, const QRectF& rect, QRgb colour);
void PaintText(QPainter& p, QPointF at, const QString& text, Anchor anchor, bool upright, QRgb ink,
               double fontPx);
// The picture painted on white at the scale, with the font of that pixel size.
QImage PaintedPicture(int width, int height, double scale, double fontPx,
                      const std::function<void(QPainter&)>& paint);
QByteArray PngBytes(const QImage& image);

// The same as SVG elements.
void SvgBox(QXmlStreamWriter& xml, const QRectF& rect);
void SvgLine(QXmlStreamWriter& xml, QPointF a, QPointF b, QRgb colour, double width);
void SvgFrame(QXmlStreamWriter& xml, const QRectF& rect, QRgb colour);
void SvgText(QXmlStreamWriter& xml, QPointF at, const QString& text, Anchor anchor, bool upright,
             double fontPx);
// A linearGradient of that id from the first colour at the bottom to the last at the top,
// evenly spaced.
void SvgUpwardGradient(QXmlStreamWriter& xml, const QString& id, const QRgb* colours, std::size_t count);
// An SVG document of that size on white, its text in the ink and font size, the body
// written by `body`.
QByteArray SvgPicture(int width, int height, double fontPx, QRgb ink,
                      const std::function<void(QXmlStreamWriter&)>& body);

}  // namespace orvanta::drawing::picture
