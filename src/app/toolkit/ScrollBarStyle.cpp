#include "ScrollBarStyle.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOption>

#include <algorithm>

namespace orvanta {

namespace {

class ProgramScrollBarStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_ScrollBar_LeftClickAbsolutePosition) return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

    // A style's long minimum thumb would fill the groove of the window's short bars.
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        if (metric == PM_ScrollBarSliderMin && widget)
            return std::max(8, std::min(widget->width(), widget->height()) * 2 / 3);
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

    // Flat styles paint the thumb as light as the arrows, and lighter than the trough when
    // disabled, so a thumb at one end reads as one pegged at the other. Trough and thumb
    // are repainted here: a light trough, a darker framed thumb, paler when disabled.
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override
    {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        if (control != CC_ScrollBar) return;
        const bool enabled = option->state & State_Enabled;
        const QPalette& palette = option->palette;
        painter->save();
        const QColor trough = enabled ? palette.color(QPalette::Active, QPalette::Base)
                                      : palette.color(QPalette::Active, QPalette::Window).lighter(104);
        for (SubControl page : {SC_ScrollBarSubPage, SC_ScrollBarAddPage}) {
            const QRect r = subControlRect(control, option, page, widget);
            if (r.isValid()) painter->fillRect(r, trough);
        }
        const QRect thumb = subControlRect(control, option, SC_ScrollBarSlider, widget).adjusted(0, 1, 0, -1);
        if (thumb.width() >= 3 && thumb.height() >= 3) {
            const bool pressed =
                option->activeSubControls & SC_ScrollBarSlider && option->state & State_Sunken;
            const QColor face = palette.color(QPalette::Active, QPalette::Button);
            painter->setPen(palette.color(QPalette::Active, enabled ? QPalette::Dark : QPalette::Mid));
            painter->setBrush(enabled ? face.darker(pressed ? 145 : 128) : face.darker(112));
            painter->drawRect(thumb.adjusted(0, 0, -1, -1));
        }
        if (option->state & State_HasFocus) {
            painter->setPen(QPen(palette.color(QPalette::Active, QPalette::Highlight), 2));
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(QRectF(option->rect).adjusted(1, 1, -1, -1));
        }
        painter->restore();
    }
};

}  // namespace

QStyle* scrollBarStyle()
{
    static QPointer<QStyle> style;
    if (!style) {
        style = new ProgramScrollBarStyle;
        style->setParent(qApp);
    }
    return style;
}

}  // namespace orvanta
