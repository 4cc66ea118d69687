/*
 * Draws a solar receiver's flux map, with colour bar, axes, outlines and legend, as a raster
 * image, PNG bytes or SVG. FluxViewOf turns trace settings and a result into a FluxView, scaling
 * lengths to the picture's unit while flux stays in W/m². Compose then lays out that view once
 * against the abstract Canvas, and PainterCanvas or SvgCanvas turns the calls into pixels or
 * elements. Both outputs share the fixed rectangles and FluxPotAreas, so their geometry agrees.
 * Order matters: later calls lie over earlier ones, so backgrounds come first, then cells, frames
 * and outlines.
 */
#include <QBuffer>
#include <QPainter>
#include <QPainterPath>
#include <QXmlStreamWriter>

#include <algorithm>
#include <array>
#include <cmath>

#include "drawing/FluxPicture.h"

#include "analysis/TraceMapping.h"
#include "drawing/PictureParts.h"

namespace orvanta::drawing {

namespace {

using namespace picture;

// Perceptually even from near black to pale yellow, readable in grey as well.
constexpr std::array<QRgb, 11> kRamp = {
    0xff000004, 0xff160b39, 0xff420a68, 0xff6a176e, 0xff932667, 0xffbc3754,
    0xffdd513a, 0xfff37819, 0xfffca50a, 0xfff6d746, 0xfffcffa4,
};

constexpr QRgb kInk = 0xff202020;
constexpr QRgb kFrame = 0xff808080;
constexpr QRgb kOutline = 0xff00d0ff;
constexpr QRgb kCircle90 = 0xffffffff;
// Text widths below are estimated from this size, so the layout's line breaks are the same for
// raster and SVG.
constexpr double kFontPx = kFluxPictureFontPx;
constexpr double kPen = 2;
// SVG cells are rounded to this many colour steps so that neighbours of equal step can be merged
// into one rect.
constexpr int kSvgLevels = 256;

// One layout for both outputs, in units of the picture at scale 1.
const QRectF kPlot(70, 40, 440, 440);
// Same top and height as kPlot, so the bar lines up with the plane's map.
const QRectF kBar(548, 40, 22, 440);
// The outlines keep to the plot, with room for a line on its edge.
const QRectF kOutlineClip = kPlot.adjusted(-kPen, -kPen, kPen, kPen);
constexpr double kTickLength = 5;
// Below a map's bottom edge: its ticks' figures, then its axis's name.
constexpr double kTickLabelBelow = 18;
constexpr double kAxisLabelBelow = 40;
constexpr double kCaptionY = 548;

// A cell's share of the bar, 0 at its bottom, 1 at the top.
struct ColourScale {
    // The flux in W/m² that gets the brightest colour; at 0 each share is 0.
    double top = 0;
    bool log = false;
    // Linear: v over top. Log: the floor maps to 0 and the peak to 1, so with a floor of 0.001, a
    // tenth of the peak gives 1 - 1/3 = 0.667.
    double share(double v) const
    {
        // Written as !(x > 0) so that NaN fails too; without this test log10 would be taken of
        // zero or negative flux.
        if (!(top > 0) || !std::isfinite(v) || !(v > 0)) return 0;
        if (!log) return std::clamp(v / top, 0.0, 1.0);
        // Anything below the floor is as dark as none, but a cell with light stays just visible.
        return std::clamp(1 + std::log10(v / top) / -std::log10(kLogFloor), 1e-3, 1.0);
    }
};

// What the picture is made of; painted once for QPainter and once for SVG.
class Canvas {
public:
    // Calls paint in the order they are made, so a caller puts backgrounds before whatever must
    // show on them.
    virtual ~Canvas() = default;
    // Row-major from the bottom row up, over the box.
    virtual void Cells(const QString& id, const double* values, int nx, int ny, const QRectF& box,
                       const ColourScale& colours) = 0;
    virtual void Bar() = 0;
    virtual void Line(QPointF a, QPointF b, QRgb colour, double width) = 0;
    virtual void Frame(const QRectF& rect, QRgb colour) = 0;
    virtual void Fill(const QRectF& rect, QRgb colour) = 0;
    // Clipped to the map the outlines are on: the plot (a pot's bottom) or a pot's lid.
    virtual void Outline(const QString& id, optics::Receiver kind, const QRectF& box, QRgb colour,
                         bool dashed, bool onLid) = 0;
    virtual void Text(QPointF at, const QString& text, Anchor anchor, bool upright = true) = 0;
};

// A point of a map of side e centred on the axis, drawn over the box.
QPointF MapPoint(const QRectF& box, double e, double x, double y)
{
    // Map y grows upwards and picture y downwards, hence the subtraction from the bottom. For
    // kPlot and e = 0.2, the point (0.05, 0.05) lands at x = 70 + 0.75 * 440 = 400 and y = 480 -
    // 330 = 150.
    return {box.left() + (x / e + 0.5) * box.width(), box.bottom() - (y / e + 0.5) * box.height()};
}

QRectF MapBox(const QRectF& box, double e, double radius)
{
    // The corners are the top left and bottom right as seen in the picture, so the rectangle's
    // width and height come out positive.
    const QPointF a = MapPoint(box, e, -radius, radius), b = MapPoint(box, e, radius, -radius);
    return QRectF(a, b);
}

// Tells whether the view is drawn as a pot (wall, bottom, lid) or as the plane's map. The size
// test lets the later loops index all three maps without checks: two square maps of sideStart()
// cells each, plus around * up cells of wall.
bool HasPotMaps(const FluxView& view)
{
    const optics::PotFlux& p = view.pot;
    return p.n > 0 && p.extent > 0 && p.around > 0 && p.up > 0 && p.circumference > 0 && p.height > 0
           && p.wPerM2.size() == 2 * p.sideStart() + static_cast<std::size_t>(p.around) * p.up;
}

// Largest finite flux in W/m², 0 when there is none. A pot's three maps share one peak, so the
// same colour means the same flux on each of them.
double MapTop(const FluxView& view)
{
    double top = 0;
    const auto take = [&](const double* v, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i)
            if (std::isfinite(v[i])) top = std::max(top, v[i]);
    };
    // A pot's lid without light is not drawn.
    if (HasPotMaps(view))
        take(view.pot.wPerM2.data(), view.pot.wPerM2.size());
    else
        take(view.map.wPerM2.data(), view.map.wPerM2.size());
    return top;
}

// Estimates the width at 0.52 of the font size per character rather than measuring it. For a line
// that must stop left of the bar at 540, there are 540 - 70 = 470 units.
bool CaptionFits(qsizetype chars, double right = kFluxPictureWidth - 4)
{
    return chars * kFontPx * 0.52 <= right - kPlot.left();
}

// A caption on two lines where one would run off the picture: broken after the last "; "
// (else ", ") that leaves the first line room.
QStringList CaptionLines(const QString& caption)
{
    const auto fits = [](qsizetype chars) { return CaptionFits(chars); };
    if (fits(caption.size())) return {caption};
    // All the "; " gaps are tried from the right before any ", ", so the break falls between
    // groups when it can, with the longest first line that fits.
    for (const QString& gap : {QStringLiteral("; "), QStringLiteral(", ")}) {
        // The mark stays on the first line and the space is dropped. Stopping at 0 matters:
        // lastIndexOf with a start of -1 would search from the end again.
        for (qsizetype at = caption.lastIndexOf(gap); at > 0; at = caption.lastIndexOf(gap, at - 1))
            if (fits(at + 1)) return {caption.left(at + 1), caption.mid(at + gap.size())};
    }
    // No gap leaves a first line that fits, so the caption stays whole.
    return {caption};
}

// The outlines keep to the map they are drawn on, with room for a line on its edge.
struct OutlineClips {
    QRectF plot, lid;  // lid: empty without a lid's map
};

OutlineClips OutlineClipsOf(const FluxView& view)
{
    if (!HasPotMaps(view)) return {kOutlineClip, {}};
    const PotMapAreas areas = FluxPotAreas(view);
    // An empty rectangle must stay empty: widened by the pen it would become 4 by 4 and pass for a
    // lid's clip.
    const auto clip = [](const QRectF& r) { return r.isEmpty() ? r : r.adjusted(-kPen, -kPen, kPen, kPen); };
    return {clip(areas.bottom), clip(areas.lid)};
}

// A 90 % circle wider than the map's diagonal has nothing to draw on it.
bool OffTheMap(const FluxView& view, double extent)
{
    // extent / √2 is the distance from the axis to a corner: 0.141 for a side of 0.2. A circle of
    // radius 0.12 still shows arcs in the corners. The negated test counts a NaN radius as off the
    // map.
    return !(view.radius90 <= extent / std::sqrt(2.0));
}

// The plane's axes and outlines, or a pot bottom's or lid's: x and y ticks on a map of side
// `extent` drawn over the box. The lid, beside the bottom, shares its axes' titles and
// shows the pot's outline alone.
void PlaneAxes(const FluxView& view, Canvas& canvas, const QRectF& box, double extent, bool lid = false)
{
    const double tickLabelY = box.bottom() + kTickLabelBelow, axisLabelY = box.bottom() + kAxisLabelBelow;
    const double half = extent / 2;
    // About one tick's figure per 88 units, so that they never run together.
    const double step = NiceStep(extent, std::max(2, static_cast<int>(std::lround(box.width() / 88))));
    // The map is square, so one loop serves both axes. On a plot 440 wide, five steps are asked
    // for; a side of 0.2 then gives 0.04, which NiceStep rounds to 0.05.
    for (double v : Ticks(-half, half, step)) {
        const QPointF bottom = MapPoint(box, extent, v, -half), left = MapPoint(box, extent, -half, v);
        canvas.Line(bottom, bottom + QPointF(0, kTickLength), kInk, 1);
        canvas.Text({bottom.x(), tickLabelY}, Tick(v, step), Anchor::middle);
        canvas.Line(left, left - QPointF(kTickLength, 0), kInk, 1);
        canvas.Text({left.x() - kTickLength - 3, left.y() + kFontPx * 0.35}, Tick(v, step), Anchor::end);
    }
    const QString suffix = view.unit.isEmpty() ? QString() : QStringLiteral(", ") + view.unit;
    canvas.Text({box.center().x(), axisLabelY}, QStringLiteral("x") + suffix, Anchor::middle);
    if (!lid)
        canvas.Text({box.left() - 50, box.center().y()}, QStringLiteral("y") + suffix, Anchor::middle, false);

    // receiverSize is a full width and MapBox takes half of one; radius90 below is a half width
    // already.
    if (view.receiverSize > 0)
        canvas.Outline(lid ? QStringLiteral("lid-receiver") : QStringLiteral("receiver"), view.receiver,
                       MapBox(box, extent, view.receiverSize / 2), kOutline, false, lid);
    // The receiver that catches 90 %: a square for a square, else the round outline.
    if (!lid && view.radius90 > 0 && !OffTheMap(view, extent))
        canvas.Outline(QStringLiteral("circle90"),
                       view.receiver == optics::Receiver::square ? optics::Receiver::square
                                                                 : optics::Receiver::disc,
                       MapBox(box, extent, view.radius90), kCircle90, true, false);
}

// The pot's side wall unrolled over its box: degrees around, height up the wall.
void WallAxes(const FluxView& view, Canvas& canvas, const QRectF& box)
{
    const optics::PotFlux& p = view.pot;
    // 0 and 360 mark the same line on the wall, at which it is cut open to be unrolled.
    for (int deg = 0; deg <= 360; deg += 90) {
        const double x = box.left() + deg / 360.0 * box.width();
        canvas.Line({x, box.bottom()}, {x, box.bottom() + kTickLength}, kInk, 1);
        canvas.Text({x, box.bottom() + kTickLabelBelow}, QString::number(deg), Anchor::middle);
    }
    // A low wall gets fewer steps so that the figures do not run into each other.
    const double step = NiceStep(p.height, box.height() < 80 ? 2 : 3);
    for (double v : Ticks(0, p.height, step)) {
        const double y = box.bottom() - v / p.height * box.height();
        canvas.Line({box.left(), y}, {box.left() - kTickLength, y}, kInk, 1);
        canvas.Text({box.left() - kTickLength - 3, y + kFontPx * 0.35}, Tick(v, step), Anchor::end);
    }
    // Six units closer than under a plane map: the name sits 34 below the wall, and the title of
    // the bottom's map follows at 56.
    canvas.Text({box.center().x(), box.bottom() + kAxisLabelBelow - 6},
                QStringLiteral("around the axis from +x, °"), Anchor::middle);
    canvas.Text({box.left() - 50, box.center().y()},
                QStringLiteral("up") + (view.unit.isEmpty() ? QString() : QStringLiteral(", ") + view.unit),
                Anchor::middle, false);
}

// Lays out the whole picture for either canvas. It settles the scale and the areas first, then
// text, cells, bar, frames, axes and legend. Views without a usable map still get a bar, a frame
// and a legend.
void Compose(const FluxView& view, Canvas& canvas)
{
    const bool pot = HasPotMaps(view);
    // The size must match n * n, as Cells reads that many values without a check of its own.
    const bool haveMap = pot
                         || (view.map.n > 0 && view.map.extent > 0
                             && view.map.wPerM2.size() == static_cast<std::size_t>(view.map.n) * view.map.n);
    const double top = haveMap ? MapTop(view) : 0;
    // Flux is in W/m² and the bar's figures in kW/m². Without light the bar runs from 0 to 1,
    // which keeps the divisions by barTopKw below from dividing by zero.
    const double barTopKw = top > 0 ? top / 1000 : 1;
    // Log is refused when there is no light, even if the view asks for it, so the bar then gets
    // plain even ticks.
    const ColourScale colours {top, top > 0 && LogColours(view)};

    const PotMapAreas areas = pot ? FluxPotAreas(view) : PotMapAreas {};
    QStringList caption = CaptionLines(view.caption);
    QString title = pot ? QStringLiteral("Flux on the pot") : QStringLiteral("Flux in the receiver plane");
    if (colours.log) title += QStringLiteral(", log scale");
    // The plane's map starts below one caption line: a second one shares the title's line,
    // left of the bar's unit.
    if (!pot && caption.size() > 1) {
        const QString joined = caption.last() + QStringLiteral(" · ") + title;
        // The joined line must end 8 units before the bar, whose unit is written at the same
        // height.
        if (CaptionFits(joined.size(), kBar.left() - 8)) {
            caption.removeLast();
            title = joined;
        } else {
            // With the caption on two lines the title would move down to 48, inside the plot that
            // starts at 40; on one line it stays at 32.
            caption = QStringList {view.caption};
        }
    }
    for (int i = 0; i < caption.size(); ++i)
        canvas.Text({kPlot.left(), 14.0 + 16 * i}, caption[i], Anchor::start);
    // Light on the lid off its map (one narrower than the pot) is told in figures.
    if (pot && areas.lid.isEmpty() && view.lidShare > 0)
        title += QStringLiteral("; lid not shown, ") + Figure(100 * view.lidShare)
                 + QStringLiteral(" % of the power");
    // One line of caption puts the title at 32, two put it at 48. FluxPotAreas moves the pot's
    // maps down by the same 16.
    canvas.Text({kPlot.left(), 32.0 + 16 * (caption.size() - 1)}, title, Anchor::start);
    canvas.Text({kBar.center().x(), 32}, QStringLiteral("kW/m²"), Anchor::middle);

    if (pot) {
        const optics::PotFlux& p = view.pot;
        // The dark ground has to come before the cells: the SVG leaves out cells of the lowest
        // step and relies on it to show there.
        canvas.Fill(areas.side, kRamp.front());
        canvas.Cells(QStringLiteral("side"), p.side(), p.around, p.up, areas.side, colours);
        canvas.Fill(areas.bottom, kRamp.front());
        canvas.Cells(QStringLiteral("bottom"), p.bottom(), p.n, p.n, areas.bottom, colours);
        if (!areas.lid.isEmpty()) {
            canvas.Fill(areas.lid, kRamp.front());
            canvas.Cells(QStringLiteral("lid"), p.lid(), p.n, p.n, areas.lid, colours);
        }
    } else {
        canvas.Fill(kPlot, kRamp.front());
        if (haveMap)
            canvas.Cells(QStringLiteral("map"), view.map.wPerM2.data(), view.map.n, view.map.n, kPlot,
                         colours);
    }
    canvas.Bar();

    // The colour bar's scale: even steps, or every decade down from the peak's.
    const auto barTick = [&](double kw, const QString& text) {
        // Placed with the same share() that colours the cells, so a tick sits at the colour its
        // flux has on the map.
        const double y = kBar.bottom() - colours.share(kw * 1000) * kBar.height();
        canvas.Line({kBar.right(), y}, {kBar.right() + kTickLength, y}, kInk, 1);
        canvas.Text({kBar.right() + kTickLength + 3, y + kFontPx * 0.35}, text, Anchor::start);
    };
    if (colours.log) {
        const double floorKw = barTopKw * kLogFloor;
        // The 1e-9 margins keep a decade that falls exactly on the floor or the peak from being
        // lost to rounding. With a peak of 50 and a floor of 0.001 of it, the ticks are 0.1, 1 and
        // 10.
        for (double p = std::ceil(std::log10(floorKw) - 1e-9); std::pow(10.0, p) <= barTopKw * (1 + 1e-9);
             ++p)
            barTick(std::pow(10.0, p), Figure(std::pow(10.0, p)));
    } else {
        const double kwStep = NiceStep(barTopKw, 5);
        for (double v : Ticks(0, barTopKw, kwStep)) {
            const double y = kBar.bottom() - v / barTopKw * kBar.height();
            canvas.Line({kBar.right(), y}, {kBar.right() + kTickLength, y}, kInk, 1);
            canvas.Text({kBar.right() + kTickLength + 3, y + kFontPx * 0.35}, Tick(v, kwStep), Anchor::start);
        }
    }
    // Framed after the gradient and the ticks so that the edge stays visible.
    canvas.Frame(kBar, kFrame);

    if (pot) {
        // Each map named above its left corner.
        canvas.Frame(areas.side, kFrame);
        canvas.Frame(areas.bottom, kFrame);
        canvas.Text({areas.side.left(), areas.side.top() - 6},
                    QStringLiteral("Side wall, unrolled, seen from outside"), Anchor::start);
        canvas.Text({areas.bottom.left(), areas.bottom.top() - 6}, QStringLiteral("Bottom, from above"),
                    Anchor::start);
        WallAxes(view, canvas, areas.side);
        PlaneAxes(view, canvas, areas.bottom, view.pot.extent);
        // The lid has an area only when some cell of it has light, so its frame, title and axes
        // hang on the same test as its cells.
        if (!areas.lid.isEmpty()) {
            canvas.Frame(areas.lid, kFrame);
            canvas.Text({areas.lid.left(), areas.lid.top() - 6}, QStringLiteral("Lid, from above"),
                        Anchor::start);
            PlaneAxes(view, canvas, areas.lid, view.pot.extent, true);
        }
    } else {
        // Before the outlines: a receiver as wide as the map lies on the frame and shows over it.
        canvas.Frame(kPlot, kFrame);
        if (haveMap)
            PlaneAxes(view, canvas, kPlot, view.map.extent);
        else
            canvas.Text(kPlot.center(), QStringLiteral("no flux map"), Anchor::middle);
    }

    // Legend and figures: the line samples on a chip of the map's dark so both show.
    const double extent = pot ? view.pot.extent : view.map.extent;
    // sample() moves x on after each entry, so the order of the calls is the order of the legend
    // from left to right.
    double x = kPlot.left();
    const double y = kCaptionY;
    const auto sample = [&](QRgb colour, bool dashed, const QString& label) {
        const QRectF chip(x, y - 11, 30, 14);
        canvas.Fill(chip, kRamp.front());
        if (dashed) {
            // Two dashes of 9 with a gap of 6, the same rhythm as the dashed outline on the map.
            canvas.Line({x + 3, y - 4}, {x + 12, y - 4}, colour, kPen);
            canvas.Line({x + 18, y - 4}, {x + 27, y - 4}, colour, kPen);
        } else {
            canvas.Line({x + 3, y - 4}, {x + 27, y - 4}, colour, kPen);
        }
        canvas.Text({x + 36, y}, label, Anchor::start);
        // The next entry's start is estimated from the label's length, at a slightly wider 0.58 of
        // the font size per character, plus a gap of 18.
        x += 36 + label.size() * kFontPx * 0.58 + 18;
    };
    sample(kOutline, false, QStringLiteral("receiver"));
    QString circle = QStringLiteral("90 %");
    // The figure is a full width, hence twice the radius. "Off the map" uses the limit of
    // OffTheMap, so the legend explains why PlaneAxes drew no such outline.
    if (view.radius90 > 0 && std::isfinite(view.radius90))
        circle += QStringLiteral(" on a ") + QString::fromUtf8(analysis::ReceiverKey(view.receiver).data())
                  + QStringLiteral(" of ") + Figure(2 * view.radius90)
                  + (view.unit.isEmpty() ? QString() : QStringLiteral(" ") + view.unit)
                  + (haveMap && view.radius90 > extent / std::sqrt(2.0) ? QStringLiteral(", off the map")
                                                                        : QString());
    sample(kCircle90, true, circle);
    if (haveMap && top > 0)
        canvas.Text({kBar.right() + 60, y},
                    QStringLiteral("peak ") + Figure(top / 1000) + QStringLiteral(" kW/m²"), Anchor::end);
}

// --- QPainter ---

class PainterCanvas : public Canvas {
public:
    // Keeps a reference to the painter, which must outlive the canvas, and its own copy of the
    // clips.
    PainterCanvas(QPainter& p, const OutlineClips& clips)
        : p_(p)
        , clips_(clips)
    {
    }

