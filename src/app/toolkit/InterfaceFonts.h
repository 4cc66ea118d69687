#pragma once

#include <QFont>

namespace orvanta {

// Fonts of the windows. The layout was drawn for a small bitmap sans face; the
// interface font is a scalable sans face sized so its captions take the same room.
// Point sizes are the designed ones (8.25 for ordinary captions).
QFont interfaceFont(double designPoints = 8.25, bool bold = false);

// The desktop's fixed-pitch font at the given point size, for the listing.
QFont fixedPitchFont(double points = 8.25);

}  // namespace orvanta
