/*
 * Starts Qt once per process so that text can be painted without a display.
 */
#include "tools/orvanta-build/GuiApplication.h"

#include "tools/orvanta-build/QtMessages.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <memory>

namespace orvanta::tools {

void EnsureGuiApplication()
{
    if (QCoreApplication::instance() != nullptr) return;
    RouteQtMessages();
    // QGuiApplication keeps references to argc and argv, so they must live as long as it does.
    static int argc = 1;
    static char name[] = "orvanta-build";
    static char* argv[] = {name, nullptr};
    // Read while the application is constructed, so it has to be set before.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static std::unique_ptr<QGuiApplication> app = std::make_unique<QGuiApplication>(argc, argv);
}

}  // namespace orvanta::tools
