#pragma once

#include <string>

namespace orvanta {

// The user's decimal separator as UTF-8, for the number texts of the core.
std::string DecimalSeparator();

}  // namespace orvanta
