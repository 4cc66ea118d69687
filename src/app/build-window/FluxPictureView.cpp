#include "FluxPictureView.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace orvanta {

FluxPictureView::FluxPictureView(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void FluxPictureView::setView(const drawing::FluxView& view)
{
    m_view = view;
    m_hasView = true;
    m_cache = QImage();
    update();
}

void FluxPictureView::clear()
{
    m_hasView = false;
    m_cache = QImage();
    update();
}

QSize FluxPictureView::sizeHint() const
{
    return {drawing::kFluxPictureWidth * 3 / 5, drawing::kFluxPictureHeight * 3 / 5};
}

QSize FluxPictureView::minimumSizeHint() const
{
    return {drawing::kFluxPictureWidth / 3, drawing::kFluxPictureHeight / 3};
}

void FluxPictureView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().base());
    if (!m_hasView) return;
    const double scale = std::min(width() / double(drawing::kFluxPictureWidth),
                                  height() / double(drawing::kFluxPictureHeight));
    const double ratio = devicePixelRatioF();
    const QSize wanted(static_cast<int>(std::lround(drawing::kFluxPictureWidth * scale * ratio)),
                       static_cast<int>(std::lround(drawing::kFluxPictureHeight * scale * ratio)));
    if (m_cache.size() != wanted) {
        m_cache = drawing::FluxImage(m_view, scale * ratio);
        m_cache.setDevicePixelRatio(ratio);
    }
    const QSizeF shown = QSizeF(m_cache.size()) / ratio;
    p.drawImage(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), m_cache);
}

}  // namespace orvanta
