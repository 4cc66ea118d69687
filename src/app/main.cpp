#include "frmInput.h"

#include "orvanta/Version.h"
#include "services/QtDesktop.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvanta"));
    QApplication::setApplicationVersion(QString::fromLatin1(orvanta::kVersion));
    // Wayland matches the window to its desktop entry by this name.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(orvanta::kApplicationId));

    orvanta::QtDesktop desktop;
    orvanta::frmInput window(desktop);
    window.show();
    return app.exec();
}