    void Cells(const QString&, const double* values, int nx, int ny, const QRectF& box,
               const ColourScale& colours) override
    {
        // One pixel per cell, stretched over the box by drawImage.
        QImage cells(nx, ny, QImage::Format_RGB32);
        for (int iy = 0; iy < ny; ++iy)
            for (int ix = 0; ix < nx; ++ix) {
                const double v = values[static_cast<std::size_t>(iy) * nx + ix];
                // Image rows count from the top and map rows from the bottom, so row 0 goes to
                // pixel row ny - 1.
                cells.setPixel(ix, ny - 1 - iy, FluxColour(colours.share(v)));
            }
        p_.save();
        // Smoothing would blend neighbouring cells when stretched and show flux values that the
        // map does not hold.
        p_.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p_.drawImage(box, cells);
        p_.restore();
    }

    void Bar() override
    {
        const int rows = 256;
        QImage bar(1, rows, QImage::Format_RGB32);
        // The top row has share 1 and the last, 255, share 0; dividing by rows - 1 makes both ends
        // of the ramp appear.
        for (int i = 0; i < rows; ++i) bar.setPixel(0, i, FluxColour(1 - i / double(rows - 1)));
        p_.save();
        p_.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p_.drawImage(kBar, bar);
        p_.restore();
    }

