#pragma once

#include <vector>

#include "tools/orvanta-build/Formats.h"

namespace orvanta::tools {

// png and svg for orvanta-build flux: the heat map of drawing/FluxPicture.
std::vector<FileFormat> FluxToolFormats();

}  // namespace orvanta::tools
