#include "tables/BuildSettings.h"

#include <charconv>
#include <cmath>
#include <string>

#include "dish/InputChecks.h"

namespace orvanta::tables {

namespace {

constexpr double kDefaultOverlapMm = 10;

// Maxima the problem itself does not give: a hole or a sheet as wide as the radius leaves no
// dish; sunlight at the ground stays below 1400 W/m^2, so 2000 leaves room for a
// concentrating set-up; seams and page overlaps wider than 5 cm only waste material.
const std::vector<OptionInfo> kOptions = {
    {"segments", "S", "Segments", OptionKind::EvenInteger, 2, true, 1000, true, RangeScale::Fixed, 16,
     "straight pieces across the dish; each half-rib has S/2"},
    {"unit", "U", "Unit", OptionKind::Unit, 0, true, 0, true, RangeScale::Fixed, 0,
     "unit of every length: in, mm, cm, m or ft"},
    {"ribs", "M", "Ribs", OptionKind::Integer, 3, true, 360, true, RangeScale::Fixed, 8,
     "ribs (spokes) the hoops run between"},
    {"pieces", "P", "Ring pieces", OptionKind::Integer, 1, true, 64, true, RangeScale::Fixed, 1,
     "pieces each flat ring is cut in"},
    {"petals", "k", "Petals", OptionKind::Integer, 3, true, 360, true, RangeScale::Fixed, 12,
     "petals (gores) the surface is cut in"},
    {"stations", "n", "Petal stations", OptionKind::Integer, 2, true, 10000, true, RangeScale::Fixed, 21,
     "stations along a petal, evenly spaced in arc length"},
    {"hole", "r", "Central hole", OptionKind::Number, 0, true, 1, false, RangeScale::Radius, 0,
     "radius of a central hole the petals stop at, below the dish radius"},
    {"thickness", "t", "Sheet thickness", OptionKind::Number, 0, true, 1, false, RangeScale::Radius, 0,
     "thickness of the reflector sheet on the ribs, below the radius"},
    {"irradiance", "G", "Irradiance", OptionKind::Number, 0, true, 2000, true, RangeScale::Fixed, 1000,
     "sunlight on the aperture in W/m^2"},
    {"reflectance", "R", "Reflectance", OptionKind::Number, 0, true, 1, true, RangeScale::Fixed, 0.85,
     "share of the sunlight the surface reflects"},
    {"seam", "w", "Seam allowance", OptionKind::Number, 0, true, 50, true, RangeScale::Millimetres, 0,
     "allowance drawn beside each cut edge, up to 50 mm"},
    {"paper", "PAPER", "Paper", OptionKind::Paper, 0, true, 0, true, RangeScale::Fixed, 0,
     "paper of drawings: a4, letter, a3, tabloid, a2, a1 or a0"},
    {"overlap", "L", "Page overlap", OptionKind::Number, 0, true, 50, true, RangeScale::Millimetres,
     kDefaultOverlapMm, "overlap of neighbouring tiled pages, up to 50 mm"},
};

// The field an option is stored in; const or not with the settings.
template <class Settings>
auto intField(Settings& s, std::string_view key) -> decltype(&s.segments)
{
    if (key == "segments") return &s.segments;
    if (key == "ribs") return &s.ribs;
    if (key == "pieces") return &s.pieces;
    if (key == "petals") return &s.petals;
    if (key == "stations") return &s.stations;
    return nullptr;
}

template <class Settings>
auto doubleField(Settings& s, std::string_view key) -> decltype(&s.hole)
{
    if (key == "hole") return &s.hole;
    if (key == "thickness") return &s.thickness;
    if (key == "irradiance") return &s.irradiance;
    if (key == "reflectance") return &s.reflectance;
    if (key == "seam") return &s.seam;
    return nullptr;
}

// Up to six significant digits: bounds such as 50 mm in inches stay readable.
std::string shortNumber(double v)
{
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 6);
    return std::string(buf, r.ptr);
}

// The shortest text that reads back as the same value.
std::string exactNumber(double v)
{
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string quoted(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}

Refusal refusal(const OptionInfo& option, const BuildSettings& settings, std::string_view text)
{
    return {std::string(option.key), "must be " + AllowedText(option, settings) + ", not " + quoted(text)};
}

bool inRange(double v, const Range& r)
{
    const bool aboveMin = r.minIncluded ? v >= r.min : v > r.min;
    const bool belowMax = r.maxIncluded ? v <= r.max : v < r.max;
    return aboveMin && belowMax;
}

// Plain decimal notation only, as for the dimensions: no exponent, no nan or inf.
std::optional<double> readNumber(std::string_view text, std::string_view sep)
{
    if (!IsNumber(text, sep)) return std::nullopt;
    std::string plain;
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
    double v = 0;
    const auto r = std::from_chars(plain.data(), plain.data() + plain.size(), v);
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
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    if (t.empty() || t.size() > 12) return std::nullopt;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return std::nullopt;
    return v;
}

}  // namespace

double BuildSettings::effectiveOverlap() const
{
    return overlap ? *overlap : kDefaultOverlapMm / MillimetresPerUnit(unit);
}

const std::vector<OptionInfo>& BuildOptions()
{
    return kOptions;
}

const OptionInfo* FindOption(std::string_view key)
{
    for (const OptionInfo& o : kOptions)
        if (o.key == key) return &o;
    return nullptr;
}

Range ResolveRange(const OptionInfo& option, const BuildSettings& settings)
{
    double factor = 1;
    if (option.scale == RangeScale::Radius)
        factor = settings.radius();
    else if (option.scale == RangeScale::Millimetres)
        factor = 1 / MillimetresPerUnit(settings.unit);
    return {option.min * factor, option.minIncluded, option.max * factor, option.maxIncluded};
}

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
    case OptionKind::Integer:
    case OptionKind::EvenInteger:
    case OptionKind::Number:
        break;
    }
    const Range r = ResolveRange(option, settings);
    std::string t = option.kind == OptionKind::EvenInteger ? "an even whole number"
                    : option.kind == OptionKind::Integer   ? "a whole number"
                                                           : "a number";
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

