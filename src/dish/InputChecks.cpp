#include "dish/InputChecks.h"

#include <limits>

#include "base/RuntimeError.h"

namespace orvanta {

const char* const kMissingDataMessage =
    "Please Make Sure you have entered numbers for the Parabola Diameter and Depth";
const char* const kMissingDataTitle = "Missing Data";
const char* const kUpperLimitMessage = "Please Don't Exceed 32,766 for the Diameter or Depth Dimension";
const char* const kBelowOneMessage = "The Diameter and the Depth must be at least 1";

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The parts of a plain decimal number; views into the original text.
struct DecimalParts {
    bool negative = false;
    std::string_view whole;
    std::string_view fraction;
};

bool splitDecimal(std::string_view text, std::string_view sep, DecimalParts& parts)
{
    std::size_t b = 0;
    std::size_t e = text.size();
    while (b < e && isBlank(text[b])) ++b;
    while (e > b && isBlank(text[e - 1])) --e;
    std::string_view t = text.substr(b, e - b);
    if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
        parts.negative = t[0] == '-';
        t.remove_prefix(1);
    }
    std::size_t i = 0;
    while (i < t.size() && isDigit(t[i])) ++i;
    parts.whole = t.substr(0, i);
    t.remove_prefix(i);
    parts.fraction = {};
    if (!t.empty()) {
        if (t[0] == '.')
            t.remove_prefix(1);
        else if (!sep.empty() && t.substr(0, sep.size()) == sep)
            t.remove_prefix(sep.size());
        else
            return false;
        std::size_t j = 0;
        while (j < t.size() && isDigit(t[j])) ++j;
        if (j != t.size()) return false;
        parts.fraction = t;
    }
    return !parts.whole.empty() || !parts.fraction.empty();
}

}  // namespace

bool IsNumber(std::string_view text, std::string_view sep)
{
    DecimalParts parts;
    return splitDecimal(text, sep, parts);
}

// Rounds on the decimal digits themselves, so halves are recognised exactly.
std::int32_t ToWholeNumber(std::string_view text, std::string_view sep)
{
    DecimalParts parts;
    if (!splitDecimal(text, sep, parts)) throw RuntimeError(err::TypeMismatch);
    std::string_view whole = parts.whole;
    while (!whole.empty() && whole.front() == '0') whole.remove_prefix(1);
    if (whole.size() > 10) throw RuntimeError(err::Overflow);
    std::int64_t value = 0;
    for (char c : whole) value = value * 10 + (c - '0');
    if (!parts.fraction.empty()) {
        const char first = parts.fraction.front();
        bool up = first > '5';
        if (first == '5') {
            bool beyondHalf = false;
            for (char c : parts.fraction.substr(1)) beyondHalf = beyondHalf || c != '0';
            up = beyondHalf || (value % 2 == 1);
        }
        if (up) ++value;
    }
    if (parts.negative) value = -value;
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
        throw RuntimeError(err::Overflow);
    return static_cast<std::int32_t>(value);
}

bool WithinUpperLimit(std::int32_t value)
{
    return value <= kMaxDimension;
}

DimensionInput ReadDimensions(std::string_view diameterText, std::string_view depthText, std::string_view sep,
                              LowerLimit lower)
{
    DimensionInput in;
    if (!IsNumber(diameterText, sep) || !IsNumber(depthText, sep)) return in;
    in.diameter = ToWholeNumber(diameterText, sep);
    in.depth = ToWholeNumber(depthText, sep);
    if (!WithinUpperLimit(in.diameter) || !WithinUpperLimit(in.depth))
        in.verdict = DimensionVerdict::AboveLimit;
    else if (lower == LowerLimit::AtLeastOne && (in.diameter < 1 || in.depth < 1))
        in.verdict = DimensionVerdict::BelowOne;
    else
        in.verdict = DimensionVerdict::Accepted;
    return in;
}

const char* DimensionMessage(DimensionVerdict verdict)
{
    switch (verdict) {
    case DimensionVerdict::NotNumbers:
        return kMissingDataMessage;
    case DimensionVerdict::AboveLimit:
        return kUpperLimitMessage;
    case DimensionVerdict::BelowOne:
        return kBelowOneMessage;
    case DimensionVerdict::Accepted:
        break;
    }
    return "";
}

}  // namespace orvanta
