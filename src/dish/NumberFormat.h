#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvanta {

// Rounded to the hundredth, an exact half-hundredth away from zero; a value that rounds to
// zero carries no minus sign. No digit grouping.
std::string Format0_00(double value, std::string_view sep);  // at least one integer digit
std::string Format00_00(double value, std::string_view sep);  // at least two integer digits
// The same into a text that is reused, with at least minWhole integer digits.
void FormatHundredthsInto(std::string& out, double value, std::string_view sep, std::size_t minWhole);

// A value rounded as above, in the pieces a caller writes around its own separator.
struct HundredthsParts {
    char digits[24];  // sign and at least minWhole integer digits, at the end
    std::size_t wholeSize;
    char cents[2];

    const char* whole() const { return digits + sizeof digits - wholeSize; }
};
// False for values that are not finite or of magnitude 2^53 or more (FormatHundredthsInto
// writes those), and for minWhole above 23.
bool SplitHundredths(double value, std::size_t minWhole, HundredthsParts& parts);

// At most 15 significant digits, trailing zeros dropped, whole values without separator.
// Magnitudes below 1E-04 or from 1E+15 on (after rounding) are written as 1.2E-17, 1E+15.
std::string FormatGeneral(double value, std::string_view sep);

}  // namespace orvanta
