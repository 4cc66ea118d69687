/*
 * Draws a finished dish calculation as a fixed sequence of calls on a DrawingSurface, which holds
 * the state the steps share: scale, current point, pen width and text settings. The scale has to
 * be set before anything is drawn, because the surface turns user units into pixels at each call.
 * Switching AutoRedraw off at the end paints the collected operations into the persistent image.
 */
#include "DishPlot.h"

#include "Colours.h"
#include "DrawingSurface.h"

#include "dish/NumberFormat.h"

#include <QPointF>

#include <algorithm>
#include <vector>

namespace orvanta {

void preparePlot(DrawingSurface& surface)
{
    surface.setPictureNone();
    surface.setAutoRedraw(true);
}

void setPlotScale(DrawingSurface& surface, float maxDimension)
{
    const double m = maxDimension;
    surface.Scale(static_cast<float>(-0.6 * m), static_cast<float>(1.1 * m), static_cast<float>(0.6 * m),
                  static_cast<float>(-0.1 * m));
}

void printFocalLength(DrawingSurface& surface, double focalLength, std::string_view sep)
{
    // Reads the scale back, so setPlotScale must have run. With m = 10 the width is 12 and the
    // height -12, which puts the text at x = -0.6 and, since subtracting a negative height moves
    // up, at y = focal length + 1.
    surface.setCurrentX(static_cast<float>(0.0 - static_cast<double>(surface.ScaleWidth()) / 20.0));
    surface.setCurrentY(static_cast<float>(focalLength - static_cast<double>(surface.ScaleHeight()) / 12.0));
    surface.setForeColor(colours::kRed);
    surface.setFontSize(DishPlot::kFontSize);
    surface.Print(QString::fromStdString(Format0_00(focalLength, sep)));
}

void drawFocusAndFitPoints(DrawingSurface& surface, const DishCalculation& calc)
{
    const auto f = static_cast<float>(calc.FocalLength);
    surface.setDrawWidth(DishPlot::kFocalPointWidth);
    surface.PSet(0.0f, f, colours::kRed);

    surface.setDrawWidth(DishPlot::kLineWidth);
    // PSet left the current point on the focal point, so it goes back to the vertex before LineTo.
    surface.setCurrentX(0.0f);
    surface.setCurrentY(0.0f);
    surface.LineTo(0.0f, f, colours::kRed);

    surface.setDrawWidth(DishPlot::kFitPointWidth);
    // A missing regression or a negative count draws no points, and a count above FitPoints.size()
    // is cut to that size.
    const std::int32_t count = calc.Regression ? calc.Regression->XYCount() : 0;
    const auto n =
        std::min<std::size_t>(count > 0 ? static_cast<std::size_t>(count) : 0u, calc.FitPoints.size());
    for (std::size_t i = 0; i < n; ++i) {
        surface.PSet(static_cast<float>(calc.FitPoints[i].X), static_cast<float>(calc.FitPoints[i].Y),
                     colours::kDishBlue);
    }
}

void drawDishPolyline(DrawingSurface& surface, const DishCalculation& calc)
{
    surface.setDrawWidth(DishPlot::kLineWidth);
    surface.setCurrentX(static_cast<float>(calc.FitPoints[0].X));
    surface.setCurrentY(static_cast<float>(calc.FitPoints[0].Y));
    std::vector<QPointF> points;
    points.reserve(calc.SamplePoints.size());
    for (const XYPoint& p : calc.SamplePoints)
        points.emplace_back(static_cast<float>(p.X), static_cast<float>(p.Y));
    surface.PolylineTo(points, colours::kDishBlue);
}

void finishPlot(DrawingSurface& surface)
{
    surface.setUpdatesEnabled(true);
    surface.show();
    // Comes after all plot drawing: anything drawn later lands in the transient layer.
    surface.setAutoRedraw(false);
}

void drawDishPlot(DrawingSurface& surface, const DishCalculation& calc, std::string_view sep)
{
    preparePlot(surface);
    setPlotScale(surface, calc.MaxDimension);
    printFocalLength(surface, calc.FocalLength, sep);
    drawFocusAndFitPoints(surface, calc);
    drawDishPolyline(surface, calc);
    finishPlot(surface);
}

}  // namespace orvanta
