#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analysis/RadioOptions.h"
#include "analysis/TraceOptions.h"
#include "optics/Optics.h"
#include "optics/Radio.h"
#include "tables/BuildSettings.h"
#include "tables/TableModel.h"

// The one way from a build, its surface and the radio options to the radio figures: the
// radio and pattern commands, the pattern picture and the Build window's Radio page all
// compute what this gives.

namespace orvanta::analysis {

// The dish the settings describe as an antenna, every length in metres and the frequency in
// Hz; the surface as the tracer's (rings unless given). With trace options whose --measured
// points are read (LoadMeasured), the antenna is the dish as measured: its aperture, its
// reference paraboloid, the design's focus above its fitted vertex. Throws
// std::invalid_argument with a one-line message for options that do not go together or that
// the core refuses.
optics::RadioSettings RadioSettingsFor(const tables::CheckedSettings& settings,
                                       std::optional<optics::Surface> surface, const RadioOptions& options,
                                       const TraceOptions* trace = nullptr);

// The angles of a pattern from -span to span degrees: a step of 1, 2 or 5 times a power of
// ten, at most 0.1 degree and a twentieth of the beam's width (58.9 lambda/D degrees for
// an even aperture), with no more than 20001 angles.
std::vector<double> PatternAngles(const optics::RadioSettings& settings, double spanDeg);

// "cos^q feed, q 2.1" or "cos^q feed, -10 dB at the rim".
std::string FeedText(const RadioOptions& options);

// Every radio setting in the build's unit, as the JSON "settings" object records it after the
// build's: surface, frequency, the feed model, its place, blockage, mesh, rms, a search's loss,
// and the measured points' file, diameter and terms.
std::vector<tables::SettingRecord> RadioRecords(const tables::CheckedSettings& settings,
                                                std::optional<optics::Surface> surface,
                                                const RadioOptions& options,
                                                const TraceOptions* trace = nullptr);

}  // namespace orvanta::analysis
