/*
 * Holds the fixed text for the known error numbers and builds the exception that carries number,
 * text and source. The constructor taking only a number looks the text up and delegates to the
 * full one.
 */
#include "base/RuntimeError.h"

#include <utility>

namespace orvanta {

std::string standardDescription(int number)
{
    switch (number) {
    case err::InvalidProcedureCall:
        return "Invalid procedure call or argument";
    case err::Overflow:
        return "Overflow";
    case err::OutOfMemory:
        return "Out of memory";
    case err::SubscriptOutOfRange:
        return "Subscript out of range";
    case err::DivisionByZero:
        return "Division by zero";
    case err::TypeMismatch:
        return "Type mismatch";
    case err::BadFileName:
        return "Bad file name or number";
    case err::FileNotFound:
        return "File not found";
    case err::DiskFull:
        return "Disk full";
    case err::PermissionDenied:
        return "Permission denied";
    case err::PathFileAccess:
        return "Path/File access error";
    case err::PathNotFound:
        return "Path not found";
    case err::InvalidPropertyValue:
        return "Invalid property value";
    // An unknown number is no failure here: RuntimeError(999) simply gets an empty description.
    default:
        return {};
    }
}

// The base class is initialised before the members, so it copies description while the text is
// still there; the move into m_description comes afterwards, and what() and description() agree.
RuntimeError::RuntimeError(int number, std::string description, std::string source)
    : std::runtime_error(description)
    , m_number(number)
    , m_description(std::move(description))
    , m_source(std::move(source))
{
}

RuntimeError::RuntimeError(int number)
    : RuntimeError(number, standardDescription(number))
{
}

}  // namespace orvanta
