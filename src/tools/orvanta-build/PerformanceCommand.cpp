#include "tools/orvanta-build/PerformanceCommand.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "files/SafeFile.h"
#include "optics/Search.h"
#include "tables/BuildTables.h"
#include "tables/TableFormat.h"
#include "tables/Units.h"
#include "tools/common/ToolOutput.h"

namespace orvanta::tools {

using namespace tables;

namespace {

constexpr std::string_view kTool = "orvanta-build";
constexpr double kMaxLength = 1e6;

template <class E>
struct Named {
    std::string_view key;
    E value;
};

constexpr Named<optics::Surface> kSurfaces[] = {{"smooth", optics::Surface::smooth},
                                                {"rings", optics::Surface::rings},
                                                {"petals", optics::Surface::petals},
                                                {"facets", optics::Surface::facets}};
constexpr Named<optics::Aperture> kApertures[] = {{"round", optics::Aperture::round},
                                                  {"square", optics::Aperture::square}};
constexpr Named<optics::Receiver> kReceivers[] = {{"disc", optics::Receiver::disc},
                                                  {"square", optics::Receiver::square},
                                                  {"ball", optics::Receiver::ball},
                                                  {"pot", optics::Receiver::pot}};

template <class E, std::size_t N>
std::string_view keyOf(const Named<E> (&table)[N], E value)
{
    for (const auto& n : table)
        if (n.value == value) return n.key;
    return {};
}

template <class E, std::size_t N>
std::string keyList(const Named<E> (&table)[N])
{
    std::string t;
    for (std::size_t i = 0; i < N; ++i)
        t += (i == 0 ? "" : i + 1 == N ? " or " : ", ") + std::string(table[i].key);
    return t;
}

const std::vector<PerformanceOptionHelp> kHelp = {
    {"surface", "S",
     "the surface traced: smooth (the true paraboloid), rings (the cones of the half-rib pieces), "
     "petals (straight across between meridians), facets (flat trapezoids)",
     "rings"},
    {"aperture", "A", "round (cut at D/2) or square (of side D; smooth only, which it makes the default)",
     "round"},
    {"tracking-error", "t", "the sun's tilt off the axis, in one plane, degrees", "0"},
    {"slope-error", "s", "sigma of the normal's tilt along each of two tangent directions", "0"},
    {"receiver", "R", "disc, square, ball or pot (a closed upright cylinder), on the axis facing the dish",
     "disc"},
    {"receiver-at", "H", "the receiver's centre above the vertex", "the focal length"},
    {"receiver-size", "W", "the receiver's diameter or side", "D/6"},
    {"pot-height", "H", "the pot's height", "0.75 W"},
    {"rays", "N", "rays traced, 1 to 1000000000", "1000000"},
    {"seed", "N", "of the random rays; the same seed gives the same result on any thread count", "1"},
    {"threads", "N", "threads tracing, 0 for every core", "0"},
    {"grid", "N", "cells on a side of the flux map over the receiver size, 1 to 2001", "101"},
    {"segments-for", "P",
     "performance: the smallest even segment count whose rings dish puts P % on the "
     "receiver",
     "none"},
    {"petals-for", "P",
     "performance: the smallest petal count whose petals (or facets) dish puts P % on "
     "the receiver",
     "none"},
};

std::string quoted(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}

std::optional<std::uint64_t> readWhole(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
    return v;
}

// Numbers for people: fixed decimals with the user's separator.
std::string fixed(double value, int decimals, std::string_view sep)
{
    if (!std::isfinite(value)) return "none";
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    std::string out(buf, r.ptr);
    if (out.find_first_not_of("-0.") == std::string::npos && out.front() == '-') out.erase(0, 1);
    const std::size_t point = out.find('.');
    if (point != std::string::npos) out.replace(point, 1, sep);
    return out;
}

struct Row {
    std::string_view key;
    std::string_view label;
    double value;  // infinite: none
    std::string unit;
    int decimals;  // for the text table
};

std::vector<Row> performanceRows(const optics::TraceResult& r, double scale, std::string_view unit)
{
    const std::string u(unit);
    return {
        {"intercept", "Intercept", r.intercept, "", 5},
        {"intercept_error", "Intercept, standard error", r.interceptError, "", 5},
        {"shading", "Shading", r.shading, "", 5},
        {"receiver_power_w", "Receiver power", r.powerW, "W", 3},
        {"d90", "Spot holding 90 %", r.d90 * scale, u, 3},
        {"d100", "Spot holding 100 %", r.d100 * scale, u, 3},
        {"flux_peak", "Peak flux", r.fluxPeak / 1000, "kW/m^2", 3},
        {"flux_peak", "Peak flux", r.peakSuns, "suns", 3},
        {"flux_mean", "Mean flux", r.fluxMean / 1000, "kW/m^2", 3},
        {"flux_mean", "Mean flux", r.meanSuns, "suns", 3},
        {"rms_slope_error_mrad", "Rms slope error", r.quality.rmsSlopeErrorMrad, "mrad", 3},
        {"max_sag", "Largest sag", r.quality.maxSag * scale, u, 5},
    };
}

std::string csvNumber(double v)
{
    return std::isfinite(v) ? ExactNumber(v) : std::string();
}

std::string jsonNumber(double v)
{
    return std::isfinite(v) ? ExactNumber(v) : std::string("null");
}

std::string csvRows(const std::vector<Row>& rows)
{
    std::string out = "quantity,value,unit\r\n";
    for (const Row& r : rows) out += std::string(r.key) + "," + csvNumber(r.value) + "," + r.unit + "\r\n";
    return out;
}

std::string jsonRows(const std::vector<Row>& rows, const std::string& head,
                     const std::vector<std::string>& notes)
{
    std::string out = "{" + head + ",\"rows\":[";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        out += std::string(i == 0 ? "\n" : ",\n") + "{\"quantity\":\"" + std::string(r.key)
               + "\",\"value\":" + jsonNumber(r.value) + ",\"unit\":\"" + r.unit + "\"}";
    }
    out += rows.empty() ? "]" : "\n]";
    if (!notes.empty()) {
        out += ",\"notes\":[";
        for (std::size_t i = 0; i < notes.size(); ++i) out += (i == 0 ? "\"" : ",\"") + notes[i] + "\"";
        out += "]";
    }
    return out + "}\n";
}

std::string textRows(const std::vector<Row>& rows, const std::string& title, std::string_view sep,
                     const std::vector<std::string>& notes)
{
    std::vector<std::string> labels {"Quantity"}, values {"Value"}, units {"Unit"};
    for (const Row& r : rows) {
        labels.emplace_back(r.label);
        values.push_back(fixed(r.value, r.decimals, sep));
        units.push_back(r.unit);
    }
    std::size_t wl = 0, wv = 0;
    for (const auto& l : labels) wl = std::max(wl, l.size());
    for (const auto& v : values) wv = std::max(wv, v.size());
    std::string out = title + "\n";
    for (std::size_t i = 0; i < labels.size(); ++i) {
        std::string line = labels[i] + std::string(wl - labels[i].size() + 2 + wv - values[i].size(), ' ')
                           + values[i] + "  " + units[i];
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out += line + "\n";
    }
    for (const std::string& n : notes) out += "\n" + n + "\n";
    return out;
}

}  // namespace

