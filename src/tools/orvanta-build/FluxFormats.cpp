#include "tools/orvanta-build/FluxFormats.h"

#include <QGuiApplication>

#include <memory>

#include "drawing/FluxPicture.h"
#include "tools/orvanta-build/GuiApplication.h"

namespace orvanta::tools {

namespace {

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
