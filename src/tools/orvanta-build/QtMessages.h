#pragma once

namespace orvanta::tools {

// Qt's own diagnostics (a runtime folder it cannot make, a missing font, say) are not a
// tool's output: its standard error holds only its own messages. Installs a handler that
// drops them, or, with ORVANTA_QT_DEBUG=1 in the environment, passes them to stderr for
// debugging. Safe to call more than once.
void RouteQtMessages();

}  // namespace orvanta::tools
