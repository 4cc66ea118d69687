#include "drawing/PagePainter.h"

#include <QFont>
#include <QLineF>
#include <QList>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPen>
#include <QString>

#include <algorithm>
#include <cmath>

#include "tables/TableFormat.h"
#include "drawing/DrawingPainter.h"

namespace orvanta::drawing {

using namespace tables;
using namespace sheets;

namespace {

constexpr double kTextEmMm = 3.4;
constexpr double kTitleEmMm = 4.2;
constexpr double kLineGapMm = 5.6;
constexpr double kCullSlackMm = 30;
constexpr double kMonoEmPerAdvance = 1 / 0.602;  // DejaVu Sans Mono advances 0.602 em

// Millimetres on the paper to device units.
struct PageScale {
    double perMm;
    QPointF at(double x, double y) const { return {x * perMm, y * perMm}; }
    QRectF rect(double x, double y, double w, double h) const
    {
        return {x * perMm, y * perMm, w * perMm, h * perMm};
    }
    QPen pen(const QColor& colour, double widthMm, Qt::PenStyle style = Qt::SolidLine) const
    {
        QPen p(colour, widthMm * perMm, style, Qt::FlatCap, Qt::MiterJoin);
        return p;
    }
    QFont font(const char* family, double emMm, bool bold = false) const
    {
        return DrawingFont(family, emMm * perMm, bold);
    }
};

QString Text(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

QPageSize::PageSizeId QtPaper(Paper paper)
{
    switch (paper) {
    case Paper::A4:
        return QPageSize::A4;
    case Paper::Letter:
        return QPageSize::Letter;
    case Paper::A3:
        return QPageSize::A3;
    case Paper::Tabloid:
        return QPageSize::Tabloid;
    case Paper::A2:
        return QPageSize::A2;
    case Paper::A1:
        return QPageSize::A1;
    case Paper::A0:
        return QPageSize::A0;
    }
    return QPageSize::A4;
}

// The strip at the foot of every page: the calibration square and the words around it.
void PaintInfoBand(QPainter& painter, const PageScale& paper, double paperWidthMm, double paperHeightMm,
                   LengthUnit unit, const QString& title, const QString& place, const QString& note,
                   TextCache& cache)
{
    const double side = CalibrationSquareMm(unit);
    const double bandTop = paperHeightMm - kPageMarginMm - kInfoBandMm;
    const double squareTop = paperHeightMm - kPageMarginMm - side;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(paper.pen(Qt::black, 0.25));
    painter.drawRect(paper.rect(kPageMarginMm, squareTop, side, side));

    const double textLeft = kPageMarginMm + side + 6;
    const QString size =
        IsMetric(unit) ? QStringLiteral("50 mm × 50 mm") : QStringLiteral("2 in × 2 in (50.8 mm)");
    struct Line {
        QString text;
        bool bold;
    };
    const Line lines[] = {
        {title, true},
        {place, false},
        {QStringLiteral("◀ calibration square ") + size, false},
        {QStringLiteral("print at 100 %, no fit to page; check the square"), false},
        {note, false},
    };
    double y = squareTop + 4.5;
    // The title stands out by size alone: one more font in the file costs more than a page.
    const QFont heading = paper.font("DejaVu Sans", kTitleEmMm);
    const QFont text = paper.font("DejaVu Sans", kTextEmMm);
    painter.setPen(Qt::black);
    for (const auto& line : lines) {
        if (!line.text.isEmpty()) {
            // A plain baseline point: laying the words out in a box costs more than the page.
            painter.setFont(line.bold ? heading : text);
            cache.draw(painter, paper.at(textLeft, y), line.text);
        }
        y += kLineGapMm + (line.bold ? 1.5 : 0);
    }
    painter.setPen(paper.pen(QColor(150, 150, 150), 0.1));
    painter.drawLine(paper.at(kPageMarginMm, bandTop + 1),
                     paper.at(paperWidthMm - kPageMarginMm, bandTop + 1));
}

void AddCross(QList<QLineF>& lines, const PageScale& paper, DrawingPoint mm)
{
    lines.append(QLineF(paper.at(mm.x - kCrossArmMm, mm.y), paper.at(mm.x + kCrossArmMm, mm.y)));
    lines.append(QLineF(paper.at(mm.x, mm.y - kCrossArmMm), paper.at(mm.x, mm.y + kCrossArmMm)));
}

void PaintTile(QPainter& painter, const PageScale& paper, const PagedDocument& doc, const TiledDrawing& part,
               int page, TextCache& cache)
{
    const PageTiling& g = part.tiling;
    const int index = page - part.firstPage;
    const int row = static_cast<int>(index / g.columns) + 1;
    const int column = static_cast<int>(index % g.columns) + 1;
    const PageTile tile = g.tile(row, column);
    const double tileWidthMm = g.tileWidth * g.millimetresPerUnit;
    const double tileHeightMm = g.tileHeight * g.millimetresPerUnit;

    // Drawing units to device units: 1:1 on paper, the tile's top-left at the margin.
    QTransform toDevice;
    toDevice.scale(paper.perMm, paper.perMm);
    toDevice.translate(kPageMarginMm, kPageMarginMm);
    toDevice.scale(g.millimetresPerUnit, -g.millimetresPerUnit);
    toDevice.translate(-tile.area.minX, -tile.area.maxY);

    painter.save();
    painter.setClipRect(paper.rect(kPageMarginMm, kPageMarginMm, tileWidthMm, tileHeightMm));
    // Text boxes are estimates, so shapes just outside the tile are painted too.
    DrawingExtents visible = tile.area;
    const double slack = kCullSlackMm / g.millimetresPerUnit;
    visible.include({visible.minX - slack, visible.minY - slack});
    visible.include({visible.maxX + slack, visible.maxY + slack});
    PaintDrawing(painter, part.drawing, toDevice, paper.perMm, &visible, &cache);
    painter.restore();

    painter.setBrush(Qt::NoBrush);
    painter.setPen(paper.pen(QColor(170, 170, 170), 0.1));
    painter.drawRect(paper.rect(kPageMarginMm, kPageMarginMm, tileWidthMm, tileHeightMm));

    // Neighbours share a strip `overlap` wide: its inner edge is dashed, and crosses sit on its
    // middle line at the same drawing points on both pages.
    const double o = g.overlap * g.millimetresPerUnit;
    const double x0 = kPageMarginMm;
    const double y0 = kPageMarginMm;
    const double x1 = x0 + tileWidthMm;
    const double y1 = y0 + tileHeightMm;
    // Gathered and stroked in one call per pen: the PDF writer turns every call into a path
    // of its own, which costs more than the lines.
    QList<QLineF> edges;
    QList<QLineF> crosses;
    auto verticalStrip = [&](double stripEdge, double middle) {
        edges.append(QLineF(paper.at(stripEdge, y0), paper.at(stripEdge, y1)));
        for (double f : {0.25, 0.75}) AddCross(crosses, paper, {middle, y0 + f * tileHeightMm});
    };
    auto horizontalStrip = [&](double stripEdge, double middle) {
        edges.append(QLineF(paper.at(x0, stripEdge), paper.at(x1, stripEdge)));
        for (double f : {0.25, 0.75}) AddCross(crosses, paper, {x0 + f * tileWidthMm, middle});
    };
    if (o > 0) {
        if (column < g.columns) verticalStrip(x1 - o, x1 - o / 2);
        if (column > 1) verticalStrip(x0 + o, x0 + o / 2);
        if (row < g.rows) horizontalStrip(y1 - o, y1 - o / 2);
        if (row > 1) horizontalStrip(y0 + o, y0 + o / 2);
    }
    if (!edges.isEmpty()) {
        painter.setPen(paper.pen(QColor(120, 120, 120), 0.1, Qt::DashLine));
        painter.drawLines(edges);
        // The crosses over the dashed edges, where a narrow overlap brings them together.
        painter.setPen(paper.pen(Qt::black, 0.2));
        painter.drawLines(crosses);
    }

    const QString place =
        QStringLiteral("row %1, column %2 — page %3 of %4").arg(row).arg(column).arg(page).arg(doc.pageCount);
    const QString note =
        o > 0 ? QStringLiteral("overlap %1 %2: match the crosses")
                    .arg(Text(ThreeDecimals(g.overlap, doc.sep)), Text(UnitKey(part.drawing.unit)))
              : QString();
    PaintInfoBand(painter, paper, g.paperWidthMm, g.paperHeightMm, part.drawing.unit,
                  QString::fromStdString(part.drawing.name + " — " + part.drawing.title), place, note, cache);
}

void PaintSummary(QPainter& painter, const PageScale& paper, const PagedDocument& doc, int page,
                  TextCache& cache)
{
    const PaperSize dims = PaperSizeMm(doc.paper);
    const SummaryLayout& layout = doc.summaryLayout;
    const double width = dims.widthMm - 2 * kPageMarginMm;
    const double height = dims.heightMm - 2 * kPageMarginMm - kInfoBandMm;
    double textTop = kPageMarginMm;
    std::size_t first = 0;
    std::size_t count = static_cast<std::size_t>(layout.firstPageLines);
    int columns = 1;
    if (page == 1) {
        const double mapHeight = height * kAssemblyMapShare;
        PaintAssemblyMap(painter, doc, paper.rect(kPageMarginMm, kPageMarginMm, width, mapHeight - 4),
                         paper.perMm);
        textTop += mapHeight;
    } else {
        const std::size_t perPage =
            static_cast<std::size_t>(layout.linesPerColumn) * static_cast<std::size_t>(layout.columnsPerPage);
        first =
            static_cast<std::size_t>(layout.firstPageLines) + static_cast<std::size_t>(page - 2) * perPage;
        count = perPage;
        columns = layout.columnsPerPage;
    }
    std::size_t widest = 1;
    for (const auto& line : doc.summary) widest = std::max(widest, line.size());
    const double columnWidth = static_cast<double>(widest) * kSummaryCharMm + kSummaryColumnGapMm;
    const std::size_t perColumn = page == 1 ? count : static_cast<std::size_t>(layout.linesPerColumn);

    painter.setPen(Qt::black);
    painter.setFont(paper.font("DejaVu Sans Mono", kSummaryCharMm * kMonoEmPerAdvance));
    const std::size_t end = std::min(doc.summary.size(), first + count);
    for (std::size_t i = first; i < end; ++i) {
        const std::size_t k = i - first;
        const int column = static_cast<int>(k / perColumn);
        if (column >= columns) break;
        const double x = kPageMarginMm + column * columnWidth;
        const double y = textTop + static_cast<double>(k % perColumn + 1) * kSummaryLineMm;
        painter.drawText(paper.at(x, y), QString::fromStdString(doc.summary[i]));
    }
    const QString place = QStringLiteral("summary — page %1 of %2").arg(page).arg(doc.pageCount);
    PaintInfoBand(painter, paper, dims.widthMm, dims.heightMm, doc.unit, QString::fromStdString(doc.name),
                  place, QString(), cache);
}

QPageLayout LayoutFor(const PagedDocument& doc, int page)
{
    QPageLayout layout(QPageSize(QtPaper(doc.paper)),
                       doc.isLandscape(page) ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    layout.setMode(QPageLayout::FullPageMode);
    return layout;
}

void PaintPage(QPainter& painter, const PagedDocument& document, int page, TextCache& cache)
{
    const PageScale paper {painter.device()->logicalDpiX() / 25.4};
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    if (page <= document.summaryLayout.pages) {
        PaintSummary(painter, paper, document, page, cache);
    } else if (const TiledDrawing* part = document.partOf(page)) {
        PaintTile(painter, paper, document, *part, page, cache);
    }
    painter.restore();
}

}  // namespace

bool PaintDocument(QPagedPaintDevice& device, const PagedDocument& document, const PageProgress& progress)
{
    const int total = static_cast<int>(std::min<std::int64_t>(document.pageCount, kMaxPages));
    device.setPageLayout(LayoutFor(document, 1));
    QPainter painter;
    if (!painter.begin(&device)) return false;
    TextCache cache;
    for (int page = 1; page <= total; ++page) {
        if (page > 1) {
            device.setPageLayout(LayoutFor(document, page));
            device.newPage();
        }
        PaintPage(painter, document, page, cache);
        if (progress && !progress(page, total)) {
            painter.end();
            return false;
        }
    }
    return painter.end();
}

bool PaintDocumentPages(QPagedPaintDevice& device, const PagedDocument& document, int first, int last,
                        const PageProgress& progress)
{
    const int count = static_cast<int>(std::min<std::int64_t>(document.pageCount, kMaxPages));
    first = std::clamp(first, 1, std::max(count, 1));
    last = std::clamp(last, first, std::max(count, 1));
    const int total = last - first + 1;
    device.setPageLayout(LayoutFor(document, first));
    QPainter painter;
    if (!painter.begin(&device)) return false;
    TextCache cache;
    for (int page = first; page <= last; ++page) {
        if (page > first) {
            device.setPageLayout(LayoutFor(document, page));
            device.newPage();
        }
        PaintPage(painter, document, page, cache);
        if (progress && !progress(page - first + 1, total)) {
            painter.end();
            return false;
        }
    }
    return painter.end();
}

QPageLayout DocumentPageLayout(const PagedDocument& document, int page)
{
    return LayoutFor(document, page);
}

void PaintAssemblyMap(QPainter& painter, const PagedDocument& document, const QRectF& target,
                      double deviceUnitsPerMm)
{
    if (document.parts.empty()) return;
    // Lay the grids out side by side in millimetres of paper, then scale the row into target.
    double totalWidth = 0;
    double tallest = 0;
    for (const auto& part : document.parts) {
        const PageTiling& g = part.tiling;
        const double step = g.tileWidth - g.overlap;
        totalWidth += (static_cast<double>(g.columns) * step + g.overlap) * g.millimetresPerUnit;
        tallest = std::max(tallest, (static_cast<double>(g.rows) * (g.tileHeight - g.overlap) + g.overlap)
                                        * g.millimetresPerUnit);
    }
    const double gap = 0.08 * std::max(totalWidth, tallest);
    totalWidth += gap * static_cast<double>(document.parts.size() - 1);
    const double labelSpace = 0.08 * target.height();
    const double scale =
        std::min(target.width() / totalWidth, (target.height() - labelSpace) / std::max(tallest, 1e-12));

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    double x = target.left() + (target.width() - totalWidth * scale) / 2;
    const double top = target.top() + labelSpace;
    for (const auto& part : document.parts) {
        const PageTiling& g = part.tiling;
        const double mm = g.millimetresPerUnit * scale;  // device units per drawing unit
        QTransform t;
        t.translate(x, top);
        t.scale(mm, -mm);
        t.translate(-g.left, -g.top);
        PaintDrawing(painter, part.drawing, t, deviceUnitsPerMm * 0.5);

        painter.setBrush(Qt::NoBrush);
        const double tileSide = std::min(g.tileWidth, g.tileHeight) * mm;
        painter.setFont(DrawingFont("DejaVu Sans", tileSide * 0.22));
        QPen gridPen(QColor(40, 90, 200));
        gridPen.setWidthF(0.2 * deviceUnitsPerMm);
        for (int r = 1; r <= g.rows; ++r) {
            for (int c = 1; c <= g.columns; ++c) {
                const PageTile tile = g.tile(r, c);
                const QRectF box(t.map(QPointF(tile.area.minX, tile.area.maxY)),
                                 t.map(QPointF(tile.area.maxX, tile.area.minY)));
                painter.setPen(gridPen);
                painter.drawRect(box);
                painter.drawText(box, Qt::AlignCenter, QString::number(part.firstPage + tile.number - 1));
            }
        }
        painter.setFont(DrawingFont("DejaVu Sans", labelSpace * 0.5));
        painter.setPen(Qt::black);
        const double width = (static_cast<double>(g.columns) * (g.tileWidth - g.overlap) + g.overlap) * mm;
        painter.drawText(QRectF(x, target.top(), width, labelSpace * 0.9), Qt::AlignLeft | Qt::AlignBottom,
                         QString::fromStdString(part.drawing.name));
        x += width + gap * scale;
    }
    painter.restore();
}

}  // namespace orvanta::drawing
