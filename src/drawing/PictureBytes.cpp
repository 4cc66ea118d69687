/*
 * Sets up and finishes a picture around a drawing callback. PaintedPicture runs it on a scaled
 * painter over filled paper, and PngOf encodes such an image; SvgPicture runs it between the
 * opening and closing of an SVG document. Paper and ink colours come from the caller.
 */
#include "drawing/PictureBytes.h"

#include <QBuffer>

#include <cmath>

namespace orvanta::drawing {

namespace {

// Drops the alpha byte and pads to six digits, so 0xff00000a becomes #00000a.
QString colour(QRgb c)
{
    return QStringLiteral("#%1").arg(c & 0xffffff, 6, 16, QLatin1Char('0'));
}

}  // namespace

QImage PaintedPicture(int width, int height, double scale, QRgb paper,
                      const std::function<void(QPainter&)>& paint)
{
    QImage image(static_cast<int>(std::lround(width * scale)), static_cast<int>(std::lround(height * scale)),
                 QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so the paper has to be filled in before anything is
    // painted.
    image.fill(paper);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Lets the callback draw in width x height units whatever the scale.
    p.scale(scale, scale);
    paint(p);
    p.end();
    return image;
}

QByteArray PngOf(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray SvgPicture(int width, int height, int fontPx, QRgb ink, QRgb paper,
                      const std::function<void(QXmlStreamWriter&)>& body)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("svg"));
    xml.writeDefaultNamespace(QStringLiteral("http://www.w3.org/2000/svg"));
    xml.writeAttribute(QStringLiteral("width"), QString::number(width));
    xml.writeAttribute(QStringLiteral("height"), QString::number(height));
    xml.writeAttribute(QStringLiteral("viewBox"), QStringLiteral("0 0 %1 %2").arg(width).arg(height));
    xml.writeAttribute(QStringLiteral("font-family"), QStringLiteral("sans-serif"));
    xml.writeAttribute(QStringLiteral("font-size"), QString::number(fontPx));
    // Set on the root, so elements that name no fill of their own inherit the ink.
    xml.writeAttribute(QStringLiteral("fill"), colour(ink));
    // Written before the body because SVG paints in document order.
    xml.writeEmptyElement(QStringLiteral("rect"));
    xml.writeAttribute(QStringLiteral("width"), QStringLiteral("100%"));
    xml.writeAttribute(QStringLiteral("height"), QStringLiteral("100%"));
    xml.writeAttribute(QStringLiteral("fill"), colour(paper));
    body(xml);
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

}  // namespace orvanta::drawing
