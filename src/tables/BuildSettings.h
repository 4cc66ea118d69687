#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tables/Units.h"

namespace orvanta::tables {

// The largest diameter or depth a build takes, in its unit. The window keeps to the whole
// numbers of its dimension boxes; the command line takes any number above 0 up to this.
inline constexpr double kMaxBuildDimension = 1e6;

// What a DXF drawing is written as: R2000 with lightweight polylines and the unit in its
// header, or R12's LINE, ARC and POLYLINE only, which laser-cutter software reads.
enum class DxfVersion { R2000, R12 };

std::string_view DxfVersionKey(DxfVersion version);  // "r2000", "r12"
std::optional<DxfVersion> ParseDxfVersion(std::string_view key);

// Everything a build is computed and drawn from. All lengths are in `unit`. A new record
// holds every option at the default of the option table (BuildOptions).
struct BuildSettings {
    BuildSettings();

    double diameter = 0;  // D, above 0 and at most kMaxBuildDimension
    double depth = 0;  // d
    int segments;  // S, even; each half-rib has N = S/2 pieces
    LengthUnit unit = LengthUnit::Inch;
    int ribs;  // M spokes carrying the hoops
    int pieces;  // P pieces each ring is cut in
    // Each ring's own count, ring 1 first, when the rings are cut in different counts (then
    // `pieces` is the largest of them); empty: `pieces` for every ring.
    std::vector<int> ringPieces;
    int petals;  // k gores of the paraboloid
    int stations;  // n stations along a petal
    double hole;  // radius of the central hole the petals stop at
    double thickness;  // t of the reflector sheet on the ribs
    double irradiance;  // G, W/m^2
    double reflectance;
    double sunAngle;  // angular radius of the sun, mrad
    double seam;  // w, the allowance drawn beside a cut edge
    std::optional<Paper> paper;  // unset: DefaultPaper(unit)
    std::optional<double> overlap;  // L between tiled pages; unset: 10 mm in the unit
    DxfVersion dxfVersion = DxfVersion::R2000;

    int halfPieces() const { return segments / 2; }
    int piecesOfRing(int ring) const  // ring from 1
    {
        const auto k = static_cast<std::size_t>(ring - 1);
        return ring >= 1 && k < ringPieces.size() ? ringPieces[k] : pieces;
    }
    double radius() const { return diameter / 2; }
    // In radians; the default is kSunAngularRadius itself, not its round trip through mrad.
    double sunAngularRadius() const
    {
        return sunAngle == kSunAngularRadiusMrad ? kSunAngularRadius : sunAngle / 1000;
    }
    Paper effectivePaper() const { return paper ? *paper : DefaultPaper(unit); }
    double effectiveOverlap() const;
};

// How an option's text is read.
enum class OptionKind { Integer, EvenInteger, Number, Unit, Paper, DxfVersion };

// What an option's bounds are measured in: as written, times the dish radius R, or
// millimetres expressed in the build's unit.
enum class RangeScale { Fixed, Radius, Millimetres };

// The field of BuildSettings an option is stored in: exactly one pointer is set for the
// numeric kinds; Unit, Paper and DxfVersion have fields of their own type.
struct OptionField {
    int BuildSettings::*whole = nullptr;
    double BuildSettings::*number = nullptr;
    std::optional<double> BuildSettings::*optionalNumber = nullptr;  // unset: the default
};

// One row of the option table that the command line and the Build window both read, so
// that every range, default and field exists once.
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
    double defaultValue;  // in the scale's terms; unused for Unit, Paper and DxfVersion
    std::string_view help;
    OptionField field;
    std::string_view symbol;  // unit of a Fixed-scale number ("W/m^2", "mrad"); lengths take the build's
    bool buildWindowField = true;  // the Build window has a field for it (segments come from the main window)
};

// The options in the order they are checked and listed. Bounds the problem leaves open are
// chosen here: hole and thickness below the radius, irradiance up to 2000 W/m^2, seam and
// page overlap up to 50 mm, the sun's angular radius up to 100 mrad.
// A new option is a field of BuildSettings and a row of the table (BuildSettings.cpp): the
// default, orvanta-build's parsing, checks and --help, the JSON settings and the template's
// CSV follow from the row (buildWindowField false until the Build window shows it).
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
// "a number above 0 to 1000000": what DIAMETER and DEPTH may be.
std::string DimensionAllowedText();

// Why a value was refused: the option and a text naming the value and what is allowed.
struct Refusal {
    std::string key;  // option key, or "diameter" / "depth"
    std::string message;  // "must be an even whole number from 2 to 1000, not \"7\""
    std::string allowed;  // "an even whole number from 2 to 1000"
};

// Reads an option's text (plain decimal notation, "." or sep as decimal separator) into the
// settings. A text that is no value of the option's kind is refused here; ranges that hang
// on other settings are left to CheckSettings.
std::optional<Refusal> SetOption(BuildSettings& settings, const OptionInfo& option, std::string_view text,
                                 std::string_view sep = ".");
// The current value of a numeric option, as SetOption would store it.
double OptionValue(const BuildSettings& settings, const OptionInfo& option);
// Whether the option holds its default (an overlap left unset, a paper left to the unit).
bool IsDefault(const BuildSettings& settings, const OptionInfo& option);

// A decimal number as the options and the tools' dimensions are read: blanks around, a sign,
// digits with "." or sep, and an optional exponent right after them ("1e-9"); none for any
// other text (nan, inf, a value past the doubles included).
std::optional<double> ReadDecimal(std::string_view text, std::string_view sep = ".");

// The first value out of its range, dimensions first, then options in table order.
std::optional<Refusal> CheckSettings(const BuildSettings& settings);

// The focal length D^2 / (16 d), in the settings' unit.
double FocalLength(const BuildSettings& settings);

// Settings that CheckSettings has passed, with their focal length: made once per request
// and handed on, so that whoever is given one need not check again.
class CheckedSettings {
public:
    // The settings checked, or why they are refused.
    static std::variant<CheckedSettings, Refusal> Check(const BuildSettings& settings);
    // The same, throwing std::invalid_argument with the refusal's text.
    static CheckedSettings Of(const BuildSettings& settings);

    const BuildSettings& operator*() const { return settings_; }
    const BuildSettings* operator->() const { return &settings_; }
    double focalLength() const { return focalLength_; }

private:
    explicit CheckedSettings(const BuildSettings& settings);

    BuildSettings settings_;
    double focalLength_;
};

// A number as people type it: plain decimals while that is exact and short ("100000",
// "0.25"), the shortest exponent form otherwise; "0" for negative zero.
std::string PlainNumber(double value);

}  // namespace orvanta::tables