bool IsPerformanceCommand(std::string_view command)
{
    return command == "performance" || command == "flux";
}

bool IsPerformanceOption(std::string_view name)
{
    return std::any_of(kHelp.begin(), kHelp.end(),
                       [&](const PerformanceOptionHelp& h) { return h.key == name; });
}

const std::vector<PerformanceOptionHelp>& PerformanceOptionsHelp()
{
    return kHelp;
}

std::optional<std::string> SetPerformanceOption(PerformanceOptions& o, std::string_view name,
                                                std::string_view text, std::string_view sep)
{
    const auto refused = [&](const std::string& allowed) {
        return std::optional<std::string>("must be " + allowed + ", not " + quoted(EchoText(text)));
    };
    const auto choose = [&](const auto& table, auto& field) -> std::optional<std::string> {
        for (const auto& n : table)
            if (n.key == text) {
                field = n.value;
                return std::nullopt;
            }
        return refused(keyList(table));
    };
    const auto number = [&](double lo, bool loIn, double hi, const std::string& allowed,
                            auto setter) -> std::optional<std::string> {
        const std::optional<double> v = ReadDecimal(text, sep);
        if (!v || (loIn ? *v < lo : *v <= lo) || *v > hi) return refused(allowed);
        setter(*v);
        return std::nullopt;
    };
    const auto whole = [&](std::uint64_t lo, std::uint64_t hi, auto setter) -> std::optional<std::string> {
        const std::optional<std::uint64_t> v = readWhole(text);
        if (!v || *v < lo || *v > hi)
            return refused("a whole number from " + std::to_string(lo) + " to " + std::to_string(hi));
        setter(*v);
        return std::nullopt;
    };
    const std::string length = "a number above 0 up to 1000000";
    const std::string percent = "a number above 0 up to 100";
    if (name == "surface") return choose(kSurfaces, o.surface);
    if (name == "aperture") return choose(kApertures, o.aperture);
    if (name == "receiver") return choose(kReceivers, o.receiver);
    if (name == "tracking-error")
        return number(-45, true, 45, "a number from -45 to 45", [&](double v) { o.trackingErrorDeg = v; });
    if (name == "slope-error")
        return number(0, true, 100, "a number from 0 to 100", [&](double v) { o.slopeErrorMrad = v; });
    if (name == "receiver-at")
        return number(0, false, kMaxLength, length, [&](double v) { o.receiverAt = v; });
    if (name == "receiver-size")
        return number(0, false, kMaxLength, length, [&](double v) { o.receiverSize = v; });
    if (name == "pot-height") return number(0, false, kMaxLength, length, [&](double v) { o.potHeight = v; });
    if (name == "rays") return whole(1, 1000000000, [&](std::uint64_t v) { o.rays = v; });
    if (name == "seed") return whole(0, UINT64_MAX, [&](std::uint64_t v) { o.seed = v; });
    if (name == "threads") return whole(0, 1024, [&](std::uint64_t v) { o.threads = static_cast<int>(v); });
    if (name == "grid") return whole(1, 2001, [&](std::uint64_t v) { o.grid = static_cast<int>(v); });
    if (name == "segments-for") return number(0, false, 100, percent, [&](double v) { o.segmentsFor = v; });
    if (name == "petals-for") return number(0, false, 100, percent, [&](double v) { o.petalsFor = v; });
    return std::optional<std::string>("is not an option of performance or flux");
}

