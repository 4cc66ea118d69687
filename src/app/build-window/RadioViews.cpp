/*
 * Two widgets that paint what they were last given: a pattern picture scaled to fit, and a column
 * of labelled bars. Their setters only store the data and ask for a repaint, and paintEvent() does
 * the drawing later. The picture view keeps its rendered image between paints, since rendering
 * depends on the view and the size alone, while the bars are drawn afresh each time.
 */
#include "RadioViews.h"

#include <QLocale>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace orvanta {

PatternPictureView::PatternPictureView(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void PatternPictureView::setView(drawing::PatternView view)
{
    m_view = std::move(view);
    m_hasView = true;
    // A null image measures 0 by 0, which differs from the size of a visible picture, so the next
    // paint renders the new view even when the widget's size has not changed.
    m_image = QImage();
    update();
}

void PatternPictureView::clear()
{
    // Only the flag and the image go. view() still returns the last view, so callers have to ask
    // hasView() first.
    m_hasView = false;
    m_image = QImage();
    update();
}

QSize PatternPictureView::sizeHint() const
{
    return {drawing::kPatternPictureWidth, drawing::kPatternPictureHeight};
}

QSize PatternPictureView::minimumSizeHint() const
{
    // Small enough to leave the figures under it their lines at the window's least height.
    return {drawing::kPatternPictureWidth * 2 / 5, drawing::kPatternPictureHeight * 2 / 5};
}

void PatternPictureView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().base());
    if (!m_hasView) return;
    const double ratio = devicePixelRatioF();
    const double scale = std::min(width() / double(drawing::kPatternPictureWidth),
                                  height() / double(drawing::kPatternPictureHeight));
    // The size is counted in device pixels: at a scale of 0.5 and a ratio of 2 the image has the
    // picture's full pixel count but covers half its width on screen. This rounding has to agree
    // with the size PatternImage() gives, or the test below would render again on every paint.
    const QSize size(static_cast<int>(std::lround(drawing::kPatternPictureWidth * scale * ratio)),
                     static_cast<int>(std::lround(drawing::kPatternPictureHeight * scale * ratio)));
    if (m_image.size() != size) {
        m_image = drawing::PatternImage(m_view, scale * ratio);
        m_image.setDevicePixelRatio(ratio);
    }
    const QSizeF shown = QSizeF(m_image.size()) / ratio;
    p.drawImage(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), m_image);
}

EfficiencyBars::EfficiencyBars(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void EfficiencyBars::setBars(std::vector<Bar> bars)
{
    m_bars = std::move(bars);
    updateGeometry();
    update();
}

void EfficiencyBars::clear()
{
    m_bars.clear();
    update();
}

int EfficiencyBars::rowHeight() const
{
    // Close rows: the bars share their column with the settings.
    return fontMetrics().height() + 4;
}

QSize EfficiencyBars::sizeHint() const
{
    // Room for six rows is asked for whatever the number of bars, so the layout holds still when
    // they are set or cleared.
    return {300, 6 * rowHeight()};
}

QSize EfficiencyBars::minimumSizeHint() const
{
    return {220, 6 * rowHeight()};
}

void EfficiencyBars::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QFontMetrics fm = fontMetrics();
    const QLocale locale;
    int captionWidth = 0;
    for (const Bar& b : m_bars) captionWidth = std::max(captionWidth, fm.horizontalAdvance(b.caption));
    // Measured on a sample with three decimals, the form in which the values are printed below.
    const int numberWidth = fm.horizontalAdvance(locale.toString(0.8888, 'f', 3)) + 8;
    const int left = captionWidth + 8, span = std::max(20, width() - left - numberWidth);
    const QColor bar = palette().color(QPalette::Highlight), total = palette().color(QPalette::Link);
    for (std::size_t i = 0; i < m_bars.size(); ++i) {
        const Bar& b = m_bars[i];
        const int top = static_cast<int>(i) * rowHeight();
        const int textY = top + (rowHeight() + fm.ascent() - fm.descent()) / 2;
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(0, textY, b.caption);
        // Only the bar's length is clamped; the number beside it shows the value as given. A value
        // of 0.5 on a span of 200 fills 100 pixels.
        const double v = std::clamp(b.value, 0.0, 1.0);
        const QRect full(left, top + 2, span, rowHeight() - 4);
        p.fillRect(full, palette().color(QPalette::AlternateBase));
        p.fillRect(QRect(full.left(), full.top(), static_cast<int>(std::lround(v * span)), full.height()),
                   i + 1 == m_bars.size() ? total : bar);
        p.setPen(palette().color(QPalette::Mid));
        // A one-pixel outline is drawn one pixel beyond the rectangle's width and height, so it is
        // shrunk by one to stay on the bar.
        p.drawRect(full.adjusted(0, 0, -1, -1));
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(left + span + 6, textY, locale.toString(b.value, 'f', 3));
    }
}

}  // namespace orvanta
