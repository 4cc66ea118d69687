#pragma once

namespace orvanta::tools {

// Text on a page or a picture needs the font database, which needs a GUI application; the
// drawing helper never shows a window, so it runs on the offscreen platform, display or not.
// Makes the one application on first use; does nothing when there is one already.
void EnsureGuiApplication();

}  // namespace orvanta::tools
