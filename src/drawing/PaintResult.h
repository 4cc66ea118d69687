#pragma once

#include <QByteArray>

#include "drawing/PagePainter.h"

class QPagedPaintDevice;

namespace orvanta::drawing {

// How painting a document ended: a cancel is the user's choice, a failure is to be reported.
enum class PaintResult { Done, Cancelled, Failed };

// PaintDocument, telling a cancel by progress from a device that could not be painted.
PaintResult PaintPages(QPagedPaintDevice& device, const PagedDocument& document,
                       const PageProgress& progress = {});

// A file's bytes with how painting them ended; bytes only when done.
struct PaintedBytes {
    PaintResult result = PaintResult::Failed;
    QByteArray bytes;

    bool done() const { return result == PaintResult::Done; }
};

}  // namespace orvanta::drawing
