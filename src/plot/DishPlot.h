#pragma once

#include "dish/DishCalculation.h"

#include <cstdint>
#include <string_view>

namespace orvanta {

class DrawingSurface;

// The dish cross-section on a drawing surface, in the steps a calculation run calls one
// by one. Everything goes to the persistent image, underneath the hover marks.
namespace DishPlot {

constexpr int kFocalPointWidth = 8;
constexpr int kFitPointWidth = 6;
constexpr int kLineWidth = 1;
constexpr double kFontSize = 10.0;

}  // namespace DishPlot

// Removes the background picture and anything drawn, then draws into the persistent image.
void preparePlot(DrawingSurface& surface);
// (-0.6 m, 1.1 m) top-left to (0.6 m, -0.1 m) bottom-right: y grows upward, the vertex sits
// at the horizontal centre, one twelfth of the height above the bottom edge.
void setPlotScale(DrawingSurface& surface, float maxDimension);
// The focal length in red, a little left of the axis and above the focal point.
void printFocalLength(DrawingSurface& surface, double focalLength, std::string_view sep);
// Focal point, the axis from the vertex up to it, and the fit points.
void drawFocusAndFitPoints(DrawingSurface& surface, const DishCalculation& calc);
// The dish: one polyline from the left rim through every sample, handed to the surface at
// once; each sample's x as its single-precision loop value, its y rounded to single.
void drawDishPolyline(DrawingSurface& surface, const DishCalculation& calc);
// Shows the area and lets it repaint; later drawing is transient again.
void finishPlot(DrawingSurface& surface);

// All of the above, in order, from a finished calculation.
void drawDishPlot(DrawingSurface& surface, const DishCalculation& calc, std::string_view sep);

}  // namespace orvanta
