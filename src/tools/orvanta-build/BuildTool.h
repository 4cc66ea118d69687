#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tools/orvanta-build/Formats.h"

namespace orvanta::tools {

// Runs orvanta-build on its arguments (without the program name): the result goes to out
// (or to --output FILE through the safe writer), messages to err; returns the exit code (0,
// 1 for a failed write or run-time error, 2 for refused input). The formats that need Qt
// (the drawings, the flux pictures) come from the program's main(), each a FileFormat of
// FormatNames, e.g.
//   RunBuildTool(args, sep, std::cout, std::cerr, DrawingToolFormats());
int RunBuildTool(const std::vector<std::string>& args, std::string_view sep, std::ostream& out,
                 std::ostream& err, const std::vector<FileFormat>& formats = {});

// The --help text for these formats.
std::string BuildToolUsage(const std::vector<FileFormat>& formats = {});

}  // namespace orvanta::tools
