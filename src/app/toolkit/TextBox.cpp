/*
 * Offers a character key to the KeyPress handlers before QLineEdit acts on it, so that a handler
 * can swallow the key.
 */
#include "TextBox.h"

#include <QKeyEvent>

namespace orvanta {

TextBox::TextBox(QWidget* parent)
    : QLineEdit(parent)
{
}

void TextBox::keyPressEvent(QKeyEvent* event)
{
    int code = 0;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        code = 13;
    else if (event->key() == Qt::Key_Backspace)
        code = 8;
    else if (event->key() == Qt::Key_Escape)
        code = 27;
    else if (event->text().size() == 1 && event->text().at(0).unicode() != 127)
        code = event->text().at(0).unicode();

    if (code == 0) {  // not a character key (arrows, Delete, ...): no KeyPress
        QLineEdit::keyPressEvent(event);
        return;
    }

    // A directly connected handler has run when emit returns, so code then holds its answer; any
    // non-zero value lets the original event through unchanged.
    emit KeyPress(code);
    if (code == 0) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

}  // namespace orvanta