    void Line(QPointF a, QPointF b, QRgb colour, double width) override
    {
        PaintLine(p_, a, b, colour, width);
    }
    void Frame(const QRectF& rect, QRgb colour) override { PaintFrame(p_, rect, colour); }

    void Fill(const QRectF& rect, QRgb colour) override { p_.fillRect(rect, QColor::fromRgb(colour)); }

    void Outline(const QString&, optics::Receiver kind, const QRectF& box, QRgb colour, bool dashed,
                 bool onLid) override
    {
        // The clip and the pen are undone by restore(), else what is painted afterwards would be
        // cut to this map.
        p_.save();
        p_.setClipRect(onLid ? clips_.lid : clips_.plot);
        QPen pen(QColor::fromRgb(colour), kPen);
        // Qt counts dashes in pen widths: 4.5 and 3 times a pen of 2 make 9 and 6, as in the SVG's
        // dash array.
        if (dashed) pen.setDashPattern({4.5, 3});
        p_.setPen(pen);
        p_.setBrush(Qt::NoBrush);
        if (kind == optics::Receiver::square)
            p_.drawRect(box);
        else
            p_.drawEllipse(box);
        p_.restore();
    }

    void Text(QPointF at, const QString& text, Anchor anchor, bool upright) override
    {
        PaintText(p_, at, text, anchor, upright, kInk, kFontPx);
    }

private:
    QPainter& p_;
    OutlineClips clips_;
};

// --- SVG ---

class SvgCanvas : public Canvas {
public:
    // The gradient and the plot's clip come first, in defs, where no renderer draws them.
    SvgCanvas(QXmlStreamWriter& xml, const OutlineClips& clips)
        : xml_(xml)
    {
        // Written on construction, so the canvas must be made where defs may stand and before
        // anything is drawn. Bar and Outline refer to the ids ramp, plot and lid set here.
        xml_.writeStartElement(QStringLiteral("defs"));
        SvgUpwardGradient(xml_, QStringLiteral("ramp"), kRamp.data(), kRamp.size());
        for (const auto& [id, rect] :
             {std::pair {QStringLiteral("plot"), clips.plot}, {QStringLiteral("lid"), clips.lid}}) {
            // Without a lid there is no clip for it; Compose draws no outline on the lid in that
            // case, so nothing refers to the missing id.
            if (rect.isEmpty()) continue;
            xml_.writeStartElement(QStringLiteral("clipPath"));
            xml_.writeAttribute(QStringLiteral("id"), id);
            // Attributes can still be added to an empty element until the next one starts. It
            // closes by itself, so the end element after it closes the clipPath.
            xml_.writeEmptyElement(QStringLiteral("rect"));
            Box(rect);
            xml_.writeEndElement();
        }
        xml_.writeEndElement();
    }

