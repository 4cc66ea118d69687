#include "BuildPlacement.h"

#include <algorithm>

namespace orvanta {

namespace {

int clampTo(int v, int lo, int hi)
{
    return std::clamp(v, lo, std::max(lo, hi));
}

}  // namespace

QRect PlaceBuildWindow(const QRect& room, const QRect& mainFrame, int panelWidth, QSize wanted, QSize minimum)
{
    const int height = std::min(wanted.height(), std::max(room.height(), minimum.height()));
    const int top = clampTo(mainFrame.top(), room.top(), room.bottom() + 1 - height);
    const int right = room.right() - mainFrame.right();  // free columns right of the main window
    const int left = mainFrame.left() - room.left();
    if (right >= wanted.width()) return {mainFrame.right() + 1, top, wanted.width(), height};
    if (left >= wanted.width()) return {mainFrame.left() - wanted.width(), top, wanted.width(), height};

    const int below = room.bottom() - mainFrame.bottom();
    if (below >= minimum.height()) {
        const int width = std::min(wanted.width(), room.width());
        return {clampTo(mainFrame.left(), room.left(), room.right() + 1 - width), mainFrame.bottom() + 1,
                width, std::min(wanted.height(), below)};
    }
    if (right >= minimum.width()) return {mainFrame.right() + 1, top, right, height};
    if (left >= minimum.width()) return {room.left(), top, left, height};

    // Over the plot and the listing, which the Build window repeats; the boxes stay free.
    const int x = std::min(mainFrame.left() + panelWidth, room.right() + 1 - minimum.width());
    const int width = std::min(wanted.width(), room.right() + 1 - std::max(x, room.left()));
    return {std::max(x, room.left()), top, std::max(width, minimum.width()), height};
}

}  // namespace orvanta
