#include "FluxPictureView.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace orvanta {

FluxPictureView::FluxPictureView(QWidget* parent)
    : BuildPicture(parent)
{
    setSaveText(QStringLiteral("&Save picture..."));
}

void FluxPictureView::setView(const drawing::FluxView& view)
{
    m_view = view;
    m_hasView = true;
    invalidate();
}

void FluxPictureView::clear()
{
    m_hasView = false;
    invalidate();
}

QSize FluxPictureView::sizeHint() const
{
    return {drawing::kFluxPictureWidth * 3 / 5, drawing::kFluxPictureHeight * 3 / 5};
}

QSize FluxPictureView::minimumSizeHint() const
{
    return {drawing::kFluxPictureWidth / 3, drawing::kFluxPictureHeight / 3};
}

void FluxPictureView::paintContent(QPainter& painter, const QRectF& target, double)
{
    if (!m_hasView) return;
    const double scale =
        std::min(target.width() / drawing::kFluxPictureWidth, target.height() / drawing::kFluxPictureHeight);
    if (!(scale > 0)) return;
    // Painted at the device's pixels, so the map's text stays sharp.
    const double ratio = painter.device()->devicePixelRatioF();
    QImage image = drawing::FluxImage(m_view, scale * ratio);
    image.setDevicePixelRatio(ratio);
    const QSizeF shown = QSizeF(image.size()) / ratio;
    painter.drawImage(
        QPointF(target.center().x() - shown.width() / 2, target.center().y() - shown.height() / 2), image);
}

}  // namespace orvanta