std::optional<Refusal> SetOption(BuildSettings& settings, const OptionInfo& option, std::string_view text,
                                 std::string_view sep)
{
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
    case OptionKind::Integer:
    case OptionKind::EvenInteger: {
        const std::optional<long> v = readInteger(text);
        int* field = intField(settings, option.key);
        // Whole numbers far outside every range are refused before they are narrowed.
        if (!v || !field || *v < -1000000 || *v > 1000000) return refusal(option, settings, text);
        *field = static_cast<int>(*v);
        return std::nullopt;
    }
    case OptionKind::Number: {
        const std::optional<double> v = readNumber(text, sep);
        if (!v) return refusal(option, settings, text);
        if (option.key == "overlap")
            settings.overlap = *v;
        else if (double* field = doubleField(settings, option.key))
            *field = *v;
        else
            return refusal(option, settings, text);
        return std::nullopt;
    }
    }
    return refusal(option, settings, text);
}

double OptionValue(const BuildSettings& settings, const OptionInfo& option)
{
    if (option.key == "overlap") return settings.effectiveOverlap();
    if (const int* i = intField(settings, option.key)) return *i;
    if (const double* d = doubleField(settings, option.key)) return *d;
    return 0;
}

std::optional<Refusal> CheckSettings(const BuildSettings& settings)
{
    for (const auto& [key, value] :
         {std::pair {"diameter", settings.diameter}, std::pair {"depth", settings.depth}}) {
        if (!(value >= 1 && value <= kMaxDimension))
            return Refusal {key, "must be a number from 1 to " + std::to_string(kMaxDimension) + ", not "
                                     + quoted(exactNumber(value))};
    }
    for (const OptionInfo& option : kOptions) {
        if (option.kind == OptionKind::Unit || option.kind == OptionKind::Paper) continue;
        const double v = OptionValue(settings, option);
        const bool even = option.kind != OptionKind::EvenInteger || static_cast<long>(v) % 2 == 0;
        if (!std::isfinite(v) || !even || !inRange(v, ResolveRange(option, settings)))
            return refusal(option, settings, exactNumber(v));
    }
    return std::nullopt;
}

}  // namespace orvanta::tables
