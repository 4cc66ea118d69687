#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/TraceOptions.h"
#include "optics/Optics.h"
#include "tables/BuildSettings.h"

// orvanta-build's performance and flux commands: the dish as built, traced by the optics
// library. The build options (unit, segments, petals, irradiance, reflectance, sun angle)
// come from the tool's option table; the options below are these commands' own.

namespace orvanta::tools {

bool IsPerformanceCommand(std::string_view command);  // "performance" or "flux"

using PerformanceOptions = analysis::TraceOptions;

bool IsPerformanceOption(std::string_view name);  // without the dashes
// Reads one option's text (plain decimal, "." or sep); on refusal, what follows "--name "
// in the message: "must be a number from 0 to 100, not \"x\"".
std::optional<std::string> SetPerformanceOption(PerformanceOptions& options, std::string_view name,
                                                std::string_view text, std::string_view sep = ".");

// One line of --help: "--receiver-size W", its help and default.
struct PerformanceOptionHelp {
    std::string_view key, valueName, help, defaultText;
};
const std::vector<PerformanceOptionHelp>& PerformanceOptionsHelp();

// The trace of the dish the settings describe, with every length in metres so that the
// power is in W and the flux in W/m^2. Throws std::invalid_argument with a one-line message
// for options that do not go together.
optics::TraceSettings TraceSettingsFor(const tables::BuildSettings& settings,
                                       const PerformanceOptions& options);
// Metres per unit of the build, the lengths' way back.
double MetresPerUnit(const tables::BuildSettings& settings);

// A picture of the flux map (png, svg): Qt, registered like the drawings. render returns the
// file's bytes, which the command writes; or run, given the tool's own arguments once they
// have been checked, hands the whole command to the program that has Qt (orvanta-build links
// none) and returns its exit code.
struct FluxRequest {
    optics::TraceSettings trace;
    optics::TraceResult result;
    std::string unit;  // the build's unit symbol, for the axes
    double scale = 1;  // the build's units per metre
};
struct FluxFormat {
    std::string name;
    std::string help;
    std::function<std::string(const FluxRequest&)> render;
    std::function<int(const std::vector<std::string>& args)> run = {};
};

struct PerformanceRequest {
    std::string command;  // performance or flux
    tables::BuildSettings settings;  // checked
    PerformanceOptions options;
    std::string format = "text";  // text, csv, json; png or svg for flux
    std::optional<std::string> output;  // "-" or unset: standard output
    std::string sep = ".";
    std::vector<std::string> args;  // the tool's own, for a picture's run
};

// Traces and writes the rows or the map; returns the tool's exit code (0, 1 for a failed
// write, 2 for refused input), messages to err after "orvanta-build: ".
int RunPerformanceCommand(const PerformanceRequest& request, std::ostream& out, std::ostream& err,
                          const std::vector<FluxFormat>& fluxFormats = {});

}  // namespace orvanta::tools
