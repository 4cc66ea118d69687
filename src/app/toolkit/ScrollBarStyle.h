#pragma once

class QStyle;

namespace orvanta {

// The look every scroll bar of the program shares, on top of the desktop's style:
// - a trough click steps by LargeChange, never jumps to the pointer;
// - a short minimum thumb, so a short bar keeps some trough to click;
// - a thumb darker than its trough, enabled or not, so it never reads as the trough;
// - a focus frame on the bar that has the keyboard focus.
// Owned by the application.
QStyle* scrollBarStyle();

}  // namespace orvanta
