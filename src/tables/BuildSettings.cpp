/*
 * Drives the build options from one table: their defaults, parsing, wording of allowed values and
 * range checks. Text enters through SetOption, which stores a well-formed value before its range
 * is tested, since that range can depend on a radius or unit set later. CheckSettings then tests
 * the settings as a whole, and CheckedSettings wraps settings that passed, together with their
 * focal length. A rejected value comes back as a Refusal that names the key, the message and the
 * allowed values.
 */
#include "tables/BuildSettings.h"

#include <charconv>
#include <cmath>
#include <iterator>
#include <stdexcept>
#include <string>

#include "dish/InputChecks.h"

namespace orvanta::tables {

namespace {

// Shared by the option table and effectiveOverlap, so the default on show and the one applied come
// from the same figure.
constexpr double kDefaultOverlapMm = 10;

// Whole, Number and Optional each fill one of the three member pointers and leave the others null.
// SetOption and OptionValue find an option's storage by testing which pointer is set; rows with an
// empty field, such as the unit, are handled by their kind instead.
constexpr OptionField Whole(int BuildSettings::*field)
{
    return {field, nullptr, nullptr};
}
constexpr OptionField Number(double BuildSettings::*field)
{
    return {nullptr, field, nullptr};
}
constexpr OptionField Optional(std::optional<double> BuildSettings::*field)
{
    return {nullptr, nullptr, field};
}

// Maxima the problem itself does not give: a hole or a sheet as wide as the radius leaves no
// dish; sunlight at the ground stays below 1400 W/m^2, so 2000 leaves room for a
// concentrating set-up; seams and page overlaps wider than 5 cm only waste material; a sun
// wider than 100 mrad (twenty times the real one) models no mirror error worth building.
constexpr OptionInfo kOptions[] = {
    {"segments", "S", "Segments", OptionKind::EvenInteger, 2, true, 1000, true, RangeScale::Fixed, 16,
     "straight pieces across the dish; each half-rib has S/2", Whole(&BuildSettings::segments), "", false},
    {"unit",
     "U",
     "Unit",
     OptionKind::Unit,
     0,
     true,
     0,
     true,
     RangeScale::Fixed,
     0,
     "unit of every length: in, mm, cm, m or ft",
     {},
     ""},
    {"ribs", "M", "Ribs", OptionKind::Integer, 3, true, 360, true, RangeScale::Fixed, 8,
     "ribs (spokes) the hoops run between", Whole(&BuildSettings::ribs), ""},
    {"pieces", "P", "Ring pieces", OptionKind::Integer, 1, true, 64, true, RangeScale::Fixed, 1,
     "pieces each flat ring is cut in", Whole(&BuildSettings::pieces), ""},
    {"petals", "k", "Petals", OptionKind::Integer, 3, true, 360, true, RangeScale::Fixed, 12,
     "petals (gores) the surface is cut in", Whole(&BuildSettings::petals), ""},
    {"stations", "n", "Petal stations", OptionKind::Integer, 2, true, 10000, true, RangeScale::Fixed, 21,
     "stations along a petal, evenly spaced in arc length", Whole(&BuildSettings::stations), ""},
    {"hole", "r", "Central hole", OptionKind::Number, 0, true, 1, false, RangeScale::Radius, 0,
     "radius of a central hole the petals stop at, below the dish radius", Number(&BuildSettings::hole), ""},
    {"thickness", "t", "Sheet thickness", OptionKind::Number, 0, true, 1, false, RangeScale::Radius, 0,
     "thickness of the reflector sheet on the ribs, below the radius", Number(&BuildSettings::thickness), ""},
    {"irradiance", "G", "Irradiance", OptionKind::Number, 0, true, 2000, true, RangeScale::Fixed, 1000,
     "sunlight on the aperture in W/m^2", Number(&BuildSettings::irradiance), "W/m^2"},
    {"reflectance", "R", "Reflectance", OptionKind::Number, 0, true, 1, true, RangeScale::Fixed, 0.85,
     "share of the sunlight the surface reflects", Number(&BuildSettings::reflectance), ""},
    {"sun-angle", "a", "Sun angle", OptionKind::Number, 0, false, 100, true, RangeScale::Fixed,
     kSunAngularRadiusMrad,
     "angular radius of the sun in mrad, which sets the spot sizes (the sun's own is 4.65 mrad, 0.2664 deg)",
     Number(&BuildSettings::sunAngle), "mrad", false},
    {"seam", "w", "Seam allowance", OptionKind::Number, 0, true, 50, true, RangeScale::Millimetres, 0,
     "allowance drawn beside each cut edge, up to 50 mm", Number(&BuildSettings::seam), ""},
    {"paper",
     "PAPER",
     "Paper",
     OptionKind::Paper,
     0,
     true,
     0,
     true,
     RangeScale::Fixed,
     0,
     "paper of drawings: a4, letter, a3, tabloid, a2, a1 or a0",
     {},
     ""},
    {"overlap", "L", "Page overlap", OptionKind::Number, 0, true, 50, true, RangeScale::Millimetres,
     kDefaultOverlapMm, "overlap of neighbouring tiled pages, up to 50 mm", Optional(&BuildSettings::overlap),
     ""},
    {"dxf-version",
     "V",
     "DXF version",
     OptionKind::DxfVersion,
     0,
     true,
     0,
     true,
     RangeScale::Fixed,
     0,
     "version of --format dxf: r2000, or r12 (LINE, ARC and POLYLINE only, no labels) for laser cutters",
     {},
     "",
     false},
};

// The one list of DXF versions: key lookup, parsing and the allowed text all walk it, so a new row
// reaches all three.
struct DxfVersionRow {
    DxfVersion version;
    std::string_view key;
};
constexpr DxfVersionRow kDxfVersions[] = {{DxfVersion::R2000, "r2000"}, {DxfVersion::R12, "r12"}};

// Turns a bound or default from the table into the settings' unit. With a radius of 12 the hole's
// maximum of 1 becomes 12; with inches the seam's 50 mm is multiplied by 1/25.4.
double scaleFactor(RangeScale scale, const BuildSettings& settings)
{
    switch (scale) {
    case RangeScale::Radius:
        return settings.radius();
    case RangeScale::Millimetres:
        return 1 / MillimetresPerUnit(settings.unit);
    case RangeScale::Fixed:
        break;
    }
    return 1;
}

// Up to six significant digits: bounds such as 50 mm in inches stay readable.
std::string shortNumber(double v)
{
    // 50 mm in inches is 1.968503..., which comes out as "1.9685". This is for messages;
    // PlainNumber keeps the full precision.
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 6);
    return std::string(buf, r.ptr);
}

std::string quoted(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}

Refusal refusal(const OptionInfo& option, const BuildSettings& settings, std::string_view text)
{
    // The allowed text is kept on its own as well as inside the message, so a caller can show it
    // without taking the sentence apart.
    std::string allowed = AllowedText(option, settings);
    return {std::string(option.key), "must be " + allowed + ", not " + quoted(text), allowed};
}

bool inRange(double v, const Range& r)
{
    // Both tests are written so that a NaN fails them and counts as out of range.
    const bool aboveMin = r.minIncluded ? v >= r.min : v > r.min;
    const bool belowMax = r.maxIncluded ? v <= r.max : v < r.max;
    return aboveMin && belowMax;
}

// Decimal notation as for the dimensions, with an optional exponent written right after it
// ("1e-9", "2,5E3"): no nan or inf.
std::optional<double> readNumber(std::string_view text, std::string_view sep)
{
    std::string_view exponent;
    // The exponent is split off first because IsNumber judges the plain decimal part alone. With
    // "," as separator, "2,5E3" gives the exponent "3" and the text "2,5", is rebuilt as "2.5e3"
    // and read as 2500.
    const std::size_t e = text.find_first_of("eE");
    if (e != std::string_view::npos) {
        exponent = text.substr(e + 1);
        while (!exponent.empty() && (exponent.back() == ' ' || exponent.back() == '\t'))
            exponent.remove_suffix(1);
        // The sign is dropped just for this digit check; the exponent itself keeps it, so "1e-9"
        // stays small. "1e", "1e+" and "1e2.5" are refused here.
        std::string_view digits = exponent;
        if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
            return std::nullopt;
        text = text.substr(0, e);
        // Refuses an exponent with nothing before it ("e5") or with a blank before the e ("1 e5").
        if (text.empty() || text.back() == ' ' || text.back() == '\t') return std::nullopt;
    }
    if (!IsNumber(text, sep)) return std::nullopt;
    std::string plain;
    // Rebuilds the text in the form std::from_chars reads: it takes no leading plus and no blanks,
    // and its decimal point is always "." whatever the locale.
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '+') {
            ++i;
        } else if (!sep.empty() && sep != "." && text.compare(i, sep.size(), sep) == 0) {
            plain += '.';
            i += sep.size();
        } else {
            plain += c;
            ++i;
        }
    }
    if (!exponent.empty())
        plain += "e" + std::string(exponent.front() == '+' ? exponent.substr(1) : exponent);
    double v = 0;
    const auto r = std::from_chars(plain.data(), plain.data() + plain.size(), v);
    // The whole text must be used up. A value beyond the doubles, such as "1e999", is reported as
    // an error by from_chars and refused too.
    if (r.ec != std::errc() || r.ptr != plain.data() + plain.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Plain digits with an optional sign and blanks around, as for the dimensions.
std::optional<long> readInteger(std::string_view text)
{
    long v = 0;
    std::string_view t = text;
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
    // from_chars accepts a minus but no plus, so the plus goes first.
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    // Blanks or a lone plus leave nothing to read. The length limit counts a minus sign and
    // leading zeros as well.
    if (t.empty() || t.size() > 12) return std::nullopt;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    // Trailing characters refuse the text, so "12.5" and "12a" are not read as 12.
    if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return std::nullopt;
    return v;
}

}  // namespace

