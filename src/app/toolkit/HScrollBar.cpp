#include "HScrollBar.h"

#include "ScrollBarStyle.h"

#include "base/RuntimeError.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <limits>

namespace orvanta {

HScrollBar::HScrollBar(QWidget* parent)
    : QScrollBar(Qt::Horizontal, parent)
{
    setStyle(scrollBarStyle());
    setSingleStep(1);
    // The value follows the thumb only when it is released, so Change is not emitted
    // while dragging.
    setTracking(false);
    setFocusPolicy(Qt::StrongFocus);
    // Every change of the value, whether from the user or from setValue, runs Change
    // synchronously through this one direct connection.
    connect(this, &QAbstractSlider::valueChanged, this, [this] { emit Change(); });
}

int HScrollBar::checked16(std::int64_t value)
{
    if (value < std::numeric_limits<std::int16_t>::min() || value > std::numeric_limits<std::int16_t>::max())
        throw RuntimeError(err::Overflow);
    return static_cast<int>(value);
}

void HScrollBar::setMin(std::int64_t value)
{
    setMinimum(checked16(value));
}

void HScrollBar::setMax(std::int64_t value)
{
    setMaximum(checked16(value));
}

void HScrollBar::setLargeChange(std::int64_t value)
{
    const int step = checked16(value);
    if (step < 1) throw RuntimeError(err::InvalidPropertyValue);
    setPageStep(step);
}

void HScrollBar::setValue(std::int64_t value)
{
    const int v = checked16(value);
    if (v < minimum() || v > maximum()) throw RuntimeError(err::InvalidPropertyValue);
    if (v == this->value()) return;
    QAbstractSlider::setValue(v);
}

void HScrollBar::keyPressEvent(QKeyEvent* event)
{
    // QScrollBar inverts its controls (for the wheel), which turns the arrow keys round on
    // a horizontal bar. Left and Up go towards Min, Right and Down towards Max.
    SliderAction action = SliderNoAction;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        action = SliderSingleStepSub;
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        action = SliderSingleStepAdd;
        break;
    case Qt::Key_PageUp:
        action = SliderPageStepSub;
        break;
    case Qt::Key_PageDown:
        action = SliderPageStepAdd;
        break;
    case Qt::Key_Home:
        action = SliderToMinimum;
        break;
    case Qt::Key_End:
        action = SliderToMaximum;
        break;
    default:
        QScrollBar::keyPressEvent(event);
        return;
    }
    if (isRightToLeft() && (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right))
        action = action == SliderSingleStepSub ? SliderSingleStepAdd : SliderSingleStepSub;
    triggerAction(action);
    event->accept();
}

void HScrollBar::timerEvent(QTimerEvent* event)
{
    // The repeat of a held press. A Change handler that showed a modal box blocks this
    // window: the button's release never reaches the bar, so each tick would stack another
    // box. End the press as the release would.
    QWidget* modal = QApplication::activeModalWidget();
    if (repeatAction() != SliderNoAction && modal && modal != window()) {
        const QPointF at(-1, -1);
        QMouseEvent release(QEvent::MouseButtonRelease, at, mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QScrollBar::mouseReleaseEvent(&release);
        setRepeatAction(SliderNoAction);
        return;
    }
    QScrollBar::timerEvent(event);
}

}  // namespace orvanta
