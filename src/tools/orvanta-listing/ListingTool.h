#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tools/common/ToolOutput.h"

namespace orvanta {

// Runs the listing tool on its arguments (without the program name); writes the result to
// out and messages to err, and returns the exit code.
int RunListingTool(const std::vector<std::string>& args, std::string_view sep, std::ostream& out,
                   std::ostream& err);

}  // namespace orvanta
