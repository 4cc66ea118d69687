#pragma once

#include <stdexcept>
#include <string>

namespace orvanta {

// Run-time error numbers. The numbers and texts follow the classic BASIC run-time
// errors so the error box reads naturally to users of such programs.
namespace err {
constexpr int InvalidProcedureCall = 5;
constexpr int Overflow = 6;
constexpr int OutOfMemory = 7;
constexpr int SubscriptOutOfRange = 9;
constexpr int DivisionByZero = 11;
constexpr int TypeMismatch = 13;
constexpr int BadFileName = 52;
constexpr int FileNotFound = 53;
constexpr int DiskFull = 61;
constexpr int PermissionDenied = 70;
constexpr int PathFileAccess = 75;
constexpr int PathNotFound = 76;
constexpr int InvalidPropertyValue = 380;
}  // namespace err

// The standard description of one of the numbers above ("Overflow", ...); an empty
// text for any other number.
std::string standardDescription(int number);

// The program's run-time error: a number, a description and the source that raised it.
// Every error path reads the number and the description and shows them in the error box.
class RuntimeError : public std::runtime_error {
public:
    RuntimeError(int number, std::string description, std::string source = "Orvanta");
    // An error with the standard description of its number.
    explicit RuntimeError(int number);

    int number() const noexcept { return m_number; }
    const std::string& description() const noexcept { return m_description; }
    const std::string& source() const noexcept { return m_source; }

private:
    int m_number = 0;
    std::string m_description;
    std::string m_source;
};

}  // namespace orvanta
