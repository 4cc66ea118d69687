#pragma once

#include <QString>

#include <string_view>

namespace orvanta {

// The core rooms' words (UTF-8 views, not always terminated) as the window shows them.
QString FromView(std::string_view text);
// The same with its first letter upper case: "letter" as "Letter".
QString Capitalised(std::string_view text);

}  // namespace orvanta