double MetresPerUnit(const BuildSettings& settings)
{
    return MillimetresPerUnit(settings.unit) / 1000;
}

optics::TraceSettings TraceSettingsFor(const BuildSettings& b, const PerformanceOptions& o)
{
    const bool square = o.aperture == optics::Aperture::square;
    const optics::Surface surface =
        o.surface.value_or(square ? optics::Surface::smooth : optics::Surface::rings);
    if (square && surface != optics::Surface::smooth)
        throw std::invalid_argument("--aperture square is for --surface smooth only");
    if (o.segmentsFor && o.petalsFor)
        throw std::invalid_argument("give one of --segments-for and --petals-for");
    const double m = MetresPerUnit(b);
    const DishProperties p = ComputeProperties(b);
    optics::TraceSettings s;
    s.diameter = b.diameter * m;
    s.focalLength = p.focalLength * m;
    s.surface = surface;
    s.segments = b.segments;
    s.petals = b.petals;
    s.aperture = o.aperture;
    s.sunAngle = o.parallelSun ? 0.0 : b.sunAngularRadius();  // the properties table's sun
    s.trackingErrorDeg = o.trackingErrorDeg;
    s.slopeErrorMrad = o.slopeErrorMrad;
    s.receiver = o.receiver;
    if (o.receiverAt) s.receiverHeight = *o.receiverAt * m;
    if (o.receiverSize) s.receiverSize = *o.receiverSize * m;
    if (o.potHeight) s.potHeight = *o.potHeight * m;
    s.irradiance = b.irradiance;
    s.reflectance = b.reflectance;
    s.rays = o.rays;
    s.seed = o.seed;
    s.threads = o.threads;
    s.fluxGrid = o.grid;
    optics::CheckTraceSettings(s);
    return s;
}

