#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace orvanta {

class Desktop;

// The text of the application's error box. The context names the failing procedure
// for the programmer and is not shown.
QString ErrorMessageText(const QString& numberText, const QString& description);

// The application's error box: a modal message titled "Error" with an OK button.
void ShowError(Desktop& desktop, QWidget* parent, const QString& context, const QString& numberText,
               const QString& description);

// What a handler threw, as the error box shows it.
struct HandlerError {
    int number = 0;
    QString description;
};

// The error path the handlers share: runs body and returns what it threw, a RuntimeError
// as it is, exhausted memory as error 7, any other standard exception as error 51 with
// its message; nothing when body returned normally.
std::optional<HandlerError> CatchHandlerError(const std::function<void()>& body);

// Runs body through CatchHandlerError and shows a failure in the error box.
void RunWithErrorBox(Desktop& desktop, QWidget* parent, const QString& context,
                     const std::function<void()>& body);

}  // namespace orvanta
