#pragma once

#include <vector>

#include "tools/orvanta-build/Formats.h"

namespace orvanta::tools {

// png and svg for orvanta-build's pictures: the flux's heat map of drawing/FluxPicture, the
// curves of cook and reaim of drawing/CurvePicture, the radio pattern of drawing/PatternPicture.
std::vector<FileFormat> FluxToolFormats();
// png and svg for orvanta-build check: the deviation map of drawing/DeviationMap.
std::vector<FileFormat> MapToolFormats();

}  // namespace orvanta::tools
