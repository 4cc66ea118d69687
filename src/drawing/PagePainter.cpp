#include "drawing/PagePainter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLineF>
#include <QList>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPen>
#include <QRegion>
#include <QString>

#include <algorithm>
#include <cmath>
#include <optional>

#include "tables/TableFormat.h"
#include "drawing/DrawingPainter.h"

namespace orvanta::drawing {

using namespace tables;
using namespace sheets;

namespace {

constexpr double kTextEmMm = 3.4;
constexpr double kTitleEmMm = 4.2;
constexpr double kLineGapMm = 5.6;
constexpr double kTitleExtraGapMm = 1.5;
// Shapes this far outside the tile are still painted, for the estimated boxes of text;
// words wholly off the page stay out of its text layer.
constexpr double kCullSlackMm = 3;
// The band's words: beside the square, under the line naming the page below.
constexpr double kBandTextGapMm = 6;
constexpr double kBandFirstBaselineMm = 8;
constexpr double kBandTextFloor = 0.7;  // of the words' size, where the room beside the square is short
// The neighbours' page numbers in the margins, a little off the tile's frame.
constexpr double kNeighbourEmMm = 2.4;
constexpr double kNeighbourGapMm = 1;
constexpr double kNeighbourLabelHalfMm = 7;
// Clear space kept around the calibration square where it reaches into the tile.
constexpr double kSquareClearMm = 1.5;
constexpr double kSquarePlaceStepMm = 5;
// Crosses on strips along the top and bottom stay off the corners the square may take.
constexpr double kSideCrossAt[] = {0.25, 0.75};
constexpr double kFootCrossAt[] = {0.35, 0.65};
// A cross on a line of the drawing is hard to find again: it moves along its strip in these
// steps to where the drawing keeps this far off its arms.
constexpr double kCrossClearMm = 1;
constexpr double kCrossMoveStepMm = 2;
// The assembly map: its numbers and names, as shares of a tile's and of the map's height.
constexpr double kMapPageNumberShare = 0.22;
constexpr double kMapPieceNumberShare = 0.05;
constexpr double kMapPagePadShare = 0.04;  // of a tile's side, around a page number in a corner
constexpr double kMapLabelShare = 0.08;
constexpr double kMapGapShare = 0.08;
constexpr double kMapLineMm = 0.2;
constexpr double kMapLineScale = 0.5;  // of the drawing's own line widths
constexpr double kMapNameShare = 0.5;  // of the space over a grid, for the drawing's name
constexpr double kMapNameBoxShare = 0.9;
constexpr double kMapPieceBoxEm = 8;  // width of the box a piece's number is centred in
constexpr double kMapGapBelowMm = 4;  // between the map and the summary under it
const QColor kMapPageColour(40, 90, 200);
// The page's own lines: the square, the tile's frame and the strips' edges, the crosses.
constexpr double kSquareLineMm = 0.25;
constexpr double kFrameLineMm = 0.1;
constexpr double kCrossLineMm = 0.2;
constexpr int kFrameGrey = 170;
constexpr int kStripEdgeGrey = 120;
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

// The strip at the foot of every page: the calibration square and the words beside it.
void PaintInfoBand(QPainter& painter, const PageScale& paper, double paperWidthMm, double paperHeightMm,
                   LengthUnit unit, std::optional<QPointF> square, const QString& title, const QString& place,
                   const QString& note, TextCache& cache)
{
    const double side = CalibrationSquareMm(unit);
    const double bandTop = paperHeightMm - kPageMarginMm - kInfoBandMm;
    // A square set into the drawing, or on the first page, leaves the band's words the whole width.
    const bool atFoot = square && square->y() + side >= paperHeightMm - kPageMarginMm - 1e-9;
    const double squareLeft = atFoot ? square->x() : paperWidthMm;
    if (square) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(paper.pen(Qt::black, kSquareLineMm));
        painter.drawRect(paper.rect(square->x(), square->y(), side, side));
    }

