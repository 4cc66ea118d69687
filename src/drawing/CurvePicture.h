#pragma once

#include <QByteArray>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <limits>
#include <vector>

// A curve against time as a picture: the pot's heat-up, the intercept after aiming. Axes
// with ticks and labels, the curve, and dashed lines across at a level or up at a moment,
// each with its label. The PNG and the SVG share one layout.

namespace orvanta::drawing {

struct CurveMark {
    bool vertical = false;  // up at x = at; else across at y = at
    double at = 0;
    QString label;
};

struct CurveView {
    QString title;
    QString xLabel, yLabel;
    std::vector<QPointF> points;  // x rising
    std::vector<CurveMark> marks;
    // The y axis's span; unset (NaN): the points' and the marks', out to whole ticks.
    double yFrom = std::numeric_limits<double>::quiet_NaN();
    double yTo = std::numeric_limits<double>::quiet_NaN();
};

// Size of the picture at scale 1, in pixels (PNG) and user units (SVG).
inline constexpr int kCurvePictureWidth = 640;
inline constexpr int kCurvePictureHeight = 480;

// Where the plot lies in the picture at scale 1.
QRectF CurvePlotArea();

// Painted at the given scale; needs a QGuiApplication (for the fonts).
QImage CurveImage(const CurveView& view, double scale = 1);
QByteArray CurvePng(const CurveView& view, double scale = 1);
// Plain SVG text: the curve as path "curve", each mark as a path "mark" beside its label's
// text. Needs no QGuiApplication.
QByteArray CurveSvg(const CurveView& view);

}  // namespace orvanta::drawing
