#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/Reaim.h"
#include "optics/Optics.h"
#include "tables/BuildSettings.h"

// The options of a trace beside the build's own (unit, segments, petals, irradiance,
// reflectance, sun angle), and of what is worked out from it (the pot's heat-up, the re-aim
// interval): one table of rows, read by the command line and the Build window alike, so that
// every default and range exists once.

namespace orvanta::analysis {

// The flux picture's colours: even in the flux, even in its logarithm, or the logarithm where
// the peak exceeds kLogScaleAbove times the mean.
enum class FluxScale { automatic, linear, log };
inline constexpr double kLogScaleAbove = 20;

struct TraceOptions {
    TraceOptions();  // every option at its table default

    // Unset: rings, or smooth with the square aperture (which is for the smooth surface only).
    std::optional<optics::Surface> surface;
    optics::Aperture aperture;
    double trackingErrorDeg;
    double slopeErrorMrad;
    optics::Receiver receiver;
    // Lengths in the build's unit; unset: they follow the dish (DefaultReceiverSize and
    // DefaultPotHeight, the focal length).
    std::optional<double> receiverAt, receiverSize, potHeight;
    std::optional<double> extent;  // the flux map's side; unset: the receiver's size
    FluxScale scale;
    std::uint64_t rays;
    std::uint64_t seed;
    int threads;  // 0: every core
    int grid;
    std::optional<double> segmentsFor, petalsFor;  // percent on the receiver
    bool parallelSun = false;  // --sun-angle 0, which the build's option table refuses
    // --receiver-at best: the height BestReceiverHeight finds, looked up before the trace.
    bool receiverAtBest = false;

    // The pot of water heated (cook), as PotOfWater takes them: temperatures in C.
    double absorptance, emissivity, windMs, waterLitres, startC, ambientC, boilC;
    // The re-aim interval: the percent of the aimed intercept kept, the day (unset: the
    // equinox's declination, 0, at which the sun moves fastest).
    double keepPercent;
    std::optional<CalendarDate> date;
    // A points file whose shape is traced instead of the design's ("-": standard input), and
    // the Zernike terms of a cloud's residual (0: chosen by cross-validation).
    std::optional<std::string> measured;
    int terms;
    // The measured file's surface in metres, once read (LoadMeasured).
    std::shared_ptr<const optics::MeasuredShape> measuredShape;
};

using optics::DefaultPotHeight;
using optics::DefaultReceiverSize;

// The keys of the tracer's choices: "smooth", "square", "pot".
std::string_view SurfaceKey(optics::Surface surface);
std::string_view ApertureKey(optics::Aperture aperture);
std::string_view ReceiverKey(optics::Receiver receiver);
std::string_view ScaleKey(FluxScale scale);

enum class TraceOptionKind { Surface, Aperture, Receiver, Scale, Number, Length, Count, Whole, Date, File };

// The field of TraceOptions a row is stored in: the one pointer of its kind is set, by the
// constructor of that pointer's type.
struct TraceOptionField {
    TraceOptionField(std::optional<optics::Surface> TraceOptions::*f)
        : surface(f)
    {
    }
    TraceOptionField(optics::Aperture TraceOptions::*f)
        : aperture(f)
    {
    }
    TraceOptionField(optics::Receiver TraceOptions::*f)
        : receiver(f)
    {
    }
    TraceOptionField(FluxScale TraceOptions::*f)
        : scale(f)
    {
    }
    TraceOptionField(double TraceOptions::*f)
        : number(f)
    {
    }
    TraceOptionField(std::optional<double> TraceOptions::*f)
        : length(f)
    {
    }
    TraceOptionField(std::uint64_t TraceOptions::*f)
        : count(f)
    {
    }
    TraceOptionField(int TraceOptions::*f)
        : whole(f)
    {
    }
    TraceOptionField(std::optional<CalendarDate> TraceOptions::*f)
        : date(f)
    {
    }
    TraceOptionField(std::optional<std::string> TraceOptions::*f)
        : file(f)
    {
    }

    std::optional<optics::Surface> TraceOptions::*surface = nullptr;
    optics::Aperture TraceOptions::*aperture = nullptr;
    optics::Receiver TraceOptions::*receiver = nullptr;
    FluxScale TraceOptions::*scale = nullptr;
    double TraceOptions::*number = nullptr;
    std::optional<double> TraceOptions::*length = nullptr;  // also the percentages; unset by default
    std::uint64_t TraceOptions::*count = nullptr;
    int TraceOptions::*whole = nullptr;
    std::optional<CalendarDate> TraceOptions::*date = nullptr;
    std::optional<std::string> TraceOptions::*file = nullptr;
};

struct TraceOptionInfo {
    std::string_view key;  // "receiver-size", given as --receiver-size
    std::string_view valueName;  // "W"
    TraceOptionKind kind;
    // Number and Length: [min, max] with the ends as flagged; Count and Whole: wholeMin..wholeMax.
    double min;
    bool minIncluded;
    double max;
    std::uint64_t wholeMin, wholeMax;
    double defaultValue;  // Number, Count, Whole; a choice's enumerator; unused for Length
    std::string_view defaultText;  // for --help: "rings", "D/6", "none"
    std::string_view help;
    TraceOptionField field;
    // The commands that take it, blank-separated ("performance"); empty: every traced one.
    std::string_view commands = {};
};

// Whether the command takes the option.
bool TakesTraceOption(const TraceOptionInfo& option, std::string_view command);

// The rows in the order --help lists them.
const std::vector<TraceOptionInfo>& TraceOptionTable();
const TraceOptionInfo* FindTraceOption(std::string_view key);

// "a number above 0 up to 1000000", "disc, square, ball or pot", "a date YYYY-MM-DD"; the
// receiver's height adds "or best".
std::string AllowedText(const TraceOptionInfo& option);

// Reads one option's text (plain decimal, "." or sep) into the options; a refusal names the
// option and what it may be, as the build's options do.
std::optional<tables::Refusal> SetTraceOption(TraceOptions& options, const TraceOptionInfo& option,
                                              std::string_view text, std::string_view sep = ".");

}  // namespace orvanta::analysis
