#pragma once

#include <string>
#include <vector>

#include "tools/orvanta-build/PerformanceCommand.h"

namespace orvanta::tools {

// png and svg for orvanta-build flux, which links no Qt: each runs orvanta-build-drawing with
// the tool's arguments in place of this process once they have been checked (see
// DrawingHelper.h); that program paints the picture.
std::vector<FluxFormat> FluxHelperFormats(const std::string& relativeLibexec);

}  // namespace orvanta::tools
