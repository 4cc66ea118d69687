#pragma once

namespace orvanta {

// Every angle of the program is turned with this one value.
inline constexpr double kPi = 3.14159265358979323846;

// The one conversion between the two: tables, drawings, the tracer and the tools turn
// angles alike.
constexpr double Degrees(double radians)
{
    return radians * (180 / kPi);
}
constexpr double Radians(double degrees)
{
    return degrees * (kPi / 180);
}

// The sun's angular radius, half the angle its disc spans: 4.65 mrad (0.2664 degrees). It
// sets every spot size and concentration unless a build asks for another.
inline constexpr double kSunAngularRadius = 0.00465;  // rad
inline constexpr double kSunAngularRadiusMrad = 4.65;

}  // namespace orvanta
