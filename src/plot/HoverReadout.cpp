#include "HoverReadout.h"

#include "Colours.h"
#include "DrawingSurface.h"

#include "dish/NumberFormat.h"

#include <algorithm>
#include <cmath>

namespace orvanta {

bool HoverReadout::onMouseMove(DrawingSurface& surface, const DishCalculation& calc, bool calcDone,
                               float pointerX, std::string_view sep)
{
    if (!calcDone) return false;

    // Samples ascend in x, so the distance falls to the nearest one and rises after it:
    // stop at the first that is not strictly closer, which leaves the left one of a tie.
    float best = 1000000.0f;
    const double target = pointerX;
    const auto count = std::min<std::size_t>(
        calc.SampleCount > 0 ? static_cast<std::size_t>(calc.SampleCount) : 0u, calc.SamplePoints.size());
    for (std::size_t i = 0; i < count; ++i) {
        const XYPoint& p = calc.SamplePoints[i];
        const auto distance = static_cast<float>(std::fabs(p.X - target));
        if (!(distance < best)) break;
        m_nearestX = static_cast<float>(p.X);
        m_nearestY = static_cast<float>(p.Y);
        best = distance;
    }

    m_readout.assign("X: ");
    m_readout += Format0_00(m_nearestX, sep);
    m_readout += "  Y: ";
    m_readout += Format0_00(m_nearestY, sep);
    if (m_readout == m_lastReadout) return false;

    const float x = m_nearestX;
    const float y = m_nearestY;
    surface.Cls();
    surface.Circle(x, y, static_cast<float>(calc.Diameter / 50.0), colours::kBrightBlue);
    surface.Line(surface.ScaleLeft(), y, surface.ScaleLeft() + surface.ScaleWidth(), y, colours::kBrightBlue);
    surface.Line(x, surface.ScaleTop(), x, 0.0f, colours::kBrightBlue);
    surface.setCurrentX(static_cast<float>(surface.ScaleLeft() + 0.3 * surface.ScaleWidth()));
    surface.setCurrentY(static_cast<float>(surface.ScaleTop() + 0.95 * surface.ScaleHeight()));
    surface.setForeColor(colours::kBlack);
    m_lastReadout = m_readout;
    surface.Print(QString::fromStdString(m_lastReadout));
    return true;
}

void HoverReadout::clear(DrawingSurface& surface)
{
    surface.Cls();
}

}  // namespace orvanta
