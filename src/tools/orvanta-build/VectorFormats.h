#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sheets/DrawingSet.h"
#include "tools/orvanta-build/Formats.h"

namespace orvanta::tools {

// svg and dxf for orvanta-build's --format: Qt's core at most, no GUI.
std::vector<FileFormat> VectorToolFormats();

// The drawing a command names; a command that is no drawing is refused
// (std::invalid_argument naming the format).
sheets::DrawingKind DrawingKindFor(std::string_view format, const std::string& command);

// Writes a drawing's bytes: "-" to standard output, anything else through the safe writer.
// Empty on success, else the failure as the tools word every failed write.
std::string WriteOutputBytes(const std::string& path, std::string_view bytes);

}  // namespace orvanta::tools
