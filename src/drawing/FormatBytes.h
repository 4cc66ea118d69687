#pragma once

#include <QByteArray>

#include <string>

#include "sheets/Drawing.h"
#include "tables/BuildSettings.h"
#include "sheets/PagedDocument.h"
#include "drawing/PagePainter.h"
#include "drawing/PaintResult.h"

// The file formats, as bytes: the caller writes them with the safe file writer, so a
// cancelled or failed run never leaves a file behind.

namespace orvanta::drawing {

using sheets::Drawing;

// Every page of the document at 1:1; bytes only when painting was done.
PaintedBytes PdfBytes(const PagedDocument& document, const PageProgress& progress = {});

// The drawing at its true size: width and height in real units, a viewBox in drawing units,
// one group per piece.
QByteArray SvgBytes(const Drawing& drawing);

// DXF R2000 with $INSUNITS, layers CUT, MARK and TEXT and true arcs. R12 holds only LINE, ARC
// and POLYLINE (no labels; a ring mark is a full arc) and no unit: it has no $INSUNITS.
std::string DxfBytes(const Drawing& drawing, tables::DxfVersion version = tables::DxfVersion::R2000);

}  // namespace orvanta::drawing
