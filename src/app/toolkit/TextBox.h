#pragma once

#include <QLineEdit>

namespace orvanta {

// A one-line text box whose KeyPress passes the typed character's code by reference:
// a handler that sets it to 0 discards the key. Enter arrives as 13, Backspace as 8,
// Escape as 27.
class TextBox : public QLineEdit {
    Q_OBJECT
public:
    explicit TextBox(QWidget* parent = nullptr);

signals:
    // Connect directly only: the handler writes through the reference.
    void KeyPress(int& keyAscii);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace orvanta
