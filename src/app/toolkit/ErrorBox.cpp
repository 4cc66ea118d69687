/*
 * Turns what a handler throws into a value and then into a message: RunWithErrorBox runs its body
 * through CatchHandlerError and passes a caught error to ShowError, which hands the text from
 * ErrorMessageText to the Desktop.
 */
#include "ErrorBox.h"

#include "base/ErrorReport.h"
#include "services/Desktop.h"

namespace orvanta {

QString ErrorMessageText(const QString& numberText, const QString& description)
{
    // Number 7 with the description "Out of memory" ends the text with "Error Number 7 : Out of
    // memory".
    return QStringLiteral("There was an Error\r\n\r\nThe Error was: Error Number ") + numberText
           + QStringLiteral(" : ") + description;
}

void ShowError(Desktop& desktop, QWidget* parent, const QString& context, const QString& numberText,
               const QString& description)
{
    Q_UNUSED(context);
    desktop.messageBox(parent, ErrorMessageText(numberText, description), QStringLiteral("Error"));
}

std::optional<HandlerError> CatchHandlerError(const std::function<void()>& body)
{
    try {
        body();
    } catch (...) {
        // The command-line tools' ladder, so that both word a failure alike.
        const ErrorReport report = ReportException(std::current_exception());
        // The number and text are copied out here, so the caller deals with the failure after the
        // catch block has ended.
        return HandlerError {report.number, QString::fromStdString(report.description)};
    }
    return std::nullopt;
}

void RunWithErrorBox(Desktop& desktop, QWidget* parent, const QString& context,
                     const std::function<void()>& body)
{
    if (const auto error = CatchHandlerError(body))
        ShowError(desktop, parent, context, QString::number(error->number), error->description);
}

}  // namespace orvanta