BuildSettings::BuildSettings()
{
    // Fills the plain fields from the table. The optional overlap is left unset on purpose: its
    // default is a length in millimetres, and staying unset lets it follow a unit chosen later.
    // Rows that scale with the radius or the unit and are filled here default to 0, which no later
    // change of scale alters.
    for (const OptionInfo& o : kOptions) {
        if (o.field.whole) this->*o.field.whole = static_cast<int>(o.defaultValue);
        if (o.field.number) this->*o.field.number = o.defaultValue * scaleFactor(o.scale, *this);
    }
}

double BuildSettings::effectiveOverlap() const
{
    // An overlap given by the builder is already in the settings' unit; just the default needs
    // converting, to about 0.394 in inches.
    return overlap ? *overlap : kDefaultOverlapMm / MillimetresPerUnit(unit);
}

// Returns an empty view for a version without a row in the table.
std::string_view DxfVersionKey(DxfVersion version)
{
    for (const DxfVersionRow& r : kDxfVersions)
        if (r.version == version) return r.key;
    return {};
}

// The match is exact and case-sensitive: "r12" is known, "R12" is not.
std::optional<DxfVersion> ParseDxfVersion(std::string_view key)
{
    for (const DxfVersionRow& r : kDxfVersions)
        if (r.key == key) return r.version;
    return std::nullopt;
}

