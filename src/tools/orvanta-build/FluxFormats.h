#pragma once

#include <vector>

#include "tools/orvanta-build/Formats.h"

namespace orvanta::tools {

// png and svg for orvanta-build flux and pattern: the heat map of drawing/FluxPicture, the
// pattern of drawing/PatternPicture.
std::vector<FileFormat> FluxToolFormats();
// png and svg for orvanta-build check: the deviation map of drawing/DeviationMap.
std::vector<FileFormat> MapToolFormats();

}  // namespace orvanta::tools
