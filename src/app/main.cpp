#include "app/toolkit/ProgramOptions.h"
#include "app/toolkit/SettingsScope.h"
#include "app/main-window/frmInput.h"

#include "orvanta/Version.h"
#include "services/QtDesktop.h"

#include <QApplication>

#include <iostream>

int main(int argc, char* argv[])
{
    // Before QApplication, which needs a display: --help and --version need none.
    if (const auto status = orvanta::HandleProgramOptions(std::vector<std::string>(argv + 1, argv + argc),
                                                          orvanta::kVersion, std::cout, std::cerr))
        return *status;

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvanta"));
    QApplication::setApplicationVersion(QString::fromLatin1(orvanta::kVersion));
    // Wayland matches the window to its desktop entry by this name.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(orvanta::kApplicationId));

    // Keeps the file dialog's remembered folders out of the user's configuration.
    const orvanta::TemporarySettingsScope settingsScope;
    orvanta::QtDesktop desktop;
    orvanta::frmInput window(desktop);
    window.show();
    return app.exec();
}
