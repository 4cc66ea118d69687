#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace orvanta::tables {

// Every angle of the build and its drawings is turned with this one value.
inline constexpr double kPi = 3.14159265358979323846;

// The one conversion between the two: tables, drawings and tools turn angles alike.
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

// The length unit every length of a build is given and shown in.
enum class LengthUnit { Inch, Millimetre, Centimetre, Metre, Foot };

inline constexpr std::array<LengthUnit, 5> kLengthUnits = {
    LengthUnit::Inch, LengthUnit::Millimetre, LengthUnit::Centimetre, LengthUnit::Metre, LengthUnit::Foot};

std::string_view UnitKey(LengthUnit unit);  // "in", "mm", "cm", "m", "ft"
std::string_view UnitName(LengthUnit unit);  // "inches", "millimetres", ...
std::optional<LengthUnit> ParseUnit(std::string_view key);
double MillimetresPerUnit(LengthUnit unit);  // for drawings at true size
// Decimals a length is shown with: about a hundredth of a millimetre in every unit.
int LengthDecimals(LengthUnit unit);
double SquareMetresPerSquareUnit(LengthUnit unit);

// What a number stands for; decides the unit it is shown with.
enum class Quantity { Text, Count, Length, Angle, Area, Volume, Power, Ratio };

// The unit symbol of a quantity in plain ASCII ("in", "in^2", "deg", "W"); empty for
// counts, ratios and texts.
std::string_view UnitSymbol(Quantity quantity, LengthUnit unit);

// Paper for drawings: ISO A sizes and the two North American ones.
enum class Paper { A4, Letter, A3, Tabloid, A2, A1, A0 };

inline constexpr std::array<Paper, 7> kPapers = {Paper::A4, Paper::Letter, Paper::A3, Paper::Tabloid,
                                                 Paper::A2, Paper::A1,     Paper::A0};

struct PaperSize {
    double widthMm;  // portrait
    double heightMm;
};

std::string_view PaperKey(Paper paper);  // "a4", "letter", ...
std::optional<Paper> ParsePaper(std::string_view key);
PaperSize PaperSizeMm(Paper paper);
// Letter where inches and feet are the custom, A4 elsewhere.
Paper DefaultPaper(LengthUnit unit);

}  // namespace orvanta::tables
