/*
 * Holds the table of trace options and what is driven by it: the starting values of a
 * TraceOptions, the lookup of a row, the wording of its allowed values and the reading of typed
 * text. A caller gets a row from FindTraceOption, can ask TakesTraceOption whether a command
 * accepts it, and hands it to SetTraceOption, which stores the value through the row's member
 * pointer or returns a refusal worded by AllowedText. The row's kind decides how text is read and
 * its field where the result goes, so the two must match. Options are checked one at a time here;
 * conflicts between them are found in TraceSettingsFor.
 */
#include "analysis/TraceOptions.h"

#include <charconv>
#include <iterator>
#include <string>

#include "analysis/Cooking.h"
#include "tables/KeyedRows.h"

namespace orvanta::analysis {

namespace {

using optics::Aperture;
using optics::Receiver;
using optics::Surface;

// Ties an enumerator to its key. The same arrays serve both directions, keyOf for output and parse
// for input, so a key that is written can be read back.
template <class E>
struct Named {
    E value;
    std::string_view key;
};

// The order of the rows is the order in which keyList names them in messages.
constexpr Named<Surface> kSurfaces[] = {{Surface::smooth, "smooth"},
                                        {Surface::rings, "rings"},
                                        {Surface::petals, "petals"},
                                        {Surface::facets, "facets"}};
constexpr Named<Aperture> kApertures[] = {{Aperture::round, "round"}, {Aperture::square, "square"}};
constexpr Named<Receiver> kReceivers[] = {
    {Receiver::disc, "disc"}, {Receiver::square, "square"}, {Receiver::ball, "ball"}, {Receiver::pot, "pot"}};
constexpr Named<FluxScale> kScales[] = {
    {FluxScale::automatic, "auto"}, {FluxScale::linear, "linear"}, {FluxScale::log, "log"}};

// The value must have a row in the array, which is why SurfaceKey answers for the measured surface
// before it calls this.
template <class E, std::size_t N>
std::string_view keyOf(const Named<E> (&names)[N], E value)
{
    return tables::RowOf(names, &Named<E>::value, value).key;
}

template <class E, std::size_t N>
std::string keyList(const Named<E> (&names)[N])
{
    std::string t;
    // The separator goes in front of each name but the first: ", " in the middle and " or " before
    // the last. Two names give "round or square", three "auto, linear or log".
    for (std::size_t i = 0; i < N; ++i)
        t += (i == 0 ? "" : i + 1 == N ? " or " : ", ") + std::string(names[i].key);
    return t;
}

// A key without a row gives nullopt, which SetTraceOption turns into a refusal.
template <class E, std::size_t N>
std::optional<E> parse(const Named<E> (&names)[N], std::string_view key)
{
    const Named<E>* n = tables::FindRow(names, &Named<E>::key, key);
    return n ? std::optional<E>(n->value) : std::nullopt;
}

// Compared with the number as typed, in the build's unit, before anything is converted to metres.
constexpr double kMaxLength = tables::kMaxBuildDimension;
// The full range of the type: readWhole rejects what does not fit in 64 bits, so no seed it
// returns can exceed this.
constexpr std::uint64_t kMaxSeed = UINT64_MAX;

using K = TraceOptionKind;

// Supplies the defaults of the pot's rows, so changing PotOfWater's initial values changes these
// options too. The default texts shown in the help are written out in the rows and have to be
// changed by hand. It must stay above the table, because objects in one source file are
// initialised from top to bottom.
const PotOfWater kPot;

// Bounds the tracer sets (errors within 45 degrees and 100 mrad, a billion rays, a map of
// 2001 cells a side); the lengths as the build's own dimensions.
const std::vector<TraceOptionInfo> kOptions = {
    {"surface", "S", K::Surface, 0, true, 0, 0, 0, -1, "rings",
     "the surface traced: smooth (the true paraboloid), rings (the cones of the half-rib pieces), "
     "petals (straight across between meridians), facets (flat trapezoids)",
     &TraceOptions::surface},
    {"aperture", "A", K::Aperture, 0, true, 0, 0, 0, static_cast<double>(Aperture::round), "round",
     "round (cut at D/2) or square (of side D; smooth only, which it makes the default)",
     &TraceOptions::aperture},
    {"tracking-error", "t", K::Number, -optics::kMaxTrackingErrorDeg, true, optics::kMaxTrackingErrorDeg, 0,
     0, 0, "0", "the sun's tilt off the axis, in one plane, degrees", &TraceOptions::trackingErrorDeg,
     "performance flux cook"},
    {"slope-error", "s", K::Number, 0, true, 100, 0, 0, 0, "0",
     "sigma of the normal's tilt along each of two tangent directions", &TraceOptions::slopeErrorMrad},
    {"receiver", "R", K::Receiver, 0, true, 0, 0, 0, static_cast<double>(Receiver::disc), "disc",
     "disc, square, ball or pot (a closed upright cylinder), on the axis facing the dish",
     &TraceOptions::receiver},
    {"receiver-at", "H", K::Length, 0, false, kMaxLength, 0, 0, 0, "the focal length",
     "the receiver's centre above the vertex, or best: the height that catches the most light",
     &TraceOptions::receiverAt},
    {"receiver-size", "W", K::Length, 0, false, kMaxLength, 0, 0, 0, "D/6", "the receiver's diameter or side",
     &TraceOptions::receiverSize},
    {"pot-height", "H", K::Length, 0, false, kMaxLength, 0, 0, 0, "0.75 W", "the pot's height",
     &TraceOptions::potHeight},
    {"rays", "N", K::Count, 0, true, 0, 1, 1000000000, 1000000, "1000000", "rays traced, 1 to 1000000000",
     &TraceOptions::rays},
    {"seed", "N", K::Count, 0, true, 0, 0, kMaxSeed, 1, "1",
     "of the random rays; the same seed gives the same result on any thread count", &TraceOptions::seed},
    {"threads", "N", K::Whole, 0, true, 0, 0, 1024, 0, "0", "threads tracing, 0 for every core",
     &TraceOptions::threads},
    {"grid", "N", K::Whole, 0, true, 0, 1, 2001, 101, "101",
     "cells on a side of the flux map over the receiver size, 1 to 2001", &TraceOptions::grid},
    {"extent", "E", K::Length, 0, false, kMaxLength, 0, 0, 0, "the receiver size",
     "the side of the square the flux map covers, centred on the axis", &TraceOptions::extent,
     "performance flux"},
    {"colour-scale", "C", K::Scale, 0, true, 0, 0, 0, static_cast<double>(FluxScale::automatic), "auto",
     "the flux picture's colours: linear, log (three decades below the peak) or auto (log where the peak "
     "exceeds 20 times the mean flux on the receiver)",
     &TraceOptions::scale, "flux"},
    {"segments-for", "P", K::Length, 0, false, 100, 0, 0, 0, "none",
     "the smallest even segment count whose rings dish puts P % on the receiver", &TraceOptions::segmentsFor,
     "performance"},
    {"petals-for", "P", K::Length, 0, false, 100, 0, 0, 0, "none",
     "the smallest petal count whose petals (or facets) dish puts P % on the receiver",
     &TraceOptions::petalsFor, "performance"},
    {"measured", "FILE", K::File, 0, true, 0, 0, 0, 0, "none",
     "the dish as measured, traced (radio and pattern: integrated) instead of the design: a points "
     "file as check reads it (- for "
     "standard input), in --unit; its aperture is twice the farthest point from the fitted axis",
     &TraceOptions::measured, "performance flux radio pattern"},
    {"terms", "N", K::Whole, 0, true, 0, 0, 66, 0, "0",
     "the Zernike terms of a --measured cloud's residual over its fitted paraboloid, up to 66; 0 "
     "lets cross-validation choose",
     &TraceOptions::terms, "performance flux radio pattern"},
    {"absorptance", "a", K::Number, 0, false, 1, 0, 0, kPot.absorptance, "0.9",
     "the share of the light on the pot that heats it", &TraceOptions::absorptance, "cook"},
    {"emissivity", "e", K::Number, 0, true, 1, 0, 0, kPot.emissivity, "0.9",
     "of the pot's outer surface, for what it radiates", &TraceOptions::emissivity, "cook"},
    {"wind", "v", K::Number, 0, true, 50, 0, 0, kPot.windMs, "0",
     "the wind past the pot, m/s, for its convection: h = 5.7 + 3.8 v W/(m^2 K)", &TraceOptions::windMs,
     "cook"},
    {"water", "L", K::Number, 0, false, 1000, 0, 0, kPot.litres, "2", "the water in the pot, litres",
     &TraceOptions::waterLitres, "cook"},
    {"start-temperature", "T", K::Number, 0, true, 150, 0, 0, kPot.startC, "20",
     "the water's temperature at the start, C", &TraceOptions::startC, "cook"},
    {"ambient", "T", K::Number, -50, true, 60, 0, 0, kPot.ambientC, "25", "the air's temperature, C",
     &TraceOptions::ambientC, "cook"},
    {"boil", "T", K::Number, 50, true, 150, 0, 0, kPot.boilC, "100",
     "the water's boiling point, C (lower high up)", &TraceOptions::boilC, "cook"},
    {"keep", "P", K::Number, 0, false, 100, 0, 0, 90, "90",
     "the re-aim interval keeps the intercept at P % of the aimed one or more", &TraceOptions::keepPercent,
     "reaim"},
    {"date", "YYYY-MM-DD", K::Date, 0, true, 0, 0, 0, 0, "none: declination 0, the sun at its fastest",
     "the day, for the sun's declination", &TraceOptions::date, "reaim"},
};

// Accepts blanks around the number and one plus sign: " +12 " gives 12. "-3", "1e6", "++5", "+ 5"
// and a lone "+" all give nullopt.
std::optional<std::uint64_t> readWhole(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    // std::from_chars does not take a leading plus, so it is removed first.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    // The error code catches text that is no number and values beyond 64 bits; the end pointer
    // catches a tail, such as the x of "12x".
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
    return v;
}

}  // namespace

// The plain members have no initial value of their own and get it from their row here, so a new
// one needs a row or an initialiser. Optional members are left unset, which means that they follow
// the dish or are absent.
TraceOptions::TraceOptions()
{
    // The table is built at run time, so a TraceOptions with static storage in another source file
    // must not be relied on: it could be constructed before the table is.
    for (const TraceOptionInfo& o : kOptions) {
        const TraceOptionField& f = o.field;
        // A choice's default is kept in the row as the enumerator's number in a double, hence the
        // two casts back.
        if (f.aperture) this->*f.aperture = static_cast<Aperture>(static_cast<int>(o.defaultValue));
        if (f.receiver) this->*f.receiver = static_cast<Receiver>(static_cast<int>(o.defaultValue));
        if (f.scale) this->*f.scale = static_cast<FluxScale>(static_cast<int>(o.defaultValue));
        if (f.number) this->*f.number = o.defaultValue;
        // A double holds whole numbers exactly up to 2^53; the defaults of rays (1000000) and seed
        // (1) are far below that.
        if (f.count) this->*f.count = static_cast<std::uint64_t>(o.defaultValue);
        if (f.whole) this->*f.whole = static_cast<int>(o.defaultValue);
    }
}

std::string_view SurfaceKey(Surface surface)
{
    // Not a choice of --surface: a measured surface comes with its points.
    if (surface == Surface::measured) return "measured";
    return keyOf(kSurfaces, surface);
}
std::string_view ApertureKey(Aperture aperture)
{
    return keyOf(kApertures, aperture);
}
std::string_view ReceiverKey(Receiver receiver)
{
    return keyOf(kReceivers, receiver);
}
std::string_view ScaleKey(FluxScale scale)
{
    return keyOf(kScales, scale);
}

const std::vector<TraceOptionInfo>& TraceOptionTable()
{
    return kOptions;
}

bool TakesTraceOption(const TraceOptionInfo& option, std::string_view command)
{
    if (option.commands.empty()) return true;
    // Compares whole words, so "flu" does not match "flux". For "flux" in "performance flux radio
    // pattern" the first pass compares "performance", drops it with its blank, and the second pass
    // matches.
    for (std::string_view rest = option.commands; !rest.empty();) {
        const std::size_t blank = rest.find(' ');
        if (rest.substr(0, blank) == command) return true;
        // The test for npos is needed to end the loop: npos + 1 wraps to 0, and the last word
        // would be compared for ever.
        rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
    }
    return false;
}

// Takes the key without its dashes and gives null when there is no such row. The pointer leads
// into the constant table, so it stays valid while the program runs and must not be deleted.
const TraceOptionInfo* FindTraceOption(std::string_view key)
{
    for (const TraceOptionInfo& o : kOptions)
        if (o.key == key) return &o;
    return nullptr;
}

std::string AllowedText(const TraceOptionInfo& o)
{
    switch (o.kind) {
    case K::Surface:
        return keyList(kSurfaces);
    case K::Aperture:
        return keyList(kApertures);
    case K::Receiver:
        return keyList(kReceivers);
    case K::Scale:
        return keyList(kScales);
    case K::Count:
    case K::Whole:
        return "a whole number from " + std::to_string(o.wholeMin) + " to " + std::to_string(o.wholeMax);
    case K::File:
        return "a points file that can be read";
    case K::Date:
        return "a date YYYY-MM-DD";
    case K::Number:
    case K::Length:
        break;
    }
    // Numbers and lengths share this wording. An included minimum reads "from 0 to 50", an
    // excluded one "above 0 up to 100". The last test picks out the one row that also takes a
    // word; in rows of other kinds the length pointer is null and does not match.
    return std::string("a number ") + (o.minIncluded ? "from " : "above ") + tables::PlainNumber(o.min)
           + (o.minIncluded ? " to " : " up to ") + tables::PlainNumber(o.max)
           + (o.field.length == &TraceOptions::receiverAt ? " or best" : "");
}

// Reads and checks the text before it writes the row's field, so a refused text leaves the value
// stored there as it was. Returns nullopt on success.
std::optional<tables::Refusal> SetTraceOption(TraceOptions& options, const TraceOptionInfo& o,
                                              std::string_view text, std::string_view sep)
{
    // Called only on failure. For a grid of 0 the message is: must be a whole number from 1 to
    // 2001, not "0".
    const auto refused = [&]() -> std::optional<tables::Refusal> {
        const std::string allowed = AllowedText(o);
        return tables::Refusal {std::string(o.key),
                                "must be " + allowed + ", not \"" + std::string(text) + "\"", allowed};
    };
    const TraceOptionField& f = o.field;
    // The cases use the member pointer of their kind without testing it, so a row whose field is
    // of another type would go through a null pointer.
    switch (o.kind) {
    case K::Surface:
        if (const auto v = parse(kSurfaces, text)) {
            options.*f.surface = *v;
            return std::nullopt;
        }
        return refused();
    case K::Aperture:
        if (const auto v = parse(kApertures, text)) {
            options.*f.aperture = *v;
            return std::nullopt;
        }
        return refused();
    case K::Receiver:
        if (const auto v = parse(kReceivers, text)) {
            options.*f.receiver = *v;
            return std::nullopt;
        }
        return refused();
    case K::Scale:
        if (const auto v = parse(kScales, text)) {
            options.*f.scale = *v;
            return std::nullopt;
        }
        return refused();
    case K::Count:
    case K::Whole: {
        const std::optional<std::uint64_t> v = readWhole(text);
        // The range is checked on the 64-bit value, before the narrowing to int below. The largest
        // limit of an int row is 2001, so what passes fits.
        if (!v || *v < o.wholeMin || *v > o.wholeMax) return refused();
        // The field decides here, not the kind: rays and seed are 64 bits wide, the other whole
        // numbers are int.
        if (f.count)
            options.*f.count = *v;
        else
            options.*f.whole = static_cast<int>(*v);
        return std::nullopt;
    }
    case K::Date:
        if (const auto v = ReadDate(text)) {
            options.*f.date = *v;
            return std::nullopt;
        }
        return refused();
    case K::Number:
    case K::Length: {
        const bool height = f.length == &TraceOptions::receiverAt;
        // Set anew each time the option is read, so the last text counts: "best" followed by "40"
        // gives a height of 40 and no search.
        if (height) options.receiverAtBest = text == "best";
        if (height && options.receiverAtBest) {
            // Drops a height given earlier. TraceSettingsFor then starts from the focal length,
            // and FindBestHeight fills in the height it finds.
            options.receiverAt.reset();
            return std::nullopt;
        }
        const std::optional<double> v = tables::ReadDecimal(text, sep);
        // The row's flag settles whether the minimum itself passes: a wind of 0 is accepted, water
        // of 0 is refused. The maximum is accepted in both cases.
        if (!v || (o.minIncluded ? *v < o.min : *v <= o.min) || *v > o.max) return refused();
        // The percentages of segments-for and petals-for come as lengths too, as they are also
        // kept in an optional double; no unit is applied to them here.
        if (f.number)
            options.*f.number = *v;
        else
            options.*f.length = *v;
        return std::nullopt;
    }
    case K::File:
        // Read with the dish's unit, once every option is known (LoadMeasured).
        if (text.empty()) return refused();
        options.*f.file = std::string(text);
        return std::nullopt;
    }
    // Each kind returns inside the switch, so this is reached only by a value outside the
    // enumeration.
    return refused();
}

}  // namespace orvanta::analysis
