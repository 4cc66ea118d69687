#include "tools/build/FluxFormats.h"

#include <QGuiApplication>

#include <memory>

#include "drawing/FluxPicture.h"
#include "tools/build/QtMessages.h"

namespace orvanta::tools {

namespace {

// The PNG's text needs the font database, which needs a GUI application; the tool shows no
// window, so it runs on the offscreen platform.
void EnsureGuiApplication()
{
    if (QCoreApplication::instance() != nullptr) return;
    RouteQtMessages();
    static int argc = 1;
    static char name[] = "orvanta-build";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static std::unique_ptr<QGuiApplication> app = std::make_unique<QGuiApplication>(argc, argv);
}

drawing::FluxView viewOf(const FluxRequest& q)
{
    return drawing::FluxViewOf(q.trace, q.result, QString::fromStdString(q.unit), q.scale);
}

}  // namespace

std::vector<FluxFormat> FluxToolFormats()
{
    return {
        {"png", "a heat map of the flux with its colour bar, the receiver's outline and the 90 % circle",
         [](const FluxRequest& q) {
             EnsureGuiApplication();
             const QByteArray bytes = drawing::FluxPng(viewOf(q));
             return bytes.toStdString();
         }},
        {"svg", "the same picture as SVG",
         [](const FluxRequest& q) { return drawing::FluxSvg(viewOf(q)).toStdString(); }},
    };
}

}  // namespace orvanta::tools