    void Cells(const QString& id, const double* values, int nx, int ny, const QRectF& box,
               const ColourScale& colours) override
    {
        const double cw = box.width() / nx, ch = box.height() / ny;
        xml_.writeStartElement(QStringLiteral("g"));
        xml_.writeAttribute(QStringLiteral("id"), id);
        xml_.writeAttribute(QStringLiteral("shape-rendering"), QStringLiteral("crispEdges"));
        // One rect per run of equal colour along a row; the background holds the zeros.
        for (int iy = 0; iy < ny; ++iy) {
            const auto level = [&](int ix) {
                const double v = values[static_cast<std::size_t>(iy) * nx + ix];
                // Steps run from 0 to 255; a share of 0.5 gives 127.5, rounded to 128.
                return static_cast<int>(std::lround(colours.share(v) * (kSvgLevels - 1)));
            };
            // Steps 0 0 7 7 7 3 along a row give two rects: one three cells wide from ix 2 and one
            // a single cell wide at ix 5. This keeps the file much smaller than a rect per cell
            // where the flux is even.
            for (int ix = 0; ix < nx;) {
                const int l = level(ix);
                int end = ix + 1;
                while (end < nx && level(end) == l) ++end;
                if (l > 0) {
                    xml_.writeEmptyElement(QStringLiteral("rect"));
                    xml_.writeAttribute(QStringLiteral("x"), N(box.left() + ix * cw));
                    // Row 0 is the bottom row, and SVG's y grows downwards from the top.
                    xml_.writeAttribute(QStringLiteral("y"), N(box.top() + (ny - 1 - iy) * ch));
                    xml_.writeAttribute(QStringLiteral("width"), N((end - ix) * cw));
                    xml_.writeAttribute(QStringLiteral("height"), N(ch));
                    // The colour comes from the rounded step and not from the cell's own flux, so
                    // it holds for the whole run.
                    xml_.writeAttribute(QStringLiteral("fill"), Hex(FluxColour(l / double(kSvgLevels - 1))));
                }
                ix = end;
            }
        }
        xml_.writeEndElement();
    }

