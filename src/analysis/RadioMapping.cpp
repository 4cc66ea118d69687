/*
 * Maps a build, its surface choice and the radio options to the antenna settings the radio core
 * computes from, and to the records that document them. RadioSettingsFor converts to metres and
 * hertz, and lets a measured shape replace the design's geometry. PatternAngles then works from
 * those converted settings, while FeedText and RadioRecords report the options in the units they
 * were given in.
 */
#include "analysis/RadioMapping.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "analysis/TraceMapping.h"
#include "analysis/TraceOptions.h"
#include "optics/MeasuredSurface.h"

namespace orvanta::analysis {

namespace {

// Shared by the settings and the records, so that the surface recorded is the one computed when
// none was given.
optics::Surface surfaceOr(std::optional<optics::Surface> surface)
{
    return surface.value_or(optics::Surface::rings);
}

}  // namespace

// Refuses options that clash, fills everything from the design, then overwrites the geometry if
// there are measured points. The shape must already be loaded into the trace options.
optics::RadioSettings RadioSettingsFor(const tables::CheckedSettings& checked,
                                       std::optional<optics::Surface> surface, const RadioOptions& o,
                                       const TraceOptions* trace)
{
    const tables::BuildSettings& b = *checked;
    if (!o.frequencyMhz) throw std::invalid_argument("give the frequency: --frequency F (MHz)");
    // Unequal presence means exactly one of the pair was given; the message names the one that is
    // missing. Past this check the wire can be read wherever the mesh is set.
    if (o.mesh.has_value() != o.wire.has_value())
        throw std::invalid_argument(o.mesh ? "--mesh needs --wire" : "--wire needs --mesh");
    if (o.segmentsForLoss && o.petalsForLoss)
        throw std::invalid_argument("give one of --segments-for-loss and --petals-for-loss");
    const double m = MetresPerUnit(b.unit);
    optics::RadioSettings s;
    s.diameter = b.diameter * m;
    s.focalLength = checked.focalLength() * m;
    s.surface = surfaceOr(surface);
    s.segments = b.segments;
    s.petals = b.petals;
    // MHz to Hz: 1420 becomes 1.42e9.
    s.frequency = *o.frequencyMhz * 1e6;
    s.feedQ = o.feedQ;
    s.edgeIlluminationDb = o.edgeIlluminationDb;
    if (o.feedAt) s.feedAt = *o.feedAt * m;
    s.blockage = o.blockage * m;
    if (o.mesh) s.mesh = optics::RadioMesh {*o.mesh * m, *o.wire * m};
    s.surfaceRms = o.surfaceRms * m;
    if (trace && trace->measured) {
        if (surface) throw std::invalid_argument("--surface is for the design; --measured traces the points");
        if (o.segmentsForLoss || o.petalsForLoss)
            throw std::invalid_argument(
                std::string(o.segmentsForLoss ? "--segments-for-loss" : "--petals-for-loss")
                + " searches the design's pieces, not --measured");
        if (!trace->measuredShape) throw std::invalid_argument("--measured: the points were not read");
        s.surface = optics::Surface::measured;
        s.measured = trace->measuredShape;
        // The shape is already in metres, so its radius and focal length take no factor m, unlike
        // the design's focus below.
        s.diameter = 2 * s.measured->radius();
        s.focalLength = s.measured->referenceFocalLength();
        s.designFocus = checked.focalLength() * m;
    } else if (trace && trace->terms != 0) {
        throw std::invalid_argument("--terms is for --measured");
    }
    // Comes last so that the core judges the final values, after a measured shape has replaced the
    // design's diameter and focal length.
    optics::CheckRadioSettings(s);
    return s;
}

std::vector<double> PatternAngles(const optics::RadioSettings& s, double spanDeg)
{
    constexpr double kC = 299792458;
    // This cap wins over the step: a span of 90 at a step of 0.002 would want 45000 steps a side,
    // gets 10000, and is spaced 0.009 apart.
    constexpr int kMostHalfSteps = 10000;
    constexpr double kMantissas[] = {1, 0.5, 0.2};
    const double beam = 58.9 * kC / s.frequency / s.diameter;
    double step = 0.1;
    // Walks down 0.1, 0.05, 0.02, 0.01 and so on until the step fits. A 3 m dish at 10 GHz has a
    // beam of about 0.59 degrees, a twentieth of which is 0.029, so the step stops at 0.02. The
    // bound on i ends the loop however narrow the beam.
    for (int i = 1; step > beam / 20 && i < 60; ++i) step = 0.1 * kMantissas[i % 3] / std::pow(10.0, i / 3);
    // Symmetric about the axis, which is always one of them.
    const int half = std::clamp(static_cast<int>(std::ceil(spanDeg / step - 1e-9)), 1, kMostHalfSteps);
    std::vector<double> angles;
    angles.reserve(2 * static_cast<std::size_t>(half) + 1);
    // Each angle is computed from its index rather than by adding steps, so the middle is exactly
    // 0 and no error builds up. The spacing is span / half, which can be finer than the step: a
    // span of 0.25 at 0.1 takes 3 steps of about 0.083.
    for (int i = -half; i <= half; ++i) angles.push_back(spanDeg * i / half);
    return angles;
}

std::string FeedText(const RadioOptions& o)
{
    // A given q wins over the edge illumination, which always holds a value, if only its default.
    if (o.feedQ) return "cos^q feed, q " + tables::PlainNumber(*o.feedQ);
    return "cos^q feed, " + tables::PlainNumber(o.edgeIlluminationDb) + " dB at the rim";
}

std::vector<tables::SettingRecord> RadioRecords(const tables::CheckedSettings& checked,
                                                std::optional<optics::Surface> surface, const RadioOptions& o,
                                                const TraceOptions* trace)
{
    const bool measured = trace && trace->measured;
    const tables::BuildSettings& b = *checked;
    const std::string unit(tables::UnitKey(b.unit));
    // Lengths are recorded as given, without conversion, and the key itself carries the build's
    // unit.
    const auto length = [&](const char* key, double value) {
        return tables::SettingRecord {
            tables::KeyWithUnit(key, tables::Quantity::Length, b.unit), value, {}, unit};
    };
    const auto text = [](std::string key, std::string value) {
        return tables::SettingRecord {std::move(key), std::nullopt, std::move(value), {}};
    };
    const auto number = [](const char* key, double value, const char* symbol = "") {
        return tables::SettingRecord {key, value, {}, symbol};
    };
    // A measured dish is recorded as such whatever the surface argument says. A frequency that was
    // not given is recorded as 0 here, where RadioSettingsFor would throw.
    std::vector<tables::SettingRecord> records = {
        text("surface", measured ? "measured" : std::string(SurfaceKey(surfaceOr(surface)))),
        number("frequency_mhz", o.frequencyMhz.value_or(0), "MHz"),
        text("feed", o.feedQ ? "q" : "edge_illumination"),
    };
    if (o.feedQ)
        records.push_back(number("feed_q", *o.feedQ));
    else
        records.push_back(number("edge_illumination_db", o.edgeIlluminationDb, "dB"));
    // The key is the same either way, so a reader finds a number or the word "best" in one place.
    if (o.feedAt)
        records.push_back(length("feed_at", *o.feedAt));
    else
        records.push_back(text(tables::KeyWithUnit("feed_at", tables::Quantity::Length, b.unit), "best"));
    records.push_back(length("blockage", o.blockage));
    // Relies on mesh and wire being given together, as RadioSettingsFor enforces.
    if (o.mesh) {
        records.push_back(length("mesh", *o.mesh));
        records.push_back(length("wire", *o.wire));
    }
    records.push_back(length("surface_rms", o.surfaceRms));
    if (o.segmentsForLoss) records.push_back(number("segments_for_loss_db", *o.segmentsForLoss, "dB"));
    if (o.petalsForLoss) records.push_back(number("petals_for_loss_db", *o.petalsForLoss, "dB"));
    if (measured) {
        const std::vector<tables::SettingRecord> points = MeasuredRecords(checked, *trace);
        records.insert(records.end(), points.begin(), points.end());
    }
    return records;
}

}  // namespace orvanta::analysis
