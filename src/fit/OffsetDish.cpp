#include "fit/OffsetDish.h"

#include <cmath>
#include <stdexcept>

#include "base/Angles.h"

namespace orvanta::fit {

OffsetFocus OffsetFocusFromTapes(double width, double length, double depth)
{
    const bool finite = std::isfinite(width) && std::isfinite(length) && std::isfinite(depth);
    if (!finite || !(width > 0) || !(length > 0) || !(depth > 0))
        throw std::invalid_argument("the width, the length and the depth must be positive lengths");
    if (width > length)
        throw std::invalid_argument(
            "the width (across the short axis) is more than the length (along the long "
            "axis): measure W across, H along");

    // In the plane of the axes, the surface is z = x^2 / (4 f), the focus at (0, f). The rim's
    // circle seen along the axis has diameter W and its centre at 2 f tan(tilt): there the
    // rim plane's slope equals the surface's.
    OffsetFocus o;
    const double f = width * width * width / (16 * depth * length);
    const double tilt = std::acos(width / length);
    o.focalLength = f;
    o.rimTiltDeg = Degrees(tilt);
    const double centre = 2 * f * std::tan(tilt);
    const double x1 = centre - width / 2;
    const double x2 = centre + width / 2;
    const double z1 = x1 * x1 / (4 * f);
    // A point of a paraboloid is as far from the focus as from the directrix z = -f.
    o.lowerRimFromAxis = x1;
    o.focusToLowerRim = z1 + f;
    o.focusToUpperRim = x2 * x2 / (4 * f) + f;
    o.focusAlongRim = -x1 * std::cos(tilt) + (f - z1) * std::sin(tilt);
    o.focusAboveRimPlane = x1 * std::sin(tilt) + (f - z1) * std::cos(tilt);

    // Seen from the focus, a point at x is 2 atan(x / 2f) off the axis.
    const double psi1 = 2 * std::atan(x1 / (2 * f));
    const double psi2 = 2 * std::atan(x2 / (2 * f));
    const double aim = (psi1 + psi2) / 2;
    const double half = (psi2 - psi1) / 2;
    o.feedAimDeg = Degrees(aim);
    o.feedAimFromRimNormalDeg = Degrees(aim - tilt);
    o.feedHalfAngleDeg = Degrees(half);
    o.fOverDEquivalent = 1 / (4 * std::tan(half / 2));
    return o;
}

}  // namespace orvanta::fit
