/*
 * Turns the tool's picture, curve and map requests into the views the drawing code paints, and
 * returns the picture's bytes for the tool to write. Each format starts from its FormatNames entry
 * and gets its painters as lambdas, so nothing is painted until a request comes in. The png
 * painters make sure of the GUI application first, while the svg painters here go straight to the
 * drawing code.
 */
#include "tools/orvanta-build/FluxFormats.h"

#include <tuple>

#include "drawing/CurvePicture.h"
#include "drawing/DeviationMap.h"
#include "drawing/FluxPicture.h"
#include "drawing/PatternPicture.h"
#include "tools/orvanta-build/GuiApplication.h"

namespace orvanta::tools {

namespace {

drawing::FluxView viewOf(const PictureRequest& q)
{
    return drawing::FluxViewOf(q.trace, q.result, QString::fromStdString(q.unit), q.scale, q.colours);
}

// Needs q.pattern to be set, as it is dereferenced untested; the painters below check it before
// they call this.
drawing::PatternView patternOf(const PictureRequest& q)
{
    const PatternPictureRequest& p = *q.pattern;
    drawing::PatternView view =
        drawing::PatternViewOf(p.pattern, p.result, p.twoPlanes, QString::fromStdString(p.title));
    view.measured = p.measured;
    return view;
}

drawing::CurveView curveOf(const CurveRequest& q)
{
    drawing::CurveView view;
    view.title = QString::fromStdString(q.title);
    view.xLabel = QString::fromStdString(q.xLabel);
    view.yLabel = QString::fromStdString(q.yLabel);
    for (const auto& [x, y] : q.points) view.points.emplace_back(x, y);
    for (const CurveRequest::Mark& m : q.marks)
        view.marks.push_back({m.vertical, m.at, QString::fromStdString(m.label)});
    // A range of 0 to 100 sets yFrom to 0 and yTo to 100; without one both keep the defaults of
    // CurveView.
    if (q.yRange) std::tie(view.yFrom, view.yTo) = *q.yRange;
    return view;
}

// Fills both painters of a picture format and leaves write and run empty, so the format is served
// inside this process.
FileFormat picture(const char* name, std::function<std::string(const PictureRequest&)> render,
                   std::function<std::string(const CurveRequest&)> renderCurve)
{
    FileFormat f = NamedFormat(name, FormatUse::Picture);
    f.render = std::move(render);
    f.renderCurve = std::move(renderCurve);
    return f;
}

// A map format gets paint alone; its render and renderCurve stay empty and must not be called.
FileFormat map(const char* name, std::function<std::string(const MapRequest&)> paint)
{
    FileFormat f = NamedFormat(name, FormatUse::Map);
    f.paint = std::move(paint);
    return f;
}

}  // namespace

std::vector<FileFormat> MapToolFormats()
{
    return {
        map("png",
            [](const MapRequest& q) {
                EnsureGuiApplication();
                return drawing::DeviationPng(q.check, QString::fromStdString(q.unit)).toStdString();
            }),
        map("svg",
            [](const MapRequest& q) {
                return drawing::DeviationSvg(q.check, QString::fromStdString(q.unit)).toStdString();
            }),
    };
}

std::vector<FileFormat> FluxToolFormats()
{
    return {
        picture(
            "png",
            [](const PictureRequest& q) {
                EnsureGuiApplication();
                // A set pattern takes precedence: the request's own trace and result are then not
                // read.
                if (q.pattern) return drawing::PatternPng(patternOf(q)).toStdString();
                return drawing::FluxPng(viewOf(q)).toStdString();
            },
            [](const CurveRequest& q) {
                EnsureGuiApplication();
                return drawing::CurvePng(curveOf(q)).toStdString();
            }),
        picture(
            "svg",
            [](const PictureRequest& q) {
                if (q.pattern) return drawing::PatternSvg(patternOf(q)).toStdString();
                return drawing::FluxSvg(viewOf(q)).toStdString();
            },
            [](const CurveRequest& q) { return drawing::CurveSvg(curveOf(q)).toStdString(); }),
    };
}

}  // namespace orvanta::tools
