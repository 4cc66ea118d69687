#pragma once

#include <QRect>
#include <QSize>

namespace orvanta {

// The main window's input panel on the screen: the boxes, bars and buttons left of its
// plot, and the buttons' part of it.
struct MainPanel {
    QRect whole;
    QRect buttons;
};

// Where the Build window opens, as a frame rectangle on the screen's available area room:
// beside the main window (right, else left) when there is room for its wanted size; else
// below it, or above it, when the minimum height fits there; else beside it sized down to
// what is left; else over the main window's plot, right of its input panel, sized down to
// the screen. Only when the screen has no place of the minimum size clear of the panel does
// it cover some of it: then never the buttons where a place leaves them clear, and of the
// rest of the panel the least.
QRect PlaceBuildWindow(const QRect& room, const QRect& mainFrame, const MainPanel& panel, QSize wanted,
                       QSize minimum);

}  // namespace orvanta
