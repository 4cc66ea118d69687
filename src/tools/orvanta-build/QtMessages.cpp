/*
 * Installs one of two Qt message handlers, chosen from the environment at the moment of the call;
 * a later change to the variable has no effect until the next call.
 */
#include "tools/orvanta-build/QtMessages.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace orvanta::tools {

namespace {

void DropMessage(QtMsgType, const QMessageLogContext&, const QString&)
{
}

void ForwardMessage(QtMsgType, const QMessageLogContext&, const QString& message)
{
    std::fprintf(stderr, "%s\n", qPrintable(message));
}

}  // namespace

void RouteQtMessages()
{
    const char* debug = std::getenv("ORVANTA_QT_DEBUG");
    // Only the exact value "1" forwards messages; unset, empty or "true" drops them.
    qInstallMessageHandler(debug != nullptr && std::strcmp(debug, "1") == 0 ? ForwardMessage : DropMessage);
}

}  // namespace orvanta::tools
