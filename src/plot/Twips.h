#pragma once

#include <QRect>

#include <cmath>

namespace orvanta {

// Layout is designed in twips (1/1440 inch). At 96 dpi 15 twips make one pixel; Qt's
// high-DPI scaling takes care of larger screens.
constexpr int kTwipsPerPixel = 15;

constexpr int twipsToPixels(int twips) noexcept
{
    // Round half away from zero so negative design positions (a frame at -30) map symmetrically.
    return twips >= 0 ? (twips + kTwipsPerPixel / 2) / kTwipsPerPixel
                      : -((-twips + kTwipsPerPixel / 2) / kTwipsPerPixel);
}

constexpr int pixelsToTwips(int pixels) noexcept
{
    return pixels * kTwipsPerPixel;
}

// A control's place, designed in twips, in pixels.
inline QRect twipsRect(int left, int top, int width, int height)
{
    return {twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height)};
}

}  // namespace orvanta
