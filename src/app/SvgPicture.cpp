#include "SvgPicture.h"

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
        const QPixmap rendered(QStringLiteral(":/images/rendered/%1-%2x%3.png").arg(name).arg(size.width()).arg(size.height()));
        if (rendered.size() == size)
            return rendered;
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
        if (!pixmap.isNull())
            icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace orvanta
