#pragma once

#include <vector>

#include "tools/orvanta-build/Formats.h"

namespace orvanta::tools {

// png and svg for orvanta-build flux and pattern: the heat map of drawing/FluxPicture, the
// pattern of drawing/PatternPicture.
std::vector<FileFormat> FluxToolFormats();

}  // namespace orvanta::tools