    void Bar() override
    {
        xml_.writeEmptyElement(QStringLiteral("rect"));
        xml_.writeAttribute(QStringLiteral("id"), QStringLiteral("bar"));
        Box(kBar);
        xml_.writeAttribute(QStringLiteral("fill"), QStringLiteral("url(#ramp)"));
    }

    void Line(QPointF a, QPointF b, QRgb colour, double width) override
    {
        SvgLine(xml_, a, b, colour, width);
    }
    void Frame(const QRectF& rect, QRgb colour) override { SvgFrame(xml_, rect, colour); }

    void Fill(const QRectF& rect, QRgb colour) override
    {
        xml_.writeEmptyElement(QStringLiteral("rect"));
        Box(rect);
        xml_.writeAttribute(QStringLiteral("fill"), Hex(colour));
    }

    void Outline(const QString& id, optics::Receiver kind, const QRectF& box, QRgb colour, bool dashed,
                 bool onLid) override
    {
        const bool square = kind == optics::Receiver::square;
        xml_.writeEmptyElement(square ? QStringLiteral("rect") : QStringLiteral("circle"));
        xml_.writeAttribute(QStringLiteral("id"), id);
        if (square) {
            Box(box);
        } else {
            xml_.writeAttribute(QStringLiteral("cx"), N(box.center().x()));
            xml_.writeAttribute(QStringLiteral("cy"), N(box.center().y()));
            // Half the width serves as the radius, which needs a square box; MapBox gives one for
            // a square map area.
            xml_.writeAttribute(QStringLiteral("r"), N(box.width() / 2));
        }
        xml_.writeAttribute(QStringLiteral("fill"), QStringLiteral("none"));
        xml_.writeAttribute(QStringLiteral("stroke"), Hex(colour));
        xml_.writeAttribute(QStringLiteral("stroke-width"), N(kPen));
        if (dashed) xml_.writeAttribute(QStringLiteral("stroke-dasharray"), QStringLiteral("9 6"));
        xml_.writeAttribute(QStringLiteral("clip-path"),
                            onLid ? QStringLiteral("url(#lid)") : QStringLiteral("url(#plot)"));
    }

