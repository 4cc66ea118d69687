#pragma once

#include <QString>

namespace orvanta {

// The manual page's description and its section on the Build window, as plain text: the
// help the Build window shows at F1 is the installed manual's own text.
QString BuildHelpText();

}  // namespace orvanta
