/*
 * Geometry tests against a clip rectangle whose y grows from top to bottom: one trims a line
 * segment to it, the other tells whether a ring's outline can show in it.
 */
#include "Clipping.h"

#include <algorithm>
#include <cmath>

namespace orvanta {

bool clipSegment(double& x0, double& y0, double& x1, double& y1, const ClipRect& r)
{
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return false;
    const double dx = x1 - x0;
    const double dy = y1 - y0;
    // For each edge, a negative p means the segment enters across it and a positive p that it
    // leaves. The part inside runs from the largest entering t to the smallest leaving t. From
    // (-10, 5) to (30, 15) with x limited to 0..20, t0 is 0.25 and t1 is 0.75, giving (0, 7.5) and
    // (20, 12.5).
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - r.left, r.right - x0, y0 - r.top, r.bottom - y0};
    const double edge[4] = {r.left, r.right, r.top, r.bottom};
    double t0 = 0.0;
    double t1 = 1.0;
    int e0 = -1;
    int e1 = -1;
    for (int i = 0; i < 4; ++i) {
        // Parallel to this edge, or a single point: it is either outside for good or not limited
        // by this edge.
        if (p[i] == 0.0) {
            if (q[i] < 0.0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0) {
            if (t > t1) return false;
            if (t > t0) {
                t0 = t;
                e0 = i;
            }
        } else {
            if (t < t0) return false;
            if (t < t1) {
                t1 = t;
                e1 = i;
            }
        }
    }
    // Interpolate from the nearer end.
    const auto along = [](double a, double b, double t) {
        return t < 0.5 ? a + t * (b - a) : b - (1.0 - t) * (b - a);
    };
    const auto cut = [&](double t, int e, double& x, double& y) {
        // The cut coordinate is set to the edge itself, so rounding cannot leave it slightly
        // outside.
        if (e < 2) {
            x = edge[e];
            y = along(y0, y1, t);
        } else {
            x = along(x0, x1, t);
            y = edge[e];
        }
    };
    // The cuts go into copies because cut still reads the uncut endpoints. An end with no edge
    // recorded keeps its exact value.
    double ax = x0, ay = y0, bx = x1, by = y1;
    if (e0 >= 0) cut(t0, e0, ax, ay);
    if (e1 >= 0) cut(t1, e1, bx, by);
    x0 = ax;
    y0 = ay;
    x1 = bx;
    y1 = by;
    return true;
}

bool ringTouches(double cx, double cy, double radius, double width, const ClipRect& r)
{
    if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(radius)) return false;
    // Clamping the centre gives the rectangle's nearest point, or the centre itself when it lies
    // inside. It needs left <= right and top <= bottom.
    const double nx = std::clamp(cx, r.left, r.right) - cx;
    const double ny = std::clamp(cy, r.top, r.bottom) - cy;
    if (std::hypot(nx, ny) > radius + width)
        return false;  // the nearest point of the rectangle lies outside the ring
    const double fx = std::max(std::fabs(r.left - cx), std::fabs(r.right - cx));
    const double fy = std::max(std::fabs(r.top - cy), std::fabs(r.bottom - cy));
    return std::hypot(fx, fy) >= radius - width;  // else even the farthest corner is inside
}

}  // namespace orvanta
