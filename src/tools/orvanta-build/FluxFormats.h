#pragma once

#include <vector>

#include "tools/orvanta-build/PerformanceCommand.h"

namespace orvanta::tools {

// png and svg for orvanta-build flux: the heat map of drawing/FluxPicture.
std::vector<FluxFormat> FluxToolFormats();

}  // namespace orvanta::tools
