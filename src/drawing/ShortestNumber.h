#pragma once

#include <string>

namespace orvanta {

// The shortest decimal text that reads back as exactly this double, "." always.
std::string ShortestNumber(double value);

}  // namespace orvanta
