#pragma once

#include <string>

#include "tools/orvanta-build/Command.h"

// orvanta-build's performance and flux commands: the dish as built, traced by the optics
// library with the settings analysis::TraceSettingsFor gives.

namespace orvanta::tools {

// Refuses trace options that do not go together, or a search on the flux map
// (std::invalid_argument with a one-line message).
void CheckTraced(std::string_view command, const tables::CheckedSettings& settings,
                 const analysis::TraceOptions& trace);
// The rows of a trace (or of a search for a count), in the request's text, csv or json.
std::string PerformanceOutput(const CommandRequest& request);
// The flux map: csv (also for text), json, or the picture's bytes.
std::string FluxOutput(const CommandRequest& request);

}  // namespace orvanta::tools
