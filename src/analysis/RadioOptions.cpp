/*
 * Holds the table that defines each radio option's key, range, help text and destination field,
 * and the code that reads a value through it. A caller finds a row by key, then passes it with the
 * text to SetRadioOption, which either stores the number or returns a refusal. The wording of a
 * refusal is built from the same limits that are tested, so the two cannot disagree.
 */
#include "analysis/RadioOptions.h"

namespace orvanta::analysis {

namespace {

// Limits are compared with the number as typed, before any conversion, so this cap applies in
// whatever unit the build uses.
constexpr double kMaxLength = tables::kMaxBuildDimension;

// The frequency's range is the core's (1 MHz to 300 GHz); the feed's q and the edge as the
// core takes them; a surface loss of 100 dB is far past any dish worth a search.
const std::vector<RadioOptionInfo> kOptions = {
    {"frequency", "F", 1, true, 300000, true, "none",
     "the frequency in MHz, 1 to 300000; radio and pattern need it", &RadioOptions::frequencyMhz},
    {"feed-q", "q", 0, true, 10000, true, "from --edge-illumination",
     "the feed's power pattern 2(q+1) cos^q, 0 to 10000, in place of the edge illumination",
     &RadioOptions::feedQ},
    {"edge-illumination", "L", -100, true, 0, false, "-10",
     "the rim's illumination in dB (feed taper plus space loss), below 0, which chooses q",
     &RadioOptions::edgeIlluminationDb},
    {"feed-at", "h", 0, true, kMaxLength, true, "best",
     "the feed's phase centre above the vertex; the place of most gain unless given", &RadioOptions::feedAt},
    {"blockage", "W", 0, true, kMaxLength, true, "0",
     "the diameter of the feed and its support seen from the dish", &RadioOptions::blockage},
    {"mesh", "S", 0, false, kMaxLength, true, "none", "the pitch of a square mesh surface, with --wire",
     &RadioOptions::mesh},
    {"wire", "w", 0, false, kMaxLength, true, "none", "the mesh's wire diameter, with --mesh",
     &RadioOptions::wire},
    {"surface-rms", "e", 0, true, kMaxLength, true, "0",
     "the builder's own random surface error (rms), added to that of the pieces by Ruze's factor",
     &RadioOptions::surfaceRms},
    {"segments-for-loss", "L", 0, false, 100, true, "none",
     "radio: the smallest even segment count whose surface loss is at most L dB",
     &RadioOptions::segmentsForLoss, "radio"},
    {"petals-for-loss", "L", 0, false, 100, true, "none",
     "radio: the smallest petal count whose surface loss is at most L dB", &RadioOptions::petalsForLoss,
     "radio"},
    {"span", "A", 0, false, 90, true, "90", "pattern: the angles from -A to A degrees off the axis",
     &RadioOptions::spanDeg, "pattern"},
};

}  // namespace

const std::vector<RadioOptionInfo>& RadioOptionTable()
{
    return kOptions;
}

// The key is matched exactly, without leading dashes. The pointer refers into the constant table,
// so it stays valid after the call; an unknown key gives null.
const RadioOptionInfo* FindRadioOption(std::string_view key)
{
    for (const RadioOptionInfo& o : kOptions)
        if (o.key == key) return &o;
    return nullptr;
}

// An excluded maximum is tested first, as it reads the same for either kind of minimum. The
// edge-illumination row gives "a number from -100 to less than 0", the span row "a number above 0
// up to 90".
std::string AllowedText(const RadioOptionInfo& o)
{
    return std::string("a number ") + (o.minIncluded ? "from " : "above ") + tables::PlainNumber(o.min)
           + (!o.maxIncluded  ? " to less than "
              : o.minIncluded ? " to "
                              : " up to ")
           + tables::PlainNumber(o.max);
}

// The options change only once the value has passed, so a refused text leaves the earlier value in
// place.
std::optional<tables::Refusal> SetRadioOption(RadioOptions& options, const RadioOptionInfo& o,
                                              std::string_view text, std::string_view sep)
{
    const std::optional<double> v = tables::ReadDecimal(text, sep);
    // Text that is no number fails here too, before its value is looked at, and gets the same
    // refusal as one out of range. The included flags decide the ends: 0 passes for blockage but
    // not for mesh.
    const bool inRange =
        v && (o.minIncluded ? *v >= o.min : *v > o.min) && (o.maxIncluded ? *v <= o.max : *v < o.max);
    if (!inRange) {
        const std::string allowed = AllowedText(o);
        return tables::Refusal {std::string(o.key),
                                "must be " + allowed + ", not \"" + std::string(text) + "\"", allowed};
    }
    // Storing through the optional pointer also marks the option as given, so a feed-q of 0
    // differs from no feed-q at all.
    if (o.field.value)
        options.*o.field.value = *v;
    else
        options.*o.field.optional = *v;
    return std::nullopt;
}

}  // namespace orvanta::analysis
