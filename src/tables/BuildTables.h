#pragma once

#include <optional>
#include <vector>

#include "tables/BuildSettings.h"

namespace orvanta::tables {

// Everything below is computed from exact doubles of the true parabola y = r^2 / (4f),
// not from the listing's single-precision samples. Lengths are in the settings' unit,
// angles in degrees. Every function refuses settings that CheckSettings refuses
// (std::invalid_argument with the refusal's text).

struct DishProperties {
    double focalLength;  // f = D^2 / (16 d)
    double fOverD;  // D / (16 d)
    double rimAngleDeg;  // psi, from the focus between the axis and the rim
    double apertureArea;  // pi R^2
    double surfaceArea;  // of the paraboloid
    double ribArcLength;  // meridian arc from the vertex to the rim
    double volume;  // pi R^2 d / 2
    double focusToRim;  // f + d
    double focusAboveRim;  // f - d, negative when the rim rises above the focus
    double powerW;  // G A rho, the aperture in m^2
    // The spots and concentrations are ideal limits for a perfect mirror and a sun of angular
    // radius theta (settings.sunAngle).
    double sunAngleDeg;  // theta
    double spotParaxial;  // 2 f tan(theta)
    std::optional<double> spotFlat;  // disc in the focal plane; none when psi + theta >= 90
    double spotBall;  // ball at the focus, 2 (f + d) sin(theta)
    std::optional<double> concentrationFlat;  // aperture area over the flat spot's disc
    double concentrationBall;  // aperture area over the ball's cross-section
};

// The ends of a straight piece of the half-profile, from r_{j-1} to r_j.
struct PieceSpan {
    double r1, y1, r2, y2;
};

// One straight piece of a half-rib, from r1 to r2, counted from the vertex out.
struct RibPiece : PieceSpan {
    int piece;  // 1..N
    double length;
    double slopeDeg;  // atan2(dy, dr)
    double innerJointDeg;  // included angle at the inner end, on the concave (focus) side; at the
                           // vertex with the mirror piece
    double bendDeg;  // 180 - innerJointDeg: the turn towards the focus a bender sets there
    // With a sheet (thickness > 0) the rib is cut t under the straight pieces: this piece
    // moved by t along its normal, between the offset edge's points, as the rib drawing cuts it.
    PieceSpan cut {};  // all 0 without a sheet
    double cutLength = 0;
};

struct Hoop {
    int hoop;  // 1..N, N at the rim
    double radius;
    double circumference;
    double chord;  // straight hoop piece between two of the M ribs
};

// The cone a piece sweeps about the axis, developed flat as an annular sector.
struct Ring : PieceSpan {
    int ring;  // 1..N; ring 1 is a full cone
    double slant;  // L
    double outerRadius;  // r2 L / (r2 - r1)
    double innerRadius;  // r1 L / (r2 - r1)
    double angleDeg;  // of the whole sector, below 360
    double pieceAngleDeg;
    // Each of the P pieces' arcs as straight chord and the sagitta (its height over the chord),
    // to mark the arcs out without a trammel.
    double outerChord, outerSagitta;
    double innerChord, innerSagitta;
};

// A station across one of the k petals, evenly spaced in meridian arc length.
struct PetalStation {
    int station;  // 0..n-1, from the hole (or vertex) to the rim
    double s;  // arc length from the vertex
    double r;
    double y;
    double halfWidth;  // pi r / k, half the arc of the parallel the petal covers
};

// A joint of the rib's edge under the sheet: where the straight pieces on either side, each
// moved by the sheet's thickness along its own normal to the convex side, meet (the rim's
// joint: the last piece moved alone).
struct OffsetPoint {
    int point;  // 0..2N, x = -R + point R / N
    double x, y;
    double xOffset, yOffset;
};

DishProperties ComputeProperties(const BuildSettings& settings);
std::vector<RibPiece> ComputeRibs(const BuildSettings& settings);
std::vector<Hoop> ComputeHoops(const BuildSettings& settings);
std::vector<Ring> ComputeRings(const BuildSettings& settings);
std::vector<PetalStation> ComputePetals(const BuildSettings& settings);
std::vector<OffsetPoint> ComputeOffset(const BuildSettings& settings);
// The same of settings checked already, without checking them again.
DishProperties ComputeProperties(const CheckedSettings& settings);
std::vector<RibPiece> ComputeRibs(const CheckedSettings& settings);
std::vector<Hoop> ComputeHoops(const CheckedSettings& settings);
std::vector<Ring> ComputeRings(const CheckedSettings& settings);
std::vector<PetalStation> ComputePetals(const CheckedSettings& settings);
std::vector<OffsetPoint> ComputeOffset(const CheckedSettings& settings);

// The meridian arc length from the vertex to radius r of a parabola with focal length f,
// and its inverse (Newton's method; s is strictly increasing).
double ArcLength(double f, double r);
double RadiusAtArcLength(double f, double s);

}  // namespace orvanta::tables
