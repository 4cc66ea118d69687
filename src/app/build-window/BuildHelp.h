#pragma once

#include <QString>

namespace orvanta {

// The manual page's description and its section on the Build window, as plain text: the
// help the Build window shows at F1 is the installed manual's own text. Each paragraph and
// list item is one line, for the window to wrap at its width.
QString BuildHelpText();

}  // namespace orvanta
