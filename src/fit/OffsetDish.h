#pragma once

namespace orvanta::fit {

// An offset dish (a satellite dish) is the piece of a paraboloid that a plane cuts off to
// one side of the axis. Its rim is an ellipse, W across the short axis and H along the long
// one, and seen along the paraboloid's axis it is a circle of diameter W; d is the deepest
// gap between the surface and a straightedge laid along the long axis, square to the
// straightedge. Lengths in any one unit; the comments give each field's key.
struct OffsetFocus {
    double focalLength = 0;  // focal_length: W^3 / (16 d H)
    double rimTiltDeg = 0;  // rim_tilt_deg: the rim plane against the aperture plane, acos(W / H)
    double lowerRimFromAxis = 0;  // lower_rim_from_axis: the rim point nearest the axis, off it
    double focusToLowerRim = 0;  // focus_to_lower_rim
    double focusToUpperRim = 0;  // focus_to_upper_rim
    double focusAboveRimPlane = 0;  // focus_above_rim_plane: square to the rim plane
    double focusAlongRim = 0;  // focus_along_rim: its foot on the long axis, from the lower rim
    // The feed aims at the middle of the angle the rim spans at the focus.
    double feedAimDeg = 0;  // feed_aim_deg: from the paraboloid's axis, toward the dish
    double feedAimFromRimNormalDeg = 0;  // feed_aim_from_rim_normal_deg
    double feedHalfAngleDeg = 0;  // feed_half_angle_deg: half the angle the rim spans
    double fOverDEquivalent = 0;  // f_over_d_equivalent: the centred dish a feed sees alike
};

// From the three tape measures; refuses with std::invalid_argument anything but positive
// finite lengths with W <= H.
OffsetFocus OffsetFocusFromTapes(double width, double length, double depth);

}  // namespace orvanta::fit
