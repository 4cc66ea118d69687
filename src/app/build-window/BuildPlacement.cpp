#include "BuildPlacement.h"

#include <algorithm>
#include <initializer_list>
#include <tuple>
#include <vector>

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

QRect PlaceBuildWindow(const QRect& room, const QRect& mainFrame, const MainPanel& panel, QSize wanted,
                       QSize minimum)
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
    const int plotLeft = std::max(panel.whole.right() + 1, room.left());
    const int plotSide = room.right() + 1 - plotLeft;
    if (plotSide >= minimum.width()) return {plotLeft, top, std::min(wanted.width(), plotSide), height};

    // No place leaves the panel whole: the window at its least size where it covers the
    // least of the buttons, then of the panel, then of the main window. Each of those is
    // least where an edge of the window meets an edge of the panel, of its buttons or of
    // the screen.
    const QSize least(std::min(minimum.width(), room.width()), std::min(minimum.height(), room.height()));
    const auto edges = [](int lo, int hi, int size, std::initializer_list<int> starts) {
        std::vector<int> at;
        for (const int v : starts) at.push_back(clampTo(v, lo, hi + 1 - size));
        return at;
    };
    const QRect& p = panel.whole;
    const QRect& b = panel.buttons;
    const int w = least.width();
    const int h = least.height();
    const std::vector<int> xs =
        edges(room.left(), room.right(), w,
              {room.left(), room.right() + 1 - w, p.left() - w, p.right() + 1, b.left() - w, b.right() + 1});
    const std::vector<int> ys =
        edges(room.top(), room.bottom(), h,
              {room.top(), room.bottom() + 1 - h, p.top() - h, p.bottom() + 1, b.top() - h, b.bottom() + 1});
    QRect best;
    std::tuple<long long, long long, long long> fewest {-1, 0, 0};
    for (const int y : ys)
        for (const int x : xs) {
            const QRect at(QPoint(x, y), least);
            const std::tuple<long long, long long, long long> covers {overlap(at, b), overlap(at, p),
                                                                      overlap(at, mainFrame)};
            if (std::get<0>(fewest) < 0 || covers < fewest) {
                best = at;
                fewest = covers;
            }
        }
    return best;
}

}  // namespace orvanta
