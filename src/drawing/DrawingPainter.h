#pragma once

#include <QRectF>
#include <QTransform>

#include "build/Drawing.h"
#include "build/PageTiling.h"

class QFont;
class QPainter;

namespace orvanta::drawing {

using build::Drawing;
using build::DrawingExtents;
using build::PagedDocument;

// Paints a drawing on any painter: toDevice maps drawing units (y up) to the device, and
// deviceUnitsPerMm sizes the pens, so lines keep their printed width on every medium.
// With `visible` (drawing units), pieces and shapes wholly outside it are skipped: a tile
// of a large drawing then costs what it shows, not the whole drawing.
void PaintDrawing(QPainter& painter, const Drawing& drawing, const QTransform& toDevice,
                  double deviceUnitsPerMm, const DrawingExtents* visible = nullptr);

// The font of every word on a drawing or a page: unhinted, since paper has no pixel grid
// to snap to; at least one device unit high.
QFont DrawingFont(const char* family, double pixelSize, bool bold = false);

// The transform that fits extents into target (device units, y down) keeping the aspect,
// with the drawing centred.
QTransform FitTransform(const DrawingExtents& extents, const QRectF& target);

// Every drawing of the document reduced side by side into target, each with its page grid
// and the page numbers over the tiles.
void PaintAssemblyMap(QPainter& painter, const PagedDocument& document, const QRectF& target,
                      double deviceUnitsPerMm);

}  // namespace orvanta::drawing
