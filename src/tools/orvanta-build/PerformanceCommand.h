#pragma once

#include <string>
#include <string_view>

#include "tables/TableModel.h"

#include "tools/orvanta-build/Command.h"

// orvanta-build's performance and flux commands: the dish as built, traced by the optics
// library with the settings analysis::TraceSettingsFor gives.

namespace orvanta::tools {

// Refuses trace options that do not go together (std::invalid_argument with a one-line
// message).
void CheckTraced(const tables::CheckedSettings& settings, const analysis::TraceOptions& trace);
// The rows of a trace (or of a search for a count), in the request's text, csv or json.
std::string PerformanceOutput(const CommandRequest& request);
// The flux map: csv (also for text), json, or the picture's bytes.
std::string FluxOutput(const CommandRequest& request);

// A table of the kind for a trace: titled with the dish and the trace ("Performance: diameter
// 36 in, depth 9 in, rings, 16 segments, disc receiver, 20000 rays"), the trace's settings
// recorded, no rows yet.
tables::Table TraceTable(tables::TableKind kind, const CommandRequest& request,
                         const optics::TraceSettings& trace);

}  // namespace orvanta::tools
