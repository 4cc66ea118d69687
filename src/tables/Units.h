#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "base/Angles.h"

namespace orvanta::tables {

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
