#pragma once

#include <functional>

#include "sheets/PagedDocument.h"

class QPainter;
class QRectF;
class QPagedPaintDevice;
class QPageLayout;

namespace orvanta::drawing {

using sheets::PagedDocument;

// Told after each page; returning false cancels the rest.
using PageProgress = std::function<bool(int done, int total)>;

// Half the width of an alignment cross, in millimetres on paper.
constexpr double kCrossArmMm = 4;

// Paints every page on a PDF writer or a printer, setting each page's size and orientation.
// Returns false when progress cancelled; the device then holds an unfinished document.
bool PaintDocument(QPagedPaintDevice& device, const PagedDocument& document,
                   const PageProgress& progress = {});

// The pages from first to last (1-based, within the document) as PaintDocument paints them,
// the page numbers on them those of the whole document.
bool PaintDocumentPages(QPagedPaintDevice& device, const PagedDocument& document, int first, int last,
                        const PageProgress& progress = {});

// A page's paper and orientation, as PaintDocument sets it: full page, no margins.
QPageLayout DocumentPageLayout(const PagedDocument& document, int page);

// Every drawing of the document reduced side by side into target, each with its page grid
// and the page numbers over the tiles.
void PaintAssemblyMap(QPainter& painter, const PagedDocument& document, const QRectF& target,
                      double deviceUnitsPerMm);

}  // namespace orvanta::drawing
