#include "BuildPlacement.h"

#include <algorithm>

namespace orvanta {

namespace {

int clampTo(int v, int lo, int hi)
{
    return std::clamp(v, lo, std::max(lo, hi));
}

long long overlap(const QRect& a, const QRect& b)
{
    const QRect both = a.intersected(b);
    return both.isEmpty() ? 0 : static_cast<long long>(both.width()) * both.height();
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

    const int width = std::min(wanted.width(), std::max(room.width(), minimum.width()));
    const int x = clampTo(mainFrame.left(), room.left(), room.right() + 1 - width);
    const int below = room.bottom() - mainFrame.bottom();
    if (below >= minimum.height())
        return {x, mainFrame.bottom() + 1, width, std::min(wanted.height(), below)};
    const int above = mainFrame.top() - room.top();
    if (above >= minimum.height()) {
        const int h = std::min(wanted.height(), above);
        return {x, mainFrame.top() - h, width, h};
    }
    if (right >= minimum.width()) return {mainFrame.right() + 1, top, right, height};
    if (left >= minimum.width()) return {room.left(), top, left, height};

    // Over the plot and the listing, which the Build window repeats; the boxes stay free.
    const QRect panel(mainFrame.left(), mainFrame.top(), panelWidth, mainFrame.height());
    const int plotLeft = std::max(panel.right() + 1, room.left());
    const int plotSide = room.right() + 1 - plotLeft;
    if (plotSide >= minimum.width()) return {plotLeft, top, std::min(wanted.width(), plotSide), height};

    // No place leaves the panel whole: the window at its least size in the corner of the
    // screen that covers the least of it.
    const QSize least(std::min(minimum.width(), room.width()), std::min(minimum.height(), room.height()));
    QRect best;
    long long covered = -1;
    for (const int cx : {room.right() + 1 - least.width(), room.left()})
        for (const int cy : {room.bottom() + 1 - least.height(), room.top()}) {
            const QRect at(QPoint(cx, cy), least);
            if (covered < 0 || overlap(at, panel) < covered) {
                best = at;
                covered = overlap(at, panel);
            }
        }
    return best;
}

}  // namespace orvanta
