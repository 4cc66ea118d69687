#pragma once

namespace orvanta {

// Pixel-space geometry of the drawing surface, in double precision, kept apart from any
// widget so it can be checked on its own.
struct ClipRect {
    double left;
    double top;
    double right;
    double bottom;
};

// Cuts the segment (x0, y0)-(x1, y1) to r (Liang-Barsky). False when nothing of it lies
// in r or an end is not finite. A cut end lies exactly on the edge it was cut at; an end
// inside is kept as it is, so a far-away end never costs the visible part its precision.
bool clipSegment(double& x0, double& y0, double& x1, double& y1, const ClipRect& r);

// Whether a ring of radius r and pen width w around (cx, cy) shows any of r: false when it
// misses the rectangle or encloses it whole.
bool ringTouches(double cx, double cy, double radius, double width, const ClipRect& r);

}  // namespace orvanta
