#pragma once

#include <QGlyphRun>
#include <QHash>
#include <QList>
#include <QRectF>
#include <QString>
#include <QTransform>

#include <unordered_map>
#include <vector>

#include "sheets/Drawing.h"
#include "sheets/PageTiling.h"

class QFont;
class QPaintDevice;
class QPainter;

namespace orvanta::drawing {

using sheets::Drawing;
using sheets::DrawingExtents;

// What the pages of one document share. Words laid out once per font and text: the pages
// repeat the same furniture and labels, and shaping a line costs more than painting it.
// Extents of each drawing's pieces and shapes measured once, not on every tile. Valid for
// one paint device, and for drawings that stay unchanged while it lives.
class DocumentCache {
public:
    struct Line {
        QList<QGlyphRun> runs;  // positions relative to the baseline's start
        double width = 0;
        double ascent = 0;  // above and below the baseline
        double descent = 0;
    };
    const Line& line(const QFont& font, const QString& text, const QPaintDevice* device);
    double capHeight(const QFont& font, const QPaintDevice* device);
    // As QPainter::drawText(baseline, text) with the painter's font.
    void draw(QPainter& painter, const QPointF& baseline, const QString& text);

    struct PieceExtents {
        DrawingExtents piece;
        std::vector<DrawingExtents> elements;
    };
    const std::vector<PieceExtents>& extents(const Drawing& drawing);

private:
    struct DrawingExtentsEntry {
        const void* pieces = nullptr;  // the drawing's storage when measured
        std::size_t count = 0;
        std::vector<PieceExtents> extents;
    };
    QHash<QString, Line> lines_;
    QHash<QString, double> capHeights_;
    std::unordered_map<const Drawing*, DrawingExtentsEntry> extents_;
};
using TextCache = DocumentCache;  // its first name, kept for the page painter

// Paints a drawing on any painter: toDevice maps drawing units (y up) to the device, and
// deviceUnitsPerMm sizes the pens, so lines keep their printed width on every medium.
// With `visible` (drawing units), pieces and shapes wholly outside it are skipped: a tile
// of a large drawing then costs what it shows, not the whole drawing.
// A cache shared by the pages of one document saves laying out their labels and measuring
// the pieces again on every page.
void PaintDrawing(QPainter& painter, const Drawing& drawing, const QTransform& toDevice,
                  double deviceUnitsPerMm, const DrawingExtents* visible = nullptr,
                  DocumentCache* cache = nullptr);

// The font of every word on a drawing or a page: unhinted, since paper has no pixel grid
// to snap to; at least one device unit high.
QFont DrawingFont(const char* family, double pixelSize, bool bold = false);

// The transform that fits extents into target (device units, y down) keeping the aspect,
// with the drawing centred.
QTransform FitTransform(const DrawingExtents& extents, const QRectF& target);

}  // namespace orvanta::drawing
