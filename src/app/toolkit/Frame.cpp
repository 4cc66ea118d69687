#include "Frame.h"

#include <QPainter>
#include <QStyleOptionFrame>

namespace orvanta {

Frame::Frame(QWidget* parent)
    : QFrame(parent)
{
    setAutoFillBackground(true);
}

void Frame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect box = rect().adjusted(0, fontMetrics().height() / 2, 0, 0);
    // Etched line: a dark line with a light one just inside it.
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(box.adjusted(0, 0, -2, -2));
    painter.setPen(palette().color(QPalette::Light));
    painter.drawRect(box.adjusted(1, 1, -1, -1));
}

}  // namespace orvanta