    void Text(QPointF at, const QString& text, Anchor anchor, bool upright) override
    {
        SvgText(xml_, at, text, anchor, upright, kFontPx);
    }

private:
    void Box(const QRectF& r) { SvgBox(xml_, r); }

    QXmlStreamWriter& xml_;
};

}  // namespace

// Gathers what the picture shows. Scale is the number of picture units in a metre: lengths are
// multiplied by it, flux stays in W/m². It must not be 0, as the receiver's size is divided by it
// again for the caption.
FluxView FluxViewOf(const optics::TraceSettings& settings, const optics::TraceResult& result,
                    const QString& unit, double scale, analysis::FluxScale colours)
{
    FluxView view;
    // A copy, so scaling the extent leaves the trace's result as it was.
    view.map = result.flux;
    view.map.extent *= scale;
    view.receiver = settings.receiver;
    view.receiverSize = analysis::ReceiverSizeOf(settings) * scale;
    // d90 is a diameter and the view keeps a radius.
    view.radius90 = result.d90 / 2 * scale;
    view.unit = unit;
    view.scale = colours;
    view.meanWPerM2 = result.fluxMean;
    if (settings.receiver == optics::Receiver::pot && result.potFlux.n > 0) {
        view.pot = result.potFlux;
        view.pot.extent *= scale;
        view.pot.circumference *= scale;
        view.pot.height *= scale;
        // Without power the share keeps its default rather than dividing by zero.
        if (result.powerW > 0) view.lidShare = result.powerLidW / result.powerW;
    }
    // The dish, its surface, the receiver and the rays, lengths in the picture's unit.
    const auto length = [&](double metres) {
        // Takes metres and scales them itself, to four significant digits: 1.23456 m at a scale of
        // 1000 reads 1235. From 10000 up, the format changes to an exponent.
        return QString::number(metres * scale, 'g', 4)
               + (unit.isEmpty() ? QString() : QStringLiteral(" ") + unit);
    };
    QString surface = QString::fromUtf8(analysis::SurfaceKey(settings.surface).data());
    // Facets are divided both ways, so they count as rings and as petals and get both figures in
    // the caption.
    const bool rings =
        settings.surface == optics::Surface::rings || settings.surface == optics::Surface::facets;
    const bool petals =
        settings.surface == optics::Surface::petals || settings.surface == optics::Surface::facets;
    if (rings) surface += QStringLiteral(", %1 segments").arg(settings.segments);
    if (petals) surface += QStringLiteral(", %1 petals").arg(settings.petals);
    // receiverSize has been scaled already and length() scales again, so it goes back to metres
    // first.
    QString receiver = QString::fromUtf8(analysis::ReceiverKey(settings.receiver).data()) + QLatin1Char(' ')
                       + length(view.receiverSize / scale);
    if (settings.receiver == optics::Receiver::pot && settings.potHeight)
        receiver += QStringLiteral(" × ") + length(*settings.potHeight);
    if (settings.receiverHeight) receiver += QStringLiteral(" at ") + length(*settings.receiverHeight);
    // The groups are parted by "; " because CaptionLines breaks there first, and by ", " within a
    // group as its second choice.
    view.caption = QStringLiteral("D %1, f %2, %3; %4; %5 rays")
                       .arg(length(settings.diameter), length(settings.focalLength), surface, receiver)
                       .arg(settings.rays);
    return view;
}

