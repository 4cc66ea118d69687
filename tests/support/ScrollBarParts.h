#pragma once

#include <QImage>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>

namespace orvanta::test {

// Where the style draws one part of a scroll bar (an arrow, the trough, the thumb), in the
// bar's coordinates, so a test can click it as a user would.
inline QRect scrollBarPart(const QScrollBar* bar, QStyle::SubControl part)
{
    QStyleOptionSlider opt;
    opt.initFrom(bar);
    opt.subControls = QStyle::SC_All;
    opt.orientation = bar->orientation();
    opt.minimum = bar->minimum();
    opt.maximum = bar->maximum();
    opt.sliderPosition = bar->sliderPosition();
    opt.sliderValue = bar->value();
    opt.singleStep = bar->singleStep();
    opt.pageStep = bar->pageStep();
    opt.upsideDown = bar->invertedAppearance();
    if (bar->orientation() == Qt::Horizontal) opt.state |= QStyle::State_Horizontal;
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, part, bar);
}

// Mean lightness (0..255) of the inside of one part of the bar as it is painted now; the
// part's outline is left out so only its fill counts.
inline double scrollBarPartLightness(QScrollBar* bar, QStyle::SubControl part)
{
    const QImage image = bar->grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    const QRect r = scrollBarPart(bar, part).adjusted(2, 2, -2, -2);
    double sum = 0.0;
    int count = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            sum += image.pixelColor(QPoint(int(x * ratio), int(y * ratio))).lightness();
            ++count;
        }
    return count ? sum / count : -1.0;
}

}  // namespace orvanta::test
