#pragma once

#include <ostream>
#include <string>
#include <string_view>

namespace orvanta {

// Writes the text and flushes it; returns 0, or the errno of the write that failed (EIO
// when the stream leaves none). Checked after every write, so that a later call cannot
// overwrite the reason of the first failure.
int WriteChecked(std::ostream& out, std::string_view text);

// Takes the user's locale and returns its decimal separator ("." when it names none).
std::string UseUserLocale();

}  // namespace orvanta