bool LogColours(const FluxView& view)
{
    switch (view.scale) {
    case analysis::FluxScale::linear:
        return false;
    case analysis::FluxScale::log:
        return true;
    case analysis::FluxScale::automatic:
        break;
    }
    // Automatic picks log when the peak stands far above the mean. With no mean, as in a map
    // without light, it stays linear.
    return view.meanWPerM2 > 0 && MapTop(view) > analysis::kLogScaleAbove * view.meanWPerM2;
}

// Rounds span / count to 1, 2, 5 or 10 times a power of ten, so the number of steps is only near
// count, which must be positive. A span of 23 in 5 gives 4.6 and so 5; 0.7 in 5 gives 0.14 and so
// 0.1.
double NiceStep(double span, int count)
{
    // An empty, negative or non-finite span would break the logarithm; 1 is a usable step instead.
    if (!(span > 0) || !std::isfinite(span)) return 1;
    const double raw = span / count;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    const double m = raw / power;
    return (m < 1.5 ? 1 : m < 3.5 ? 2 : m < 7.5 ? 5 : 10) * power;
}

QRectF FluxPlotArea()
{
    return kPlot;
}

QRectF FluxBarArea()
{
    return kBar;
}

// Depends only on the view, so Compose and OutlineClipsOf, which each call it, get the same
// rectangles and the clips match the maps.
PotMapAreas FluxPotAreas(const FluxView& view)
{
    // The wall to scale across the plot, within bounds for a very flat or tall pot; the
    // bottom below it in what is left above the axis's ticks.
    const double aspect = view.pot.circumference > 0 ? view.pot.height / view.pot.circumference : 0.25;
    // kBetween holds the wall's tick figures at 18, its axis name at 34 and the next map's title
    // at 56.
    constexpr double kLeast = 40, kMost = 150, kBetween = 62;
    // Below the caption, one line lower when it takes two.
    const double kTop = 62 + 16 * (CaptionLines(view.caption).size() - 1);
    double width = kPlot.width(), height = width * aspect;
    // An aspect of 0.5 would make the wall 220 high, so it becomes 300 by 150, still to scale.
    // Above an aspect of 1 the width stops at 150 and the wall is no longer to scale, nor is a
    // flat one raised to kLeast.
    if (height > kMost) {
        height = kMost;
        width = std::max(kMost, kMost / aspect);
    }
    height = std::max(height, kLeast);
    PotMapAreas areas;
    areas.side = QRectF(kPlot.left(), kTop, width, height);
    const double top = areas.side.bottom() + kBetween;
    // A lid with light beside the bottom, room for its ticks' figures between them.
    const bool lid =
        std::any_of(view.pot.lid(), view.pot.lid() + view.pot.sideStart(), [](double v) { return v > 0; });
    constexpr double kGap = 50;
    // With an aspect of 0.25 and a one-line caption, top is 62 + 110 + 62 = 234, leaving 246. A
    // bottom alone is 246 wide and starts at 167; with a lid both are 195 and fill the plot from
    // 70.
    const double side = std::min(lid ? (kPlot.width() - kGap) / 2 : kPlot.width(), kPlot.bottom() - top);
    const double left = kPlot.left() + (kPlot.width() - (lid ? 2 * side + kGap : side)) / 2;
    areas.bottom = QRectF(left, top, side, side);
    if (lid) areas.lid = QRectF(left + side + kGap, top, side, side);
    return areas;
}