int RunPerformanceCommand(const PerformanceRequest& q, std::ostream& out, std::ostream& err,
                          const std::vector<FluxFormat>& fluxFormats)
{
    const auto refuse = [&](const std::string& message) {
        err << kTool << ": " << message << '\n';
        return kExitRefused;
    };
    const bool flux = q.command == "flux";
    const FluxFormat* picture = nullptr;
    for (const FluxFormat& f : fluxFormats)
        if (flux && f.name == q.format) picture = &f;
    if (flux) {
        if (q.format == "json" || (!picture && q.format != "text" && q.format != "csv")) {
            std::string names = "csv";
            for (const FluxFormat& f : fluxFormats) names += ", " + f.name;
            return refuse("flux writes --format " + names + ", not " + quoted(EchoText(q.format)));
        }
        if (picture && !q.output)
            return refuse("--format " + q.format + " needs --output FILE (or - for standard output)");
        if (q.options.segmentsFor || q.options.petalsFor)
            return refuse(std::string(q.options.segmentsFor ? "--segments-for" : "--petals-for")
                          + " is for the performance command");
    } else if (q.format != "text" && q.format != "csv" && q.format != "json") {
        return refuse("performance writes --format text, csv or json, not " + quoted(EchoText(q.format)));
    }

    optics::TraceSettings trace;
    try {
        trace = TraceSettingsFor(q.settings, q.options);
    } catch (const std::invalid_argument& e) {
        return refuse(e.what());
    }
    const std::string unit(UnitKey(q.settings.unit));
    const double scale = 1 / MetresPerUnit(q.settings);
    if (picture && picture->run) {
        out.flush();
        err.flush();
        return picture->run(q.args);
    }

    std::string bytes;
    const int code = RunReportingErrors(err, [&] {
        const std::string surfaceKey(keyOf(kSurfaces, trace.surface));
        std::string title = std::string(flux ? "Flux map" : "Performance") + ": diameter "
                            + PlainNumber(q.settings.diameter) + " " + unit + ", depth "
                            + PlainNumber(q.settings.depth) + " " + unit + ", " + surfaceKey;
        if (trace.surface == optics::Surface::rings || trace.surface == optics::Surface::facets)
            title += ", " + std::to_string(trace.segments) + " segments";
        if (trace.surface == optics::Surface::petals || trace.surface == optics::Surface::facets)
            title += ", " + std::to_string(trace.petals) + " petals";
        title += ", " + std::string(keyOf(kReceivers, trace.receiver)) + " receiver, "
                 + std::to_string(trace.rays) + " rays";
        const std::string head = "\"command\":\"" + q.command + "\",\"unit\":\"" + unit
                                 + "\",\"diameter\":" + ExactNumber(q.settings.diameter) + ",\"depth\":"
                                 + ExactNumber(q.settings.depth) + ",\"surface\":\"" + surfaceKey + "\"";
        const auto formatRows = [&](const std::vector<Row>& rows, const std::vector<std::string>& notes) {
            if (q.format == "csv") return csvRows(rows);
            if (q.format == "json") return jsonRows(rows, head, notes);
            return textRows(rows, title, q.sep, notes);
        };

        if (q.options.segmentsFor || q.options.petalsFor) {
            const bool segments = q.options.segmentsFor.has_value();
            const double percent = segments ? *q.options.segmentsFor : *q.options.petalsFor;
            const optics::SearchResult r =
                segments ? optics::SegmentsFor(percent, trace) : optics::PetalsFor(percent, trace);
            const double inf = std::numeric_limits<double>::infinity();
            const std::vector<Row> rows = {
                {segments ? "segments" : "petals", segments ? "Segments" : "Petals",
                 r.found ? double(r.value) : inf, "", 0},
                {"intercept", "Intercept", r.found ? r.intercept : inf, "", 5},
            };
            std::vector<std::string> notes;
            if (!r.found)
                notes.push_back(segments ? "No even segment count up to 1000 puts " + PlainNumber(percent)
                                               + " % on the receiver."
                                         : "No petal count up to 360 puts " + PlainNumber(percent)
                                               + " % on the receiver.");
            bytes = formatRows(rows, notes);
            return kExitOk;
        }

        const optics::TraceResult r = optics::Trace(trace);
        if (picture) {
            bytes = picture->render({trace, r, unit, scale});
            return kExitOk;
        }
        if (flux) {
            // x, y at the cell centres in the build's unit, the flux in kW/m^2.
            const optics::FluxMap& map = r.flux;
            const double cell = map.extent / map.n;
            bytes = "x,y,flux\r\n";
            bytes.reserve(bytes.size() + static_cast<std::size_t>(map.n) * map.n * 40);
            for (int iy = 0; iy < map.n; ++iy) {
                const std::string y = ExactNumber((-map.extent / 2 + (iy + 0.5) * cell) * scale);
                for (int ix = 0; ix < map.n; ++ix) {
                    bytes += ExactNumber((-map.extent / 2 + (ix + 0.5) * cell) * scale);
                    bytes += ',';
                    bytes += y;
                    bytes += ',';
                    bytes += ExactNumber(map.wPerM2[static_cast<std::size_t>(iy) * map.n + ix] / 1000);
                    bytes += "\r\n";
                }
            }
            return kExitOk;
        }
        const std::vector<Row> rows = performanceRows(r, scale, unit);
        const std::vector<std::string> notes = {
            "Traced by Monte Carlo: intercept and flux over the reflected light, the receiver's "
            "shadow left out of the power only."};
        bytes = formatRows(rows, notes);
        return kExitOk;
    });
    if (code != kExitOk) return code;
    if (picture && bytes.empty()) {
        err << kTool << ": the flux picture could not be painted\n";
        return kExitRuntimeError;
    }
    if (q.output && *q.output != "-") {
        const files::WriteResult written = files::WriteFileSafely(*q.output, bytes);
        if (!written.notice.empty())
            err << kTool << ": " << EchoText(*q.output) << ": " << written.notice << '\n';
        if (written) return kExitOk;
        err << kTool << ": cannot write " << EchoText(*q.output) << ": " << written.reason << '\n';
        return kExitRuntimeError;
    }
    const int error = WriteChecked(out, bytes);
    if (error == 0) return kExitOk;
    err << kTool << ": cannot write the output: " << std::strerror(error) << '\n';
    return kExitRuntimeError;
}

}  // namespace orvanta::tools
