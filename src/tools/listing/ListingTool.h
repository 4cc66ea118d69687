#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta {

// Exit codes of orvanta-listing.
constexpr int kExitOk = 0;
constexpr int kExitRuntimeError = 1;
constexpr int kExitRefused = 2;

// Runs the listing tool on its arguments (without the program name); writes the result to
// out and messages to err, and returns the exit code.
int RunListingTool(const std::vector<std::string>& args, std::string_view sep, std::ostream& out,
                   std::ostream& err);

}  // namespace orvanta
