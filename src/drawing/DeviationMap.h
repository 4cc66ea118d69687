#pragma once

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QString>

#include "analysis/MeasuredCheck.h"

// Where a measured dish departs from the paraboloid fitted to it, as a picture. A cloud is
// seen along z: each point coloured by its normal residual on a diverging bar in the points'
// unit (blue below the surface, red above), the fitted rim and the vertex. A profile is seen
// from the side: the points, the fitted and the design parabola, and below them the
// residuals on an axis of their own, magnified. The PNG and the SVG share one layout.

namespace orvanta::drawing {

inline constexpr int kDeviationMapWidth = 640;
inline constexpr int kDeviationMapHeight = 560;

// The colour of a residual as a share of the bar's end, -1 (blue) through 0 (white) to 1
// (red); beyond the ends, the ends' colours.
QRgb DeviationColour(double share);

// Where the points lie in the picture at scale 1: a cloud's plot (x left to right, y bottom
// to top, one scale for both) and its colour bar; a profile's plot and the residuals' strip.
QRectF DeviationPlotArea(fit::PointsLayout layout);
QRectF DeviationBarArea();
QRectF DeviationResidualArea();

// Painted at the given scale; needs a QGuiApplication (for the fonts). unit: the points'
// unit symbol, for the axes and the bar.
QImage DeviationImage(const analysis::MeasuredCheck& check, const QString& unit, double scale = 1);
QByteArray DeviationPng(const analysis::MeasuredCheck& check, const QString& unit, double scale = 1);

// Plain SVG text: the points as circles in group "points" (an outlier with a dark ring), a
// cloud's rim as polyline "rim" and its vertex as group "vertex", the bar as rect "bar"
// filled by gradient "diverging"; a profile's parabolas as polylines "fit" and "design"
// and its residuals as circles in group "residuals". Needs no QGuiApplication.
QByteArray DeviationSvg(const analysis::MeasuredCheck& check, const QString& unit);

}  // namespace orvanta::drawing
