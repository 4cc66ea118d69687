#include "services/AuthorContact.h"

#include "base/RuntimeError.h"
#include "services/Desktop.h"

#include <exception>
#include <new>

namespace orvanta {

QString MailLink()
{
    return QStringLiteral("mailto:") + QString::fromUtf8(kAuthorContactAddress)
           + QStringLiteral("?subject=Orvanta Program Feedback&body=Comments on the Program");
}

void Navigate(Desktop& desktop, const QString& text)
{
    try {
        // Whether a mail program took the link is not the program's concern.
        static_cast<void>(desktop.openMailLink(text));
    } catch (const RuntimeError&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw RuntimeError(err::OutOfMemory);
    } catch (const std::exception& e) {
        throw RuntimeError(err::PathFileAccess, e.what());
    }
}

}  // namespace orvanta
