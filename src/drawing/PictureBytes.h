#pragma once

#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QXmlStreamWriter>

#include <functional>

// The frame every picture of a trace is made in: painted at a scale on its paper for the
// PNG, or an SVG document of its size, in sans-serif, its paper behind what the body writes.

namespace orvanta::drawing {

// width x height at scale 1; the painter is scaled and antialiased.
QImage PaintedPicture(int width, int height, double scale, QRgb paper,
                      const std::function<void(QPainter&)>& paint);
QByteArray PngOf(const QImage& image);
QByteArray SvgPicture(int width, int height, int fontPx, QRgb ink, QRgb paper,
                      const std::function<void(QXmlStreamWriter&)>& body);

}  // namespace orvanta::drawing
