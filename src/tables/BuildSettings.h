#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tables/Units.h"

namespace orvanta::tables {

// Everything a build is computed and drawn from. All lengths are in `unit`.
struct BuildSettings {
    double diameter = 0;  // D, 1..32766; the tools pass the whole number the dimension check reads
    double depth = 0;  // d
    int segments = 16;  // S, even; each half-rib has N = S/2 pieces
    LengthUnit unit = LengthUnit::Inch;
    int ribs = 8;  // M spokes carrying the hoops
    int pieces = 1;  // P pieces each ring is cut in
    int petals = 12;  // k gores of the paraboloid
    int stations = 21;  // n stations along a petal
    double hole = 0;  // radius of the central hole the petals stop at
    double thickness = 0;  // t of the reflector sheet on the ribs
    double irradiance = 1000;  // G, W/m^2
    double reflectance = 0.85;
    double seam = 0;  // w, the allowance drawn beside a cut edge
    std::optional<Paper> paper;  // unset: DefaultPaper(unit)
    std::optional<double> overlap;  // L between tiled pages; unset: 10 mm in the unit

    int halfPieces() const { return segments / 2; }
    double radius() const { return diameter / 2; }
    Paper effectivePaper() const { return paper ? *paper : DefaultPaper(unit); }
    double effectiveOverlap() const;
};

// How an option's text is read.
enum class OptionKind { Integer, EvenInteger, Number, Unit, Paper };

// What an option's bounds are measured in: as written, times the dish radius R, or
// millimetres expressed in the build's unit.
enum class RangeScale { Fixed, Radius, Millimetres };

// One row of the option table that the command line and the Build window both read, so
// that every range and default exists once.
struct OptionInfo {
    std::string_view key;  // "segments", given as --segments
    std::string_view valueName;  // "S"
    std::string_view label;  // "Segments", for a window
    OptionKind kind;
    double min;
    bool minIncluded;
    double max;
    bool maxIncluded;
    RangeScale scale;
    double defaultValue;  // in the scale's terms; unused for Unit and Paper
    std::string_view help;
};

// The options in the order they are checked and listed. Bounds the problem leaves open are
// chosen here: hole and thickness below the radius, irradiance up to 2000 W/m^2, seam and
// page overlap up to 50 mm.
const std::vector<OptionInfo>& BuildOptions();
const OptionInfo* FindOption(std::string_view key);

struct Range {
    double min;
    bool minIncluded;
    double max;
    bool maxIncluded;
};

// The bounds of a numeric option for these settings (the radius and unit they hold).
Range ResolveRange(const OptionInfo& option, const BuildSettings& settings);
// "an even whole number from 2 to 1000", "a number from 0 to less than 18", "in, mm, ...".
std::string AllowedText(const OptionInfo& option, const BuildSettings& settings);

// Why a value was refused: the option and a text naming the value and what is allowed.
struct Refusal {
    std::string key;  // option key, or "diameter" / "depth"
    std::string message;  // "must be an even whole number from 2 to 1000, not \"7\""
};

// Reads an option's text (plain decimal notation, "." or sep as decimal separator) into the
// settings. A text that is no value of the option's kind is refused here; ranges that hang
// on other settings are left to CheckSettings.
std::optional<Refusal> SetOption(BuildSettings& settings, const OptionInfo& option, std::string_view text,
                                 std::string_view sep = ".");
// The current value of a numeric option, as SetOption would store it.
double OptionValue(const BuildSettings& settings, const OptionInfo& option);

// The first value out of its range, dimensions first, then options in table order.
std::optional<Refusal> CheckSettings(const BuildSettings& settings);

}  // namespace orvanta::tables
