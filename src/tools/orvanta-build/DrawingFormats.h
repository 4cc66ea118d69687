#pragma once

#include <vector>

#include "tools/orvanta-build/Formats.h"

namespace orvanta::tools {

// pdf, svg and dxf for orvanta-build's --format, written to --output (the pdf needs Qt's GUI).
std::vector<FileFormat> DrawingToolFormats();

}  // namespace orvanta::tools