const std::vector<OptionInfo>& BuildOptions()
{
    // Built on the first call and kept for the rest of the program, so the pointers FindOption
    // hands out stay valid.
    static const std::vector<OptionInfo> options(std::begin(kOptions), std::end(kOptions));
    return options;
}

// Null when no option has the key; callers must test for it before SetOption, which takes a
// reference.
const OptionInfo* FindOption(std::string_view key)
{
    for (const OptionInfo& o : BuildOptions())
        if (o.key == key) return &o;
    return nullptr;
}

// The bounds hold for the settings as they are now. After a change of unit or diameter they must
// be resolved again.
Range ResolveRange(const OptionInfo& option, const BuildSettings& settings)
{
    const double factor = scaleFactor(option.scale, settings);
    return {option.min * factor, option.minIncluded, option.max * factor, option.maxIncluded};
}

// Words the allowed values for messages: a list of keys for the kinds that pick from a set, a
// range for the numeric ones. Segments give "an even whole number from 2 to 1000", and the seam in
// inches "a number from 0 to 1.9685 (50 mm)".
std::string AllowedText(const OptionInfo& option, const BuildSettings& settings)
{
    switch (option.kind) {
    case OptionKind::Unit: {
        std::string t = "one of";
        for (LengthUnit u : kLengthUnits) t += " " + std::string(UnitKey(u));
        return t;
    }
    case OptionKind::Paper: {
        std::string t = "one of";
        for (Paper p : kPapers) t += " " + std::string(PaperKey(p));
        return t;
    }
    case OptionKind::DxfVersion: {
        std::string t = "one of";
        for (const DxfVersionRow& r : kDxfVersions) t += " " + std::string(r.key);
        return t;
    }
    case OptionKind::Integer:
    case OptionKind::EvenInteger:
    case OptionKind::Number:
        break;
    }
    const Range r = ResolveRange(option, settings);
    std::string t = option.kind == OptionKind::EvenInteger ? "an even whole number"
                    : option.kind == OptionKind::Integer   ? "a whole number"
                                                           : "a number";
    // An excluded bound changes the wording: the sun angle reads "above 0 to 100", the hole "from
    // 0 to less than" the radius.
    t += r.minIncluded ? " from " : " above ";
    t += shortNumber(r.min);
    t += r.maxIncluded ? " to " : " to less than ";
    // Options are read before the dimensions: until then the radius has no value to quote.
    if (option.scale == RangeScale::Radius && !(settings.radius() > 0)) return t + "the radius";
    t += shortNumber(r.max);
    if (option.scale == RangeScale::Radius)
        t += " (the radius)";
    else if (option.scale == RangeScale::Millimetres && settings.unit != LengthUnit::Millimetre)
        t += " (" + shortNumber(option.max) + " mm)";
    return t;
}

