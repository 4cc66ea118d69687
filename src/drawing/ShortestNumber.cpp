#include "drawing/ShortestNumber.h"

#include <charconv>

namespace orvanta {

std::string ShortestNumber(double value) {
  if (value == 0) return "0";  // no "-0" in a file
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

}  // namespace orvanta
