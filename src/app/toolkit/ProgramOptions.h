#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace orvanta {

// What orvanta's command line asks before any window, and so any display, is needed:
// --help or --version print to out and give exit status 0; an unknown option or an operand
// prints the usage to err and gives 2; nothing (or only Qt's own options, such as
// -platform NAME, which QApplication takes) gives no status: the window opens.
std::optional<int> HandleProgramOptions(const std::vector<std::string>& args, const std::string& version,
                                        std::ostream& out, std::ostream& err);

// The --help text.
std::string ProgramUsage();

}  // namespace orvanta