    const QString size =
        IsMetric(unit) ? QStringLiteral("50 mm × 50 mm") : QStringLiteral("2 in × 2 in (50.8 mm)");
    struct Line {
        QString text;
        bool bold;
    };
    // The words go on the wider side of the square, the arrow pointing at it.
    const double roomRight = paperWidthMm - kPageMarginMm - (squareLeft + side + kBandTextGapMm);
    const double roomLeft = squareLeft - kBandTextGapMm - kPageMarginMm;
    const bool right = roomRight >= roomLeft;
    QString squareLine = right ? QStringLiteral("◀ calibration square ") + size
                               : QStringLiteral("calibration square ") + size + QStringLiteral(" ▶");
    if (!square)
        squareLine = QStringLiteral("calibration square ") + size
                     + QStringLiteral(": on page 1, the drawing leaves no room for it here");
    else if (!atFoot)
        squareLine =
            QStringLiteral("calibration square ") + size + QStringLiteral(": the framed square above");
    const Line lines[] = {
        {title, true},       {place, false},
        {squareLine, false}, {QStringLiteral("print at 100 %, no fit to page; check the square"), false},
        {note, false},
    };
    double y = bandTop + kBandFirstBaselineMm;
    // The title stands out by size alone: one more font in the file costs more than a page.
    // Words wider than the room beside the square get smaller, down to a floor.
    double widest = 0;
    for (const auto& line : lines) {
        const QFont probe = paper.font("DejaVu Sans", line.bold ? kTitleEmMm : kTextEmMm);
        widest = std::max(widest, QFontMetricsF(probe).horizontalAdvance(line.text) / paper.perMm);
    }
    const double room = std::max(roomLeft, roomRight);
    const double shrink = widest > room ? std::max(kBandTextFloor, room / widest) : 1.0;
    const QFont heading = paper.font("DejaVu Sans", kTitleEmMm * shrink);
    const QFont text = paper.font("DejaVu Sans", kTextEmMm * shrink);
    painter.setPen(Qt::black);
    for (const auto& line : lines) {
        if (!line.text.isEmpty()) {
            // A plain baseline point: laying the words out in a box costs more than the page.
            painter.setFont(line.bold ? heading : text);
            double x = atFoot ? squareLeft + side + kBandTextGapMm : kPageMarginMm;
            if (atFoot && !right)
                x = squareLeft - kBandTextGapMm
                    - QFontMetricsF(painter.font()).horizontalAdvance(line.text) / paper.perMm;
            cache.draw(painter, paper.at(x, y), line.text);
        }
        y += kLineGapMm + (line.bold ? kTitleExtraGapMm : 0);
    }
}

void AddCross(QList<QLineF>& lines, const PageScale& paper, DrawingPoint mm)
{
    lines.append(QLineF(paper.at(mm.x - kCrossArmMm, mm.y), paper.at(mm.x + kCrossArmMm, mm.y)));
    lines.append(QLineF(paper.at(mm.x, mm.y - kCrossArmMm), paper.at(mm.x, mm.y + kCrossArmMm)));
}

// The page number of a neighbouring tile, 0 when it is left out or off the grid.
int NeighbourPage(const TiledDrawing& part, std::int64_t row, std::int64_t column)
{
    const int n = part.tiling.numberAt(row, column);
    return n > 0 ? part.firstPage + n - 1 : 0;
}

// The tile's size on paper and where it lies in drawing units.
struct TileFrame {
    const PageTiling& g;
    const PageTile& tile;
    double widthMm;
    double heightMm;
};

// Where the crosses on a strip stand, in mm along the tile's edge from its top or left: near
// the preferred shares of its length, moved to where no line or word of the drawing comes
// within reach of the cross. Both pages that share the strip find the same drawing points,
// for their tiles share the edge's position and length.
std::vector<double> CrossPlaces(const PieceIndex& pieces, const TileFrame& t, bool vertical, double middleMm,
                                const double (&prefer)[2])
{
    const PageTiling& g = t.g;
    const double length = vertical ? t.heightMm : t.widthMm;
    const double reach = kCrossArmMm + kCrossClearMm;
    const auto clear = [&](double along) {
        const double xMm = vertical ? middleMm : along;
        const double yMm = vertical ? along : middleMm;
        const DrawingPoint at {t.tile.area.minX + xMm / g.millimetresPerUnit,
                               t.tile.area.maxY - yMm / g.millimetresPerUnit};
        DrawingExtents box;
        box.include({at.x - reach / g.millimetresPerUnit, at.y - reach / g.millimetresPerUnit});
        box.include({at.x + reach / g.millimetresPerUnit, at.y + reach / g.millimetresPerUnit});
        return !pieces.holds(box);
    };
    // Each cross keeps to its half of the room between the preferred places.
    const double room = (prefer[1] - prefer[0]) / 2 * length - reach;
    const int moves = std::max(0, static_cast<int>(room / kCrossMoveStepMm));
    std::vector<double> places;
    for (double f : prefer) {
        double chosen = f * length;
        for (int k = 0; k <= moves; ++k) {
            bool found = false;
            for (double sign : {1.0, -1.0}) {
                const double along = f * length + sign * k * kCrossMoveStepMm;
                if (along < reach || along > length - reach || (k == 0 && sign < 0)) continue;
                if (!clear(along)) continue;
                chosen = along;
                found = true;
                break;
            }
            if (found) break;
        }
        places.push_back(chosen);
    }
    return places;
}

// The calibration square's top-left on the paper, in mm. It reaches above the band into the
// tile: it stands where the tile's foot holds no drawing, a corner first, else in a clear
// place of the tile; none when the drawing leaves no place, never over its lines nor over
// the crosses' boxes (paper mm), which move along their strips off the drawing.
std::optional<QPointF> PlaceSquare(const TiledDrawing& part, const TileFrame& t, const PieceIndex& pieces,
                                   const std::vector<double>& footCrosses, const std::vector<QRectF>& crosses)
{
    const PageTiling& g = t.g;
    const PageTile& tile = t.tile;
    const double side = CalibrationSquareMm(part.drawing.unit);
    const double reach = (side - kInfoBandMm + kSquareClearMm) / g.millimetresPerUnit;
    const double notchWidth = (side + 2 * kSquareClearMm) / g.millimetresPerUnit;
    const double lastLeft = t.widthMm - side;  // mm from the tile's left edge
    std::vector<double> places = {0, lastLeft};
    for (double at = kSquarePlaceStepMm; at < lastLeft; at += kSquarePlaceStepMm) places.push_back(at);
    // Off the crosses of the strip below and the number of the page below.
    std::vector<std::pair<double, double>> taken = {
        {t.widthMm / 2 - kNeighbourLabelHalfMm, t.widthMm / 2 + kNeighbourLabelHalfMm}};
    for (double at : footCrosses) taken.push_back({at - kCrossArmMm, at + kCrossArmMm});
    const auto clear = [&](double at) {
        for (const auto& [a, b] : taken) {
            if (at - kSquareClearMm < b && at + side + kSquareClearMm > a) return false;
        }
        return true;
    };
    const auto offCrosses = [&](double x, double y) {
        const QRectF taken(x - kSquareClearMm, y - kSquareClearMm, side + 2 * kSquareClearMm,
                           side + 2 * kSquareClearMm);
        return std::none_of(crosses.begin(), crosses.end(),
                            [&](const QRectF& c) { return c.intersects(taken); });
    };
    const double footTop = g.paperHeightMm - kPageMarginMm - side;
    for (double at : places) {
        if (!clear(at) || !offCrosses(kPageMarginMm + at, footTop)) continue;
        DrawingExtents box;
        const double x = tile.area.minX + (at - kSquareClearMm) / g.millimetresPerUnit;
        box.include({x, tile.area.minY});
        box.include({x + notchWidth, tile.area.minY + reach});
        if (!pieces.holds(box)) return QPointF(kPageMarginMm + at, footTop);
    }
    // A foot full of drawing: the square goes into a clear place of the tile, off the strips
    // the crosses stand on.
    const double keep = g.overlap * g.millimetresPerUnit + kCrossArmMm + kSquareClearMm;
    for (double y = keep; y + side + keep <= t.heightMm; y += kSquarePlaceStepMm) {
        for (double x = keep; x + side + keep <= t.widthMm; x += kSquarePlaceStepMm) {
            DrawingExtents box;
            box.include({tile.area.minX + (x - kSquareClearMm) / g.millimetresPerUnit,
                         tile.area.maxY - (y - kSquareClearMm) / g.millimetresPerUnit});
            box.include({box.minX + notchWidth, box.maxY - notchWidth});
            if (pieces.holds(box) || !offCrosses(kPageMarginMm + x, kPageMarginMm + y)) continue;
            return QPointF(kPageMarginMm + x, kPageMarginMm + y);
        }
    }
    return std::nullopt;
}

// The drawing at 1:1 on paper, the tile's top-left at the margin, clipped to the tile.
void PaintTileDrawing(QPainter& painter, const PageScale& paper, const TiledDrawing& part, const TileFrame& t,
                      TextCache& cache)
{
    const PageTiling& g = t.g;
    QTransform toDevice;
    toDevice.scale(paper.perMm, paper.perMm);
    toDevice.translate(kPageMarginMm, kPageMarginMm);
    toDevice.scale(g.millimetresPerUnit, -g.millimetresPerUnit);
    toDevice.translate(-t.tile.area.minX, -t.tile.area.maxY);

    painter.save();
    painter.setClipRect(paper.rect(kPageMarginMm, kPageMarginMm, t.widthMm, t.heightMm));
    // Text boxes are estimates, so shapes just outside the tile are painted too.
    DrawingExtents visible = t.tile.area;
    const double slack = kCullSlackMm / g.millimetresPerUnit;
    visible.include({visible.minX - slack, visible.minY - slack});
    visible.include({visible.maxX + slack, visible.maxY + slack});
    PaintDrawing(painter, part.drawing, toDevice, paper.perMm, &visible, &cache);
    painter.restore();
}

// The page numbers of the tiles around this one, 0 where there is none.
struct Neighbours {
    int left = 0;
    int right = 0;
    int up = 0;
    int down = 0;
};

// The tile's frame, the inner edges of the strips shared with the neighbours and the
// crosses on them. The frame and the edges stop short of the square, which must read clean.
// Where the crosses of each strip stand along it, in mm from the tile's top or left.
struct StripCrosses {
    std::vector<double> left;
    std::vector<double> right;
    std::vector<double> up;
    std::vector<double> down;
};

StripCrosses PlaceCrosses(const PieceIndex& pieces, const TileFrame& t)
{
    const double o = t.g.overlap * t.g.millimetresPerUnit;
    StripCrosses c;
    c.right = CrossPlaces(pieces, t, true, t.widthMm - o / 2, kSideCrossAt);
    c.left = CrossPlaces(pieces, t, true, o / 2, kSideCrossAt);
    c.down = CrossPlaces(pieces, t, false, t.heightMm - o / 2, kFootCrossAt);
    c.up = CrossPlaces(pieces, t, false, o / 2, kFootCrossAt);
    return c;
}

// The boxes (paper mm) of the crosses PaintFrameAndStrips draws on the strips shared with
// neighbours.
std::vector<QRectF> CrossBoxes(const TileFrame& t, const Neighbours& n, const StripCrosses& at)
{
    const double o = t.g.overlap * t.g.millimetresPerUnit;
    std::vector<QRectF> boxes;
    const auto add = [&](double x, double y) {
        boxes.push_back(QRectF(x - kCrossArmMm, y - kCrossArmMm, 2 * kCrossArmMm, 2 * kCrossArmMm));
    };
    const double x0 = kPageMarginMm;
    const double y0 = kPageMarginMm;
    if (n.right > 0)
        for (double a : at.right) add(x0 + t.widthMm - o / 2, y0 + a);
    if (n.left > 0)
        for (double a : at.left) add(x0 + o / 2, y0 + a);
    if (n.down > 0)
        for (double a : at.down) add(x0 + a, y0 + t.heightMm - o / 2);
    if (n.up > 0)
        for (double a : at.up) add(x0 + a, y0 + o / 2);
    return boxes;
}

void PaintFrameAndStrips(QPainter& painter, const PageScale& paper, const TileFrame& t, const Neighbours& n,
                         const StripCrosses& at, const QRectF& squareClear)
{
    const PageTiling& g = t.g;
    painter.save();
    painter.setClipRegion(QRegion(paper.rect(0, 0, g.paperWidthMm, g.paperHeightMm).toAlignedRect())
                              .subtracted(QRegion(squareClear.toAlignedRect())));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(paper.pen(QColor(kFrameGrey, kFrameGrey, kFrameGrey), kFrameLineMm));
    painter.drawRect(paper.rect(kPageMarginMm, kPageMarginMm, t.widthMm, t.heightMm));

    // Neighbours share a strip `overlap` wide: its inner edge is dashed, and crosses sit on its
    // middle line at the same drawing points on both pages. Without overlap the crosses sit on
    // the tile's edge, half on each page.
    const double o = g.overlap * g.millimetresPerUnit;
    const double x0 = kPageMarginMm;
    const double y0 = kPageMarginMm;
    const double x1 = x0 + t.widthMm;
    const double y1 = y0 + t.heightMm;
    // Gathered and stroked in one call per pen: the PDF writer turns every call into a path
    // of its own, which costs more than the lines.
    QList<QLineF> edges;
    QList<QLineF> crosses;
    auto verticalStrip = [&](double stripEdge, double middle, const std::vector<double>& along) {
        if (o > 0) edges.append(QLineF(paper.at(stripEdge, y0), paper.at(stripEdge, y1)));
        for (double a : along) AddCross(crosses, paper, {middle, y0 + a});
    };
    auto horizontalStrip = [&](double stripEdge, double middle, const std::vector<double>& along) {
        if (o > 0) edges.append(QLineF(paper.at(x0, stripEdge), paper.at(x1, stripEdge)));
        for (double a : along) AddCross(crosses, paper, {x0 + a, middle});
    };
    if (n.right > 0) verticalStrip(x1 - o, x1 - o / 2, at.right);
    if (n.left > 0) verticalStrip(x0 + o, x0 + o / 2, at.left);
    if (n.down > 0) horizontalStrip(y1 - o, y1 - o / 2, at.down);
    if (n.up > 0) horizontalStrip(y0 + o, y0 + o / 2, at.up);
    if (!edges.isEmpty()) {
        painter.setPen(
            paper.pen(QColor(kStripEdgeGrey, kStripEdgeGrey, kStripEdgeGrey), kFrameLineMm, Qt::DashLine));
        painter.drawLines(edges);
    }
    painter.restore();
    if (!crosses.isEmpty()) {
        // The crosses over the dashed edges, where a narrow overlap brings them together.
        painter.setPen(paper.pen(Qt::black, kCrossLineMm));
        painter.drawLines(crosses);
    }
}

// The neighbours' numbers in the margins beside the tile's edges.
void PaintNeighbourNumbers(QPainter& painter, const PageScale& paper, const TileFrame& t, const Neighbours& n)
{
    const double x0 = kPageMarginMm;
    const double y0 = kPageMarginMm;
    const double x1 = x0 + t.widthMm;
    const double y1 = y0 + t.heightMm;
    painter.setPen(Qt::black);
    painter.setFont(paper.font("DejaVu Sans", kNeighbourEmMm));
    const double midY = (y0 + y1) / 2;
    const double midX = (x0 + x1) / 2;
    const double box = kPageMarginMm - kNeighbourGapMm;
    if (n.left > 0) {
        painter.drawText(paper.rect(x0 - kNeighbourGapMm - box, midY - box / 2, box, box),
                         Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("← %1").arg(n.left));
    }
    if (n.right > 0) {
        painter.drawText(paper.rect(x1 + kNeighbourGapMm, midY - box / 2, box, box),
                         Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("%1 →").arg(n.right));
    }
    if (n.up > 0) {
        painter.drawText(paper.rect(midX - box * 2, y0 - kNeighbourGapMm - box, box * 4, box),
                         Qt::AlignHCenter | Qt::AlignBottom, QStringLiteral("↑ %1").arg(n.up));
    }
    if (n.down > 0) {
        painter.drawText(paper.rect(midX - box * 2, y1 + kNeighbourGapMm, box * 4, box),
                         Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("↓ %1").arg(n.down));
    }
}

void PaintTile(QPainter& painter, const PageScale& paper, const PagedDocument& doc, const TiledDrawing& part,
               int page, TextCache& cache)
{
    const PageTiling& g = part.tiling;
    const PageTile tile = g.printed[static_cast<std::size_t>(page - part.firstPage)];
    const int row = tile.row;
    const int column = tile.column;
    const TileFrame frame {g, tile, g.tileWidth * g.millimetresPerUnit, g.tileHeight * g.millimetresPerUnit};

    const PieceIndex pieces(part.drawing);
    const StripCrosses crosses = PlaceCrosses(pieces, frame);
    const Neighbours neighbours {NeighbourPage(part, row, column - 1), NeighbourPage(part, row, column + 1),
                                 NeighbourPage(part, row - 1, column), NeighbourPage(part, row + 1, column)};
    const std::optional<QPointF> square =
        PlaceSquare(part, frame, pieces, neighbours.down > 0 ? crosses.down : std::vector<double> {},
                    CrossBoxes(frame, neighbours, crosses));
    PaintTileDrawing(painter, paper, part, frame, cache);
    const double side = CalibrationSquareMm(part.drawing.unit);
    const QRectF squareClear = square ? paper.rect(square->x() - kSquareClearMm, square->y() - kSquareClearMm,
                                                   side + 2 * kSquareClearMm, side + 2 * kSquareClearMm)
                                      : QRectF();
    PaintFrameAndStrips(painter, paper, frame, neighbours, crosses, squareClear);
    PaintNeighbourNumbers(painter, paper, frame, neighbours);

    const QString place = QStringLiteral("row %1 of %2, column %3 of %4 — page %5 of %6")
                              .arg(row)
                              .arg(g.rows)
                              .arg(column)
                              .arg(g.columns)
                              .arg(page)
                              .arg(doc.pageCount);
    const QString note =
        g.overlap * g.millimetresPerUnit > 0
            ? QStringLiteral("overlap %1 %2: match the crosses")
                  .arg(Text(ThreeDecimals(g.overlap, doc.sep)), Text(UnitKey(part.drawing.unit)))
            : QStringLiteral("no overlap: butt the edges, match the half crosses");
    PaintInfoBand(painter, paper, g.paperWidthMm, g.paperHeightMm, part.drawing.unit, square,
                  QString::fromStdString(part.drawing.name + " — " + part.drawing.title), place, note, cache);
}

void PaintSummary(QPainter& painter, const PageScale& paper, const PagedDocument& doc, int page,
                  TextCache& cache)
{
    const PaperSize dims = PaperSizeMm(doc.paper);
    const SummaryLayout& layout = doc.summaryLayout;
    const double width = dims.widthMm - 2 * kPageMarginMm;
    const double height = dims.heightMm - 2 * kPageMarginMm - kSummaryBandMm;
    double textTop = kPageMarginMm;
    std::size_t first = 0;
    std::size_t count = static_cast<std::size_t>(layout.firstPageLines);
    int columns = 1;
    if (page == 1) {
        const double mapHeight = doc.summary.empty() ? height : height * kAssemblyMapShare;
        PaintAssemblyMap(painter, doc,
                         paper.rect(kPageMarginMm, kPageMarginMm, width, mapHeight - kMapGapBelowMm),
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
    PaintInfoBand(painter, paper, dims.widthMm, dims.heightMm, doc.unit,
                  QPointF(kPageMarginMm, dims.heightMm - kPageMarginMm - CalibrationSquareMm(doc.unit)),
                  QString::fromStdString(doc.name), place, QString(), cache);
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

// Where a piece's number goes on the map: on its first label, which lies inside the piece
// (a ring's centre can be in its hole), else the middle of its box.
DrawingPoint MapNumberAt(const DrawingPiece& piece)
{
    for (const auto& element : piece.elements) {
        if (const auto* text = std::get_if<DrawingText>(&element.shape)) return text->at;
    }
    const DrawingExtents e = piece.extents();
    return {(e.minX + e.maxX) / 2, (e.minY + e.maxY) / 2};
}

// The piece's name as the tables give it: a ring's number, else the drawing's name.
QString MapPieceName(const DrawingPiece& piece)
{
    const std::string ring = "ring-";
    if (piece.id.rfind(ring, 0) == 0) return QString::fromStdString(piece.id.substr(ring.size()));
    return QString::fromStdString(piece.id);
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
    const double gap = kMapGapShare * std::max(totalWidth, tallest);
    totalWidth += gap * static_cast<double>(document.parts.size() - 1);
    const double labelSpace = kMapLabelShare * target.height();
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
        PaintDrawing(painter, part.drawing, t, deviceUnitsPerMm * kMapLineScale);

        // Each piece by its number in the tables, bold over the drawing; the boxes its numbers
        // take, which the pages' numbers keep off.
        const double pieceEm = std::max(kMapPieceNumberShare * target.height(), 1e-3);
        const QFont pieceFont = DrawingFont("DejaVu Sans", pieceEm, true);
        const QFontMetricsF pieceMetrics(pieceFont);
        std::vector<std::pair<QRectF, QString>> pieceNumbers;
        for (const auto& piece : part.drawing.pieces) {
            if (piece.outlines.empty() && piece.id.find("-title") != std::string::npos) continue;
            const QPointF at = t.map(QPointF(MapNumberAt(piece).x, MapNumberAt(piece).y));
            const QRectF cell(at.x() - kMapPieceBoxEm / 2 * pieceEm, at.y() - pieceEm,
                              kMapPieceBoxEm * pieceEm, 2 * pieceEm);
            pieceNumbers.push_back({cell, MapPieceName(piece)});
        }
        std::vector<QRectF> taken;
        for (const auto& [cell, name] : pieceNumbers)
            taken.push_back(pieceMetrics.boundingRect(cell, Qt::AlignCenter, name));

        // The printed pages as numbered frames; pages left out are not drawn. A page's number
        // stands in its middle, or in the first corner no piece's number takes.
        painter.setBrush(Qt::NoBrush);
        const double tileSide = std::min(g.tileWidth, g.tileHeight) * mm;
        const QFont pageFont = DrawingFont("DejaVu Sans", tileSide * kMapPageNumberShare);
        const QFontMetricsF pageMetrics(pageFont);
        painter.setFont(pageFont);
        QPen gridPen(kMapPageColour);
        gridPen.setWidthF(kMapLineMm * deviceUnitsPerMm);
        painter.setPen(gridPen);
        const Qt::Alignment places[] = {Qt::AlignCenter, Qt::AlignTop | Qt::AlignLeft,
                                        Qt::AlignTop | Qt::AlignRight, Qt::AlignBottom | Qt::AlignLeft,
                                        Qt::AlignBottom | Qt::AlignRight};
        for (const PageTile& tile : g.printed) {
            const QRectF box(t.map(QPointF(tile.area.minX, tile.area.maxY)),
                             t.map(QPointF(tile.area.maxX, tile.area.minY)));
            painter.drawRect(box);
            const QString number = QString::number(part.firstPage + tile.number - 1);
            const double pad = kMapPagePadShare * tileSide;
            const QRectF inside = box.adjusted(pad, pad, -pad, -pad);
            Qt::Alignment chosen = places[0];
            for (Qt::Alignment place : places) {
                const QRectF ink = pageMetrics.boundingRect(inside, static_cast<int>(place), number);
                if (std::none_of(taken.begin(), taken.end(),
                                 [&](const QRectF& r) { return r.intersects(ink); })) {
                    chosen = place;
                    break;
                }
            }
            painter.drawText(inside, static_cast<int>(chosen), number);
        }
        painter.setFont(pieceFont);
        painter.setPen(Qt::black);
        for (const auto& [cell, name] : pieceNumbers) painter.drawText(cell, Qt::AlignCenter, name);
        painter.setFont(DrawingFont("DejaVu Sans", labelSpace * kMapNameShare));
        const double width = (static_cast<double>(g.columns) * (g.tileWidth - g.overlap) + g.overlap) * mm;
        painter.drawText(QRectF(x, target.top(), width, labelSpace * kMapNameBoxShare),
                         Qt::AlignLeft | Qt::AlignBottom, QString::fromStdString(part.drawing.name));
        x += width + gap * scale;
    }
    painter.restore();
}

}  // namespace orvanta::drawing
