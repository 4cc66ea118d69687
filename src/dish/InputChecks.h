#pragma once

#include <cstdint>
#include <string_view>

namespace orvanta {

extern const char* const kMissingDataMessage;
extern const char* const kMissingDataTitle;
extern const char* const kUpperLimitMessage;
constexpr std::int32_t kMaxDimension = 32766;

// Plain decimal notation: optional blanks (spaces, tabs) around, an optional sign, digits
// and an optional fraction written with "." or with sep. Digits are needed on at least one
// side of the separator.
bool IsNumber(std::string_view text, std::string_view sep);

// The value of a text that IsNumber accepts, rounded half to even. A value outside the
// 32-bit range raises RuntimeError(6); a text IsNumber refuses raises RuntimeError(13).
std::int32_t ToWholeNumber(std::string_view text, std::string_view sep);

bool WithinUpperLimit(std::int32_t value);

// What the checks of a calculation run make of the two dimension texts, in their order.
enum class DimensionVerdict {
    Accepted,
    NotNumbers,  // kMissingDataMessage, titled kMissingDataTitle
    AboveLimit,  // kUpperLimitMessage
    BelowOne,  // kBelowOneMessage; only when the caller asks for the lower limit
};

struct DimensionInput {
    DimensionVerdict verdict = DimensionVerdict::NotNumbers;
    std::int32_t diameter = 0;  // set unless the verdict is NotNumbers
    std::int32_t depth = 0;
};

enum class LowerLimit { Unchecked, AtLeastOne };

extern const char* const kBelowOneMessage;

// The numeric test of both texts, their conversion and the upper-limit test. The window
// leaves values below 1 to its scroll bars, which refuse them with an error; the
// command-line tools have no bars and refuse them here (LowerLimit::AtLeastOne). A value
// outside the 32-bit range raises RuntimeError(6), as the conversion does.
DimensionInput ReadDimensions(std::string_view diameterText, std::string_view depthText, std::string_view sep,
                              LowerLimit lower = LowerLimit::Unchecked);

// The message of a refused verdict; empty for Accepted.
const char* DimensionMessage(DimensionVerdict verdict);

}  // namespace orvanta
