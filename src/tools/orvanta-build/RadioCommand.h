#pragma once

#include <string>

#include "tools/orvanta-build/Command.h"

// orvanta-build's radio and pattern commands: the dish as built as an antenna, by the optics
// library's aperture integration with the settings analysis::RadioSettingsFor gives.

namespace orvanta::tools {

// Refuses radio options that do not go together, a search on the pattern, or a dish the core
// cannot follow (std::invalid_argument with a one-line message).
void CheckRadio(std::string_view command, const tables::CheckedSettings& settings,
                const analysis::TraceOptions& trace, const analysis::RadioOptions& radio);
// The radio figures (or a search for a count) in the request's text, csv or json.
std::string RadioOutput(const CommandRequest& request);
// The pattern: text, csv, json, or the picture's bytes.
std::string PatternOutput(const CommandRequest& request);

}  // namespace orvanta::tools
