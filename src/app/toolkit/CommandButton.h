#pragma once

#include <QPushButton>

namespace orvanta {

// A push button that is never a default button, so Enter in a text box never presses one
// behind the user's back. A focused button takes Enter as well as Space. click() presses it
// from code: Click() runs before click returns.
class CommandButton : public QPushButton {
    Q_OBJECT
public:
    explicit CommandButton(const QString& caption = QString(), QWidget* parent = nullptr);

signals:
    void Click();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace orvanta
