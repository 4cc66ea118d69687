#pragma once

#include "dish/DishCalculation.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace orvanta {

class DrawingSurface;

// Marks the sample nearest to the pointer over the dish plot: a ring, a horizontal line
// across the plot, a vertical line from the top edge down to the vertex level, and the
// point's coordinates near the bottom. All marks are transient.
class HoverReadout {
public:
    // Pointer moved over the plot to x = pointerX (user units). Returns true when the marks
    // were redrawn; false when nothing was done (no calculation yet, or the same point).
    bool onMouseMove(DrawingSurface& surface, const DishCalculation& calc, bool calcDone, float pointerX,
                     std::string_view sep);
    // Pointer moved off the plot: removes the marks. The last readout is kept, so coming
    // back to the same point draws nothing until the pointer reaches another point.
    void clear(DrawingSurface& surface);

    const std::string& lastReadout() const { return m_lastReadout; }
    float nearestX() const { return m_nearestX; }
    float nearestY() const { return m_nearestY; }

private:
    std::string m_lastReadout;
    std::string m_readout;  // reused so a move within one zone allocates nothing
    float m_nearestX = 0.0f;
    float m_nearestY = 0.0f;
};

}  // namespace orvanta
