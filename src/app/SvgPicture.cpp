#include "SvgPicture.h"

#include <QPainter>
#include <QSvgRenderer>

namespace orvanta {

QPixmap renderSvg(const QString& resource, QSize size, qreal devicePixelRatio)
{
    QSvgRenderer renderer(resource);
    if (!renderer.isValid())
        return {};
    QPixmap pixmap(size * devicePixelRatio);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(pixmap.size())));
    }
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

QIcon svgIcon(const QString& resource)
{
    // The sizes a title bar and a task switcher ask for. Every size is sent to the X server
    // with the window, so large ones only cost start-up time; menus use the installed icons.
    QIcon icon;
    for (int side : {16, 24, 32, 48}) {
        const QPixmap pixmap = renderSvg(resource, QSize(side, side), 1.0);
        if (!pixmap.isNull())
            icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace orvanta
