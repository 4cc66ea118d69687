#pragma once

#include <exception>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

namespace orvanta {

// Exit codes of the command-line tools.
inline constexpr int kExitOk = 0;
inline constexpr int kExitRuntimeError = 1;
inline constexpr int kExitRefused = 2;

// A failure the program did not foresee: the classic number for it, in the tools and the
// window alike.
inline constexpr int kInternalError = 51;

// A failure as the window's error box and the tools word it: "Error Number 61 : Disk full".
struct ErrorReport {
    int number = 0;
    std::string description;

    std::string text() const;  // "Error Number 61 : Disk full"
};

// The one error ladder: a RuntimeError as it is, exhausted memory as error 7, a failed
// system call (std::system_error) by its errno as ErrnoReport words it, any other standard
// exception as kInternalError with its message. For an exception that is no std::exception,
// kInternalError with "unknown error".
ErrorReport ReportException(std::exception_ptr error);
// A failed write or open by its errno: no room 61 "Disk full", not allowed 70 "Permission
// denied", a missing folder 76 "Path not found", a name the system refuses 52 "Bad file
// name or number", anything else 75 "Path/File access error" followed by the system's own words
// ("(Bad file descriptor)"): the numbers the window's listing save gives.
ErrorReport ErrnoReport(int error);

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
