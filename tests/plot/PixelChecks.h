#pragma once

#include "plot/DrawingSurface.h"

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QPointF>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace orvanta::test {

inline QImage grabImage(DrawingSurface& surface)
{
    return surface.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

inline int colourDistance(QColor a, QColor b)
{
    return std::max(
        {std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

// True when some pixel within `radius` of p is within `tolerance` of the colour in every
// channel (anti-aliased edges blend with the background).
inline bool hasColourNear(const QImage& image, QPointF p, QColor colour, int tolerance = 70, int radius = 1)
{
    const int cx = static_cast<int>(std::lround(p.x()));
    const int cy = static_cast<int>(std::lround(p.y()));
    for (int y = cy - radius; y <= cy + radius; ++y) {
        for (int x = cx - radius; x <= cx + radius; ++x) {
            if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) continue;
            if (colourDistance(image.pixelColor(x, y), colour) <= tolerance) return true;
        }
    }
    return false;
}

inline QColor pixelAt(const QImage& image, QPointF p)
{
    return image.pixelColor(static_cast<int>(std::lround(p.x())), static_cast<int>(std::lround(p.y())));
}

}  // namespace orvanta::test

namespace orvanta::test {

// True when some pixel within `radius` of p satisfies the test.
template <typename Test>
bool hasPixelNear(const QImage& image, QPointF p, Test test, int radius = 1)
{
    const int cx = static_cast<int>(std::lround(p.x()));
    const int cy = static_cast<int>(std::lround(p.y()));
    for (int y = cy - radius; y <= cy + radius; ++y)
        for (int x = cx - radius; x <= cx + radius; ++x)
            if (x >= 0 && y >= 0 && x < image.width() && y < image.height() && test(image.pixelColor(x, y)))
                return true;
    return false;
}

// A blend of dark blue 0xC00000 with white, or dark blue itself.
inline bool darkBluish(QColor c)
{
    return c.red() == c.green() && c.blue() >= c.red() + 40 && c.red() < 200;
}
// A blend of red 0x0000FF with white.
inline bool reddish(QColor c)
{
    return c.green() == c.blue() && c.red() >= c.green() + 40;
}

}  // namespace orvanta::test
