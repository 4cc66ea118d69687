#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "fit/MeasuredPoints.h"

namespace orvanta::fit {

// Points further than this many robust standard deviations (1.4826 times the median absolute
// deviation) from the fitted surface are outliers.
inline constexpr double kOutlierSigmas = 3.5;

// The design a measured dish is held against.
struct DesignDish {
    double diameter = 0;
    double depth = 0;
};

struct CheckOptions {
    // A cloud's axis may lean: fit its direction too (6 parameters instead of 4).
    bool tilt = false;
    // Report the fit without the outliers instead of the fit of every point.
    bool dropOutliers = false;
    std::optional<DesignDish> design;
};

// A paraboloid of revolution in the points' frame: a point p has the local coordinates
// p' = toLocal (p - vertex), and the surface is z' = (x'^2 + y'^2) / (4 focalLength).
struct FittedParaboloid {
    double focalLength = 0;
    std::array<double, 3> vertex {};
    std::array<std::array<double, 3>, 3> toLocal {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};  // rows x', y', axis
    double halfPathPiston = 0;  // the fitted points' mean half-path residual
};

// One point against a surface, all lengths in the points' unit:
// - vertical: along the axis, positive above the surface (on the focus's side);
// - normal: along the surface's normal, to first order in the residual;
// - halfPath: half the change of the path of a ray reflected to the focus, less the
//   fit's piston (a path change common to every ray does not move the beam);
// - fittedZ: the z of the surface on the point's line parallel to the axis.
struct PointResidual {
    double fittedZ = 0;
    double vertical = 0;
    double normal = 0;
    double halfPath = 0;
};

PointResidual ResidualOf(const FittedParaboloid& surface, const MeasuredPoint& p);

// What a check of measured points finds. Lengths are in the points' unit; the comments give
// each field's key.
struct CheckResult {
    PointsLayout layout = PointsLayout::Cloud;
    std::size_t points = 0;  // points: every point read, outliers included
    std::size_t ribs = 0;  // ribs (profile)
    double focalLength = 0;  // focal_length
    double focalLengthError = 0;  // focal_length_error: one standard error
    double vertexX = 0;  // vertex_x (profile: the radius of the vertex)
    std::optional<double> vertexY;  // vertex_y (cloud)
    double vertexZ = 0;  // vertex_z
    // With tilt: the axis leans from z toward +x by tiltXDeg and toward +y by tiltYDeg.
    std::optional<double> tiltXDeg;  // tilt_x_deg
    std::optional<double> tiltYDeg;  // tilt_y_deg
    // The fit's correlation between a lean and the vertex's shift the same way: near -1 or
    // +1 the data cannot tell one from the other.
    std::optional<double> tiltShiftCorrelationX;  // tilt_shift_correlation_x (tilt_x_deg, vertex_x)
    std::optional<double> tiltShiftCorrelationY;  // tilt_shift_correlation_y (tilt_y_deg, vertex_y)
    // Over the fitted points (without the outliers when they were dropped):
    double rmsVertical = 0;  // rms_vertical
    double rmsNormal = 0;  // rms_normal
    double rmsHalfPath = 0;  // rms_half_path
    double peakHigh = 0;  // peak_high: the largest vertical residual (the highest point above)
    double peakLow = 0;  // peak_low: the smallest (the lowest point below, negative)
    // outliers: points beyond kOutlierSigmas robust sigmas of a fit made without them (fit,
    // flag, fit without the flagged, until the set holds still).
    std::size_t outliers = 0;
    bool outliersDropped = false;  // the surface is the fit without them
    double robustSigma = 0;  // the robust standard deviation of vertical residuals they are judged by
    // A cloud's roundness: z' = A x'^2 + B y'^2 + C x'y' + D x' + E y' + F in the axis's frame.
    std::optional<double> focalLengthMajor;  // focal_length_major: along the flatter direction
    std::optional<double> focalLengthMinor;  // focal_length_minor
    std::optional<double> ellipseAxisDeg;  // ellipse_axis_deg: the flatter direction seen along z, from x
    std::optional<double> rmsVerticalElliptical;  // rms_vertical_elliptical
    // The design surface moved (not bent) to fit the points best along the fitted axis.
    std::optional<double> designFocalLength;  // design_focal_length: D^2 / (16 d)
    std::optional<double> designRmsDeviation;  // design_rms_deviation: vertical
    std::optional<double> designPeakDeviation;  // design_peak_deviation: the largest, signed

    FittedParaboloid surface;
    std::vector<std::uint8_t> outlier;  // 1 for each outlier, in the points' order
};

// Fits a paraboloid to measured points: a profile as z = a (r - r0)^2 + z0 (r0 = 0 unless
// the profile reaches across the centre, further than a tenth of its radius each side), a
// cloud as z = a (x^2 + y^2) + b x + c y + e, or with tilt as a paraboloid of any axis.
// Points that cannot give a dish (too few, on a line or a plane, curving down) are refused
// with std::invalid_argument.
CheckResult CheckMeasuredDish(const MeasuredPoints& points, const CheckOptions& options = {});

}  // namespace orvanta::fit
