#pragma once

#include <QRect>
#include <QSize>

namespace orvanta {

// Where the Build window opens, as a frame rectangle on the screen's available area room:
// beside the main window (right, else left) when there is room for its wanted size; else
// below it, or above it, when the minimum height fits there; else beside it sized down to
// what is left; else over the main window's plot, right of its input panel (the panel's
// width from the main window's left edge), sized down to the screen. Only when the screen
// has no place of the minimum size clear of the panel does it cover the least of it.
QRect PlaceBuildWindow(const QRect& room, const QRect& mainFrame, int panelWidth, QSize wanted,
                       QSize minimum);

}  // namespace orvanta
