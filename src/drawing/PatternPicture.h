#pragma once

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

#include "optics/Radio.h"

// The radio pattern as a picture: the gain in dBi against the angle off the axis, the dish as
// built in its principal planes and the design's smooth dish dashed beside it, the half-power
// width and the first sidelobe marked. The PNG and the SVG share one layout, so the command
// line and the Build window show the same picture.

namespace orvanta::drawing {

struct PatternView {
    std::vector<double> angleDeg;  // ascending
    std::vector<double> gainDbi;  // through a panel's centre
    std::vector<double> gainDbiSeam;  // through a seam; drawn when twoPlanes
    std::vector<double> smoothDbi;
    bool twoPlanes = false;
    bool measured = false;  // the dish as measured, its planes x-z and y-z
    double gainDbi0 = 0;  // on the axis, as built
    std::optional<double> hpbwDeg;
    std::optional<double> firstSidelobeDb;  // to the on-axis gain
    QString title;
};

PatternView PatternViewOf(const optics::RadioPattern& pattern, const optics::RadioResult& result,
                          bool twoPlanes, const QString& title);

inline constexpr int kPatternPictureWidth = 640;
inline constexpr int kPatternPictureHeight = 420;

// Where the curves lie in the picture at scale 1: angle left to right over the view's
// angles, gain bottom to top over PatternGainRange.
QRectF PatternPlotArea();
// The gain axis's ends: whole tens of dB from 50 dB below the peak to just above it.
std::pair<double, double> PatternGainRange(const PatternView& view);

// Painted at the given scale; needs a QGuiApplication (for the fonts).
QImage PatternImage(const PatternView& view, double scale = 1);
QByteArray PatternPng(const PatternView& view, double scale = 1);
// Plain SVG text: the curves as polylines "built", "seam" and "smooth", the marks as lines
// "hpbw" and "sidelobe". Needs no QGuiApplication.
QByteArray PatternSvg(const PatternView& view);

}  // namespace orvanta::drawing
