#pragma once

#include <QScrollBar>

#include <cstdint>

namespace orvanta {

// A horizontal scroll bar with the semantics the windows rely on:
// - assigning a Value that differs emits Change() before setValue returns; the same value
//   emits nothing;
// - a value outside Min..Max is refused with RuntimeError(380), one that does not fit the
//   bar's 16-bit value with RuntimeError(6), both thrown in the assigning code;
// - user input (arrow, trough, keyboard) emits Change() after the value moved; a dragged
//   thumb emits it once, on release.
class HScrollBar : public QScrollBar {
    Q_OBJECT
public:
    explicit HScrollBar(QWidget* parent = nullptr);

    int Min() const { return minimum(); }
    void setMin(std::int64_t value);
    int Max() const { return maximum(); }
    void setMax(std::int64_t value);
    // The trough step; the arrow step is always 1.
    int LargeChange() const { return pageStep(); }
    void setLargeChange(std::int64_t value);

    int Value() const { return value(); }
    // Hides QAbstractSlider::setValue on purpose: that one clamps silently.
    void setValue(std::int64_t value);

signals:
    void Change();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    static int checked16(std::int64_t value);
};

}  // namespace orvanta
