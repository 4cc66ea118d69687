/*
 * Paints the flux picture in one of two ways, chosen by how large the picture's own text would
 * come out. With room enough the whole picture is rendered at the device's pixels and centred.
 * Below that the map and its colour bar are cut out of it, and two or three lines of text are
 * written around them in the window's font.
 */
#include "FluxPictureView.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace orvanta {

namespace {

constexpr double kLeastFontPx = 9;  // below this its text cannot be read

}  // namespace

FluxPictureView::FluxPictureView(QWidget* parent)
    : BuildPicture(parent)
{
    // The page's Ctrl+S offers the flux map first.
    setSaveItem(QStringLiteral("&Save picture..."), QKeySequence::Save);
}

void FluxPictureView::setView(const drawing::FluxView& view)
{
    m_view = view;
    m_hasView = true;
    invalidate();
}

void FluxPictureView::clear()
{
    // The old view stays in m_view; m_hasView alone tells whether it may be painted.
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
    const double ratio = painter.device()->devicePixelRatioF();
    const double scale =
        std::min(target.width() / drawing::kFluxPictureWidth, target.height() / drawing::kFluxPictureHeight);
    if (!(scale > 0)) return;
    if (scale * drawing::kFluxPictureFontPx >= kLeastFontPx) {
        // Painted at the device's pixels, so the picture's text stays sharp.
        QImage image = drawing::FluxImage(m_view, scale * ratio);
        image.setDevicePixelRatio(ratio);
        const QSizeF shown = QSizeF(image.size()) / ratio;
        painter.drawImage(
            QPointF(target.center().x() - shown.width() / 2, target.center().y() - shown.height() / 2),
            image);
        return;
    }
    // Too small for the picture's own text to be read: the map and its colour bar alone,
    // with their figures in lines of the window's font above and below.
    painter.setFont(font());
    const QFontMetricsF fm(font());
    const double line = fm.height();
    // Leaves 1.3 lines above for the heading and 2.3 below for the rest: with 20 px lines a 300 px
    // target keeps 300 - 26 - 46 = 228 px for the map.
    const QRectF area = target.adjusted(0, line * 1.3, 0, -line * 2.3);
    const QRectF source = drawing::FluxPlotArea().united(drawing::FluxBarArea()).adjusted(-3, -3, 3, 3);
    const double fit = std::min(area.width() / source.width(), area.height() / source.height());
    // A target shorter than the text lines gives a negative fit: the map is left out and the text
    // is still written.
    if (fit > 0) {
        // The image is in device pixels, so the cut-out is scaled by fit * ratio, while the place
        // it is drawn to is in painter units and needs fit alone.
        const QImage image = drawing::FluxImage(m_view, fit * ratio);
        const QRectF from(source.topLeft() * fit * ratio, source.size() * fit * ratio);
        const QRectF to(QPointF(area.center().x() - source.width() * fit / 2, area.top()),
                        source.size() * fit);
        painter.drawImage(to, image, from);
    }
    const double peak = drawing::FluxViewPeak(m_view);
    const QLocale locale;
    const QString unit = m_view.unit.isEmpty() ? QString() : QLatin1Char(' ') + m_view.unit;
    const bool pot = m_view.pot.n > 0;
    const double extent = pot ? m_view.pot.extent : m_view.map.extent;
    QStringList lines {
        (pot ? QStringLiteral("Flux on the pot, 0 to %1 kW/m²")
             : QStringLiteral("Flux in the receiver plane, 0 to %1 kW/m²"))
            .arg(locale.toString(peak / 1000, 'f', 0)),
        (pot ? (drawing::FluxPotAreas(m_view).lid.isEmpty()
                    ? QStringLiteral("Side wall unrolled above the bottom, x and y ± %1%2")
                    : QStringLiteral("Side wall unrolled above the bottom and lid, x and y ± %1%2"))
             : QStringLiteral("x and y ± %1%2; blue: the receiver"))
            .arg(locale.toString(extent / 2, 'g', 4), unit)};
    // The map reaches extent / 2 each way, so its corners lie extent / √2 from the centre. At an
    // extent of 0.4 that is 0.283, and a circle of radius 0.3 is wholly off the map. A zero or
    // infinite radius gives no line.
    if (m_view.radius90 > 0 && std::isfinite(m_view.radius90))
        lines << (m_view.radius90 > extent / std::sqrt(2.0)
                      ? QStringLiteral("90 % within ⌀ %1%2, off the map")
                      : QStringLiteral("dashed: 90 % within ⌀ %1%2"))
                     .arg(locale.toString(2 * m_view.radius90, 'g', 4), unit);
    painter.setPen(palette().color(QPalette::Text));
    // One baseline for each possible line; a fourth line would need a fourth entry.
    const double ys[] = {target.top() + fm.ascent(), area.bottom() + line + fm.ascent() * 0.2,
                         area.bottom() + 2 * line + fm.ascent() * 0.2};
    for (int i = 0; i < lines.size(); ++i)
        painter.drawText(QPointF(target.left(), ys[i]),
                         fm.elidedText(lines[i], Qt::ElideRight, target.width()));
}

}  // namespace orvanta
