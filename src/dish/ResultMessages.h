#pragma once

#include <string>
#include <string_view>

namespace orvanta {

// a, b, c: the coefficients of x^2, x and the constant term.
std::string CoefficientsMessage(double a, double b, double c, std::string_view sep);
// segmentsCaption: the segment count as shown, e.g. "16".
std::string LengthMessage(std::string_view segmentsCaption, double totalLength, std::string_view sep);

}  // namespace orvanta