double FluxViewPeak(const FluxView& view)
{
    return MapTop(view);
}

QRgb FluxColour(double share)
{
    if (!(share > 0)) return kRamp.front();
    // Returning here also keeps i + 1 inside the ramp below.
    if (share >= 1) return kRamp.back();
    const double at = share * (kRamp.size() - 1);
    const std::size_t i = static_cast<std::size_t>(at);
    const double t = at - i;
    const QRgb a = kRamp[i], b = kRamp[i + 1];
    const auto mix = [t](int u, int v) { return static_cast<int>(std::lround(u + (v - u) * t)); };
    return qRgb(mix(qRed(a), qRed(b)), mix(qGreen(a), qGreen(b)), mix(qBlue(a), qBlue(b)));
}

QImage FluxImage(const FluxView& view, double scale)
{
    // The canvas lives only within the callback, as it refers to the painter handed in. Compose
    // works in units of scale 1 and knows nothing of the image's scale.
    return PaintedPicture(kFluxPictureWidth, kFluxPictureHeight, scale, kFontPx, [&](QPainter& p) {
        PainterCanvas canvas(p, OutlineClipsOf(view));
        Compose(view, canvas);
    });
}

QByteArray FluxPng(const FluxView& view, double scale)
{
    return PngBytes(FluxImage(view, scale));
}

QByteArray FluxSvg(const FluxView& view)
{
    // The same Compose call as for the image, so a change to the layout reaches both outputs.
    return SvgPicture(kFluxPictureWidth, kFluxPictureHeight, kFontPx, kInk, [&](QXmlStreamWriter& xml) {
        SvgCanvas canvas(xml, OutlineClipsOf(view));
        Compose(view, canvas);
    });
}

}  // namespace orvanta::drawing
