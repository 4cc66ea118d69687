#include "CommandButton.h"

#include <QKeyEvent>

namespace orvanta {

CommandButton::CommandButton(const QString& caption, QWidget* parent)
    : QPushButton(caption, parent)
{
    setAutoDefault(false);
    setDefault(false);
    connect(this, &QAbstractButton::clicked, this, [this] { emit Click(); });
}

void CommandButton::keyPressEvent(QKeyEvent* event)
{
    // A button that is not auto-default hands Enter on to its window; here it is pressed
    // as with Space. A held key presses once.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (!event->isAutoRepeat()) click();
        event->accept();
        return;
    }
    QPushButton::keyPressEvent(event);
}

}  // namespace orvanta