std::string DimensionAllowedText()
{
    return "a number above 0 to " + PlainNumber(kMaxBuildDimension);
}

// Parses the text by the option's kind and stores it, returning nothing on success. On a refusal
// the settings are left as they were. Evenness and range are not tested here: "7" for segments is
// stored, and CheckSettings refuses it later.
std::optional<Refusal> SetOption(BuildSettings& settings, const OptionInfo& option, std::string_view text,
                                 std::string_view sep)
{
    const OptionField& field = option.field;
    switch (option.kind) {
    case OptionKind::Unit:
        if (const auto u = ParseUnit(text)) {
            settings.unit = *u;
            return std::nullopt;
        }
        return refusal(option, settings, text);
    case OptionKind::Paper:
        if (const auto p = ParsePaper(text)) {
            settings.paper = *p;
            return std::nullopt;
        }
        return refusal(option, settings, text);
    case OptionKind::DxfVersion:
        if (const auto v = ParseDxfVersion(text)) {
            settings.dxfVersion = *v;
            return std::nullopt;
        }
        return refusal(option, settings, text);
    case OptionKind::Integer:
    case OptionKind::EvenInteger: {
        const std::optional<long> v = readInteger(text);
        // Whole numbers far outside every range are refused before they are narrowed.
        if (!v || !field.whole || *v < -1000000 || *v > 1000000) return refusal(option, settings, text);
        // The check above keeps the value within a million either way, so the cast to int loses
        // nothing.
        settings.*field.whole = static_cast<int>(*v);
        return std::nullopt;
    }
    case OptionKind::Number: {
        const std::optional<double> v = readNumber(text, sep);
        if (!v) return refusal(option, settings, text);
        if (field.number)
            settings.*field.number = *v;
        else if (field.optionalNumber)
            settings.*field.optionalNumber = *v;
        else
            return refusal(option, settings, text);
        return std::nullopt;
    }
    }
    return refusal(option, settings, text);
}

// Gives every numeric option as a double, in the settings' unit. An unset optional yields its
// scaled default, and options without a numeric field yield 0, so callers have to handle unit,
// paper and DXF version by kind.
double OptionValue(const BuildSettings& settings, const OptionInfo& option)
{
    const OptionField& field = option.field;
    if (field.whole) return settings.*field.whole;
    if (field.number) return settings.*field.number;
    if (field.optionalNumber) {
        const std::optional<double>& v = settings.*field.optionalNumber;
        return v ? *v : option.defaultValue * scaleFactor(option.scale, settings);
    }
    return 0;
}

// Compares the value, not whether the builder typed it: segments set to 16 by hand still count as
// default.
bool IsDefault(const BuildSettings& settings, const OptionInfo& option)
{
    switch (option.kind) {
    case OptionKind::Unit:
        return settings.unit == BuildSettings().unit;
    case OptionKind::Paper:
        // The default paper depends on the unit, so the same chosen paper can be the default under
        // one unit and not under another.
        return !settings.paper || *settings.paper == DefaultPaper(settings.unit);
    case OptionKind::DxfVersion:
        return settings.dxfVersion == BuildSettings().dxfVersion;
    case OptionKind::Integer:
    case OptionKind::EvenInteger:
    case OptionKind::Number:
        break;
    }
    // An unset optional is the default by definition and needs no comparison of doubles.
    if (option.field.optionalNumber && !(settings.*option.field.optionalNumber)) return true;
    return OptionValue(settings, option) == option.defaultValue * scaleFactor(option.scale, settings);
}

