#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <string_view>

namespace orvanta {

// Exit codes of both tools: done, a failed write or run-time error, refused input.
constexpr int kExitOk = 0;
constexpr int kExitRuntimeError = 1;
constexpr int kExitRefused = 2;

// Writes the text and flushes it; returns 0, or the errno of the write that failed (EIO
// when the stream leaves none). Checked after every write, so that a later call cannot
// overwrite the reason of the first failure.
int WriteChecked(std::ostream& out, std::string_view text);

// Runs the work and returns its exit code; a run-time error, or memory running out, is
// written as the window's error box words it ("Error Number 7 : Out of memory") and gives 1.
int RunReportingErrors(std::ostream& err, const std::function<int()>& work);

// "-h" or "-x": a letter after one dash is an option a user tried, not a negative number.
bool IsShortOption(std::string_view arg);

// Takes the user's locale and returns its decimal separator ("." when it names none).
std::string UseUserLocale();

}  // namespace orvanta
