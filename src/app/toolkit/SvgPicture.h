#pragma once

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QSvgRenderer>

namespace orvanta {

// An SVG rendered into an image of size pixels on a transparent background; a null image
// when it cannot be read. Inline, so the build-time renderer draws exactly what the
// program would.
inline QImage renderSvgImage(const QString& resource, QSize size)
{
    QSvgRenderer renderer(resource);
    if (!renderer.isValid() || size.isEmpty()) return {};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

// Renders a picture carried as SVG at a size in device-independent pixels, sharp on
// high-density screens. A missing resource gives a null pixmap.
QPixmap renderSvg(const QString& resource, QSize size, qreal devicePixelRatio);

// One of the pictures under :/images/ (name without ".svg") at size: the pixels the build
// rendered from it when the screen's pixel ratio is 1, else rendered now.
QPixmap picture(const QString& name, QSize size, qreal devicePixelRatio);

// The window icon at the sizes desktops ask for.
QIcon programIcon();

}  // namespace orvanta