std::optional<double> ReadDecimal(std::string_view text, std::string_view sep)
{
    return readNumber(text, sep);
}

// Returns the first problem found, or nothing when the settings hold. The dimensions come first,
// because the focal length divides by the depth and the ranges of hole and thickness need a valid
// radius.
std::optional<Refusal> CheckSettings(const BuildSettings& settings)
{
    for (const auto& [key, value] :
         {std::pair {"diameter", settings.diameter}, std::pair {"depth", settings.depth}}) {
        // Negating the whole condition also catches a NaN, which fails both comparisons.
        if (!(value > 0 && value <= kMaxBuildDimension)) {
            const std::string allowed = DimensionAllowedText();
            return Refusal {key, "must be " + allowed + ", not " + quoted(PlainNumber(value)), allowed};
        }
    }
    // A dish so flat or so deep that its focal length leaves the doubles has no table.
    const double f = FocalLength(settings);
    // isnormal refuses zero, subnormals, infinity and NaN. The square is tested by itself because
    // a tiny diameter can underflow: 1e-200 squared is 0, though the diameter is above 0.
    if (!std::isnormal(f) || !std::isnormal(settings.diameter * settings.diameter)) {
        const std::string allowed = "a depth whose focal length D^2/(16 d) is a finite number above 0";
        return Refusal {"depth", "must be " + allowed + ", not " + quoted(PlainNumber(settings.depth)),
                        allowed};
    }
    for (const OptionInfo& option : kOptions) {
        // These kinds hold an enum value rather than a number, so there is no range to test.
        if (option.kind == OptionKind::Unit || option.kind == OptionKind::Paper
            || option.kind == OptionKind::DxfVersion)
            continue;
        const double v = OptionValue(settings, option);
        // The cast is reached just for even-integer options, whose value comes from an int field.
        const bool even = option.kind != OptionKind::EvenInteger || static_cast<long>(v) % 2 == 0;
        if (!std::isfinite(v) || !even || !inRange(v, ResolveRange(option, settings)))
            return refusal(option, settings, PlainNumber(v));
    }
    return std::nullopt;
}

// Focal length of a paraboloid from its diameter and depth: 48 across and 8 deep gives 2304 / 128
// = 18. The depth must not be 0, which CheckSettings makes sure of before it calls this.
double FocalLength(const BuildSettings& settings)
{
    return settings.diameter * settings.diameter / (16 * settings.depth);
}

// Does no checking itself. Check and Of both run CheckSettings before they get here, so the focal
// length stored is a normal number.
CheckedSettings::CheckedSettings(const BuildSettings& settings)
    : settings_(settings)
    , focalLength_(FocalLength(settings))
{
}

// For input that may be wrong: the refusal is returned as a value for the caller to show.
std::variant<CheckedSettings, Refusal> CheckedSettings::Check(const BuildSettings& settings)
{
    if (std::optional<Refusal> r = CheckSettings(settings)) return std::move(*r);
    return CheckedSettings(settings);
}

// For settings expected to hold: a refusal is thrown as std::invalid_argument, with text such as:
// segments must be an even whole number from 2 to 1000, not "7".
CheckedSettings CheckedSettings::Of(const BuildSettings& settings)
{
    if (const std::optional<Refusal> r = CheckSettings(settings))
        throw std::invalid_argument(r->key + " " + r->message);
    return CheckedSettings(settings);
}

// Writes the shortest digits that read back as the same double, so 0.85 stays "0.85".
std::string PlainNumber(double value)
{
    // Negative zero compares equal to 0 as well, so it never prints as "-0".
    if (value == 0) return "0";
    char buf[64];
    const double a = std::fabs(value);
    // Ordinary sizes are written without an exponent; outside these limits fixed notation could
    // run to hundreds of digits and overflow the buffer, so 1e-9 becomes "1e-09".
    const auto format = a >= 1e-6 && a < 1e16 ? std::chars_format::fixed : std::chars_format::general;
    const auto r = std::to_chars(buf, buf + sizeof buf, value, format);
    return std::string(buf, r.ptr);
}

}  // namespace orvanta::tables
