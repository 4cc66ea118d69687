#include "SvgPicture.h"

#include <QResource>

#include <cstring>

namespace orvanta {

QPixmap renderSvg(const QString& resource, QSize size, qreal devicePixelRatio)
{
    QPixmap pixmap = QPixmap::fromImage(renderSvgImage(resource, size * devicePixelRatio));
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

QPixmap picture(const QString& name, QSize size, qreal devicePixelRatio)
{
    if (devicePixelRatio == 1.0) {
        const QResource raw(
            QStringLiteral(":/images/rendered/%1-%2x%3.argb").arg(name).arg(size.width()).arg(size.height()));
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        if (raw.isValid() && raw.compressionAlgorithm() == QResource::NoCompression && !image.isNull()
            && raw.size() == image.sizeInBytes() && image.bytesPerLine() == 4 * size.width()) {
            std::memcpy(image.bits(), raw.data(), static_cast<std::size_t>(raw.size()));
            return QPixmap::fromImage(std::move(image));
        }
    }
    return renderSvg(QStringLiteral(":/images/%1.svg").arg(name), size, devicePixelRatio);
}

QIcon programIcon()
{
    // The sizes a title bar and a task switcher ask for. Every size is sent to the X server
    // with the window, so large ones only cost start-up time; menus use the installed icons.
    QIcon icon;
    for (int side : {16, 24, 32, 48}) {
        const QPixmap pixmap = picture(QStringLiteral("orvanta-icon"), QSize(side, side), 1.0);
        if (!pixmap.isNull()) icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace orvanta
