#pragma once

#include <vector>

#include "BuildTool.h"

namespace orvanta::drawing {

// pdf, svg and dxf for orvanta-build's --format, written to --output.
std::vector<build::FileFormat> DrawingToolFormats();

}  // namespace orvanta::drawing
