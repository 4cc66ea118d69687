#pragma once

#include <string>

#include "tools/orvanta-build/Command.h"

// orvanta-build's cook and reaim commands: what the traced light does for a cook. cook heats a
// pot of water with the power the trace puts on it; reaim sweeps the sun's drift after aiming
// as a tracking error and finds how long the intercept keeps --keep % of the aimed one.

namespace orvanta::tools {

// Refuses a start at or above the boil, or more water than the pot holds, before tracing.
void CheckCook(const tables::CheckedSettings& settings, const analysis::TraceOptions& trace);
// The rows, the heat-up curve (--curve) or its picture.
std::string CookOutput(const CommandRequest& request);
// The rows, the intercept against minutes (--curve) or its picture.
std::string ReaimOutput(const CommandRequest& request);

}  // namespace orvanta::tools
