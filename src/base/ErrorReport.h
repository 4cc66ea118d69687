#pragma once

#include <exception>
#include <string>

namespace orvanta {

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

}  // namespace orvanta
