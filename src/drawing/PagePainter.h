#pragma once

#include <functional>

#include "build/PageTiling.h"

class QPainter;
class QPagedPaintDevice;

namespace orvanta::drawing {

using build::PagedDocument;

// Told after each page; returning false cancels the rest.
using PageProgress = std::function<bool(int done, int total)>;

// Half the width of an alignment cross, in millimetres on paper.
constexpr double kCrossArmMm = 4;

// Paints page `page` (1-based) of the document with the painter's origin at the paper's
// top-left corner; the device's resolution sets the scale, so the drawing comes out 1:1.
void PaintDocumentPage(QPainter& painter, const PagedDocument& document, int page);

// Paints every page on a PDF writer or a printer, setting each page's size and orientation.
// Returns false when progress cancelled; the device then holds an unfinished document.
bool PaintDocument(QPagedPaintDevice& device, const PagedDocument& document,
                   const PageProgress& progress = {});

// The orientation of a page (the summary pages follow the paper's portrait form).
bool PageIsLandscape(const PagedDocument& document, int page);

}  // namespace orvanta::drawing
