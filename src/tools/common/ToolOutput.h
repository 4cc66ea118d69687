#pragma once

#include <exception>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

#include "base/ErrorReport.h"

namespace orvanta {

// Exit codes of the command-line tools.
inline constexpr int kExitOk = 0;
inline constexpr int kExitRuntimeError = 1;
inline constexpr int kExitRefused = 2;

// Writes the text and flushes it; returns 0, or the errno of the write that failed (EIO
// when the stream leaves none). Checked after every write, so that a later call cannot
// overwrite the reason of the first failure.
int WriteChecked(std::ostream& out, std::string_view text);

// Runs the work and returns its exit code; whatever it throws goes through the ladder, is
// written as "Error Number N : description" (after prefix, when given) and gives 1.
int RunReportingErrors(std::ostream& err, const std::function<int()>& work, std::string_view prefix = {});

// "-h" or "-x": a letter after one dash is an option a user tried, not a negative number.
bool IsShortOption(std::string_view arg);

// A text the user typed, fit to be echoed in a one-line message: control characters and
// bytes that are no UTF-8 written as escapes (\n, \t, \x1b), and a text longer than
// maxChars characters cut to its start and "..." (with how many bytes were left out).
std::string EchoText(std::string_view text, std::size_t maxChars = 60);

// Takes the user's locale and returns its decimal separator ("." when it names none).
std::string UseUserLocale();

}  // namespace orvanta
