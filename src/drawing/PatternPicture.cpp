/*
 * Draws an antenna's gain curves with axes, marks and a legend, once as pixels and once as SVG.
 * Compose holds the whole layout and talks only to the abstract Canvas, so the two outputs cannot
 * drift apart in position or wording. PatternImage and PatternSvg each wrap their target in a
 * canvas and run Compose inside the frame that PaintedPicture or SvgPicture sets up. A PatternView
 * carries the data in, and PatternGainRange fixes the gain axis before a curve is placed. All
 * coordinates are picture units at scale 1.
 */
#include "drawing/PatternPicture.h"

#include <algorithm>
#include <cmath>

#include "drawing/FluxPicture.h"
#include "drawing/PictureParts.h"

namespace orvanta::drawing {

using namespace picture;

namespace {

constexpr QRgb kInk = 0xff202020;
constexpr QRgb kFrame = 0xff808080;
constexpr double kFontPx = 13;
constexpr QRgb kBuilt = 0xff1f5fbf;
constexpr QRgb kSeam = 0xffd9661c;
constexpr QRgb kSmooth = 0xff707070;
constexpr QRgb kMark = 0xffb01030;
constexpr QRgb kGrid = 0xffe4e4e4;
constexpr double kPen = 1.6;
constexpr double kDash = 6;
constexpr double kTickLength = 5;

// Spans x 70 to 610 and y 40 to 340 of the 640 by 420 picture, which leaves room for the gain
// labels on the left and for tick labels, axis label and legend below. The three heights that
// follow are baselines under its bottom edge and must move with it.
const QRectF kPlot(70, 40, 540, 300);
constexpr double kTickLabelY = 358;
constexpr double kAxisLabelY = 378;
constexpr double kCaptionY = 404;

// Maps angle and gain to picture units inside kPlot. Both ranges must be non-empty, since at()
// divides by their lengths.
struct Axes {
    double a0, a1, g0, g1;
    QPointF at(double angle, double gain) const
    {
        // Gains beyond the axis are held at its edge, so deep nulls run along the bottom instead
        // of leaving the plot; angles are not limited. With g0 = -10 and g1 = 50, a gain of 20
        // gives y = 340 - 30 / 60 * 300 = 190.
        const double g = std::clamp(gain, g0, g1);
        return {kPlot.left() + (angle - a0) / (a1 - a0) * kPlot.width(),
                kPlot.bottom() - (g - g0) / (g1 - g0) * kPlot.height()};
    }
};

// Pairs angles with gains up to the shorter list, so an empty gain list gives an empty curve.
std::vector<QPointF> curve(const Axes& axes, const std::vector<double>& angles,
                           const std::vector<double>& gains)
{
    std::vector<QPointF> points;
    points.reserve(angles.size());
    // A gain that is not finite, such as the logarithm of zero power, is put on the bottom edge;
    // std::clamp would let a NaN through into the coordinates.
    for (std::size_t i = 0; i < angles.size() && i < gains.size(); ++i)
        points.push_back(axes.at(angles[i], std::isfinite(gains[i]) ? gains[i] : axes.g0));
    return points;
}

// What the picture is made of; painted once for QPainter and once for SVG, where the next
// element after Name carries that id.
class Canvas {
public:
    virtual ~Canvas() = default;
    virtual void Name(const QString& id) = 0;
    virtual void Line(QPointF a, QPointF b, QRgb colour, double width) = 0;
    // Through the points in turn; dashed in steps of about `dash` picture units, 0 solid.
    virtual void Polyline(const std::vector<QPointF>& points, QRgb colour, double width, double dash) = 0;
    virtual void Frame(const QRectF& rect, QRgb colour) = 0;
    // The default for upright belongs to this declaration alone. The overrides repeat none, so a
    // call on a derived canvas must pass it.
    virtual void Text(QPointF at, const QString& text, Anchor anchor, bool upright = true) = 0;
};

// Later calls paint over earlier ones, so the order here is also the stacking: grid, frame,
// curves, marks, legend.
void Compose(const PatternView& view, Canvas& canvas)
{
    // Two angles are the least that give the axis a length to divide by. The seam and smooth lists
    // are not checked here because curve() stops at the shorter list.
    const bool have = view.angleDeg.size() >= 2 && view.gainDbi.size() == view.angleDeg.size();
    canvas.Text({kPlot.left(), 26}, view.title.isEmpty() ? QStringLiteral("Far-field pattern") : view.title,
                Anchor::start);
    // Drawn before the early return so that a view without data still shows an empty plot.
    canvas.Frame(kPlot, kFrame);
    if (!have) {
        canvas.Text(kPlot.center(), QStringLiteral("no pattern"), Anchor::middle);
        return;
    }
    const auto [g0, g1] = PatternGainRange(view);
    const Axes axes {view.angleDeg.front(), view.angleDeg.back(), g0, g1};

    const double aStep = NiceStep(axes.a1 - axes.a0, 8);
    for (double v : Ticks(axes.a0, axes.a1, aStep)) {
        const QPointF bottom = axes.at(v, g0), top = axes.at(v, g1);
        canvas.Line(top, bottom, kGrid, 1);
        canvas.Line(bottom, bottom + QPointF(0, kTickLength), kInk, 1);
        canvas.Text({bottom.x(), kTickLabelY}, Tick(v, aStep), Anchor::middle);
    }
    // PatternGainRange returns ends 60 dB apart, so this makes seven lines, for example -10, 0, 10
    // and on to 50.
    for (double v = g0; v <= g1 + 1e-9; v += 10) {
        const QPointF left = axes.at(axes.a0, v), right = axes.at(axes.a1, v);
        canvas.Line(left, right, kGrid, 1);
        canvas.Line(left, left - QPointF(kTickLength, 0), kInk, 1);
        canvas.Text({left.x() - kTickLength - 3, left.y() + kFontPx * 0.35}, Tick(v, 10), Anchor::end);
    }
    // Drawn a second time because the grid lines at the ends of the range have just covered parts
    // of the first frame.
    canvas.Frame(kPlot, kFrame);
    canvas.Text({kPlot.center().x(), kAxisLabelY}, QStringLiteral("angle off the axis, °"), Anchor::middle);
    canvas.Text({22, kPlot.center().y()}, QStringLiteral("gain, dBi"), Anchor::middle, false);

    // The smooth dish goes down first and the built curve last, so the built one stays visible
    // where they coincide. Each Name must stand directly before the curve it labels.
    canvas.Name(QStringLiteral("smooth"));
    canvas.Polyline(curve(axes, view.angleDeg, view.smoothDbi), kSmooth, kPen, kDash);
    if (view.twoPlanes) {
        canvas.Name(QStringLiteral("seam"));
        canvas.Polyline(curve(axes, view.angleDeg, view.gainDbiSeam), kSeam, kPen, 0);
    }
    canvas.Name(QStringLiteral("built"));
    canvas.Polyline(curve(axes, view.angleDeg, view.gainDbi), kBuilt, kPen, 0);

    // The half-power width across the beam, the sidelobe's level across the plot.
    QString marks = QStringLiteral("peak ") + QString::number(view.gainDbi0, 'f', 2) + QStringLiteral(" dBi");
    if (view.hpbwDeg) {
        // The width is centred on angle 0. With 43.2 dBi on the axis and a width of 2°, the bar
        // runs from -1° to 1° at 40.2 dBi.
        const double half = *view.hpbwDeg / 2, level = view.gainDbi0 - 3;
        canvas.Name(QStringLiteral("hpbw"));
        canvas.Line(axes.at(-half, level), axes.at(half, level), kMark, 2);
        marks += QStringLiteral(", −3 dB width ") + Figure(*view.hpbwDeg) + QStringLiteral("°");
    }
    if (view.firstSidelobeDb) {
        // The sidelobe is given relative to the on-axis gain, so -17.5 dB under 43.2 dBi lies at
        // 25.7 dBi.
        const double level = view.gainDbi0 + *view.firstSidelobeDb;
        canvas.Name(QStringLiteral("sidelobe"));
        // A polyline of two points, because Line has no dash argument.
        canvas.Polyline({axes.at(axes.a0, level), axes.at(axes.a1, level)}, kMark, 1, 3);
        marks += QStringLiteral(", first sidelobe ") + Signed(QString::number(*view.firstSidelobeDb, 'f', 1))
                 + QStringLiteral(" dB");
    }
    canvas.Text({kPlot.right() - 6, kPlot.top() + 18}, marks, Anchor::end);

    // The legend.
    double x = kPlot.left();
    const auto sample = [&](QRgb colour, double dash, const QString& label) {
        canvas.Polyline({{x, kCaptionY - 4}, {x + 28, kCaptionY - 4}}, colour, kPen, dash);
        canvas.Text({x + 34, kCaptionY}, label, Anchor::start);
        // Label width is estimated at 0.55 of the font size per character, since a Canvas cannot
        // measure text; this also keeps both outputs aligned. "as built" has 8 characters, so x
        // advances by 34 + 57.2 + 18 = 109.2.
        x += 34 + label.size() * kFontPx * 0.55 + 18;
    };
    const QString as = view.measured ? QStringLiteral("as measured") : QStringLiteral("as built");
    sample(kBuilt, 0,
           view.twoPlanes
               ? as + (view.measured ? QStringLiteral(", x-z plane") : QStringLiteral(", through a panel"))
               : as);
    if (view.twoPlanes)
        sample(kSeam, 0, view.measured ? QStringLiteral("y-z plane") : QStringLiteral("through a seam"));
    sample(kSmooth, kDash, QStringLiteral("smooth dish"));
}

// Paints Compose's calls straight onto a QPainter that the caller owns and must keep alive. Ids
// mean nothing in pixels, so Name does nothing.
class PainterCanvas : public Canvas {
public:
    explicit PainterCanvas(QPainter& p)
        : p_(p)
    {
    }
    void Name(const QString&) override { }
    void Line(QPointF a, QPointF b, QRgb colour, double width) override
    {
        PaintLine(p_, a, b, colour, width);
    }
    void Polyline(const std::vector<QPointF>& points, QRgb colour, double width, double dash) override
    {
        QPen pen(QColor::fromRgb(colour), width, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
        // Qt counts dash lengths in pen widths, hence the division. A dash of 6 at width 1.6
        // becomes 3.75 on and 2.625 off, which is 6 and 4.2 picture units, the same as in the SVG.
        if (dash > 0) pen.setDashPattern({dash / width, 0.7 * dash / width});
        p_.setPen(pen);
        p_.setBrush(Qt::NoBrush);
        p_.drawPolyline(points.data(), static_cast<int>(points.size()));
    }
    void Frame(const QRectF& rect, QRgb colour) override { PaintFrame(p_, rect, colour); }
    void Text(QPointF at, const QString& text, Anchor anchor, bool upright) override
    {
        PaintText(p_, at, text, anchor, upright, kInk, kFontPx);
    }

private:
    QPainter& p_;
};

// Writes Compose's calls as SVG elements to a writer that the caller owns. An id given to Name
// waits in id_ until the next Line or Polyline takes it; Frame and Text leave it waiting.
class SvgCanvas : public Canvas {
public:
    explicit SvgCanvas(QXmlStreamWriter& xml)
        : xml_(xml)
    {
    }
    void Name(const QString& id) override { id_ = id; }
    void Line(QPointF a, QPointF b, QRgb colour, double width) override
    {
        SvgLine(xml_, a, b, colour, width);
        // The id is an attribute, so it has to be written before anything else goes to the writer
        // and closes the element's tag.
        writeId();
    }
    void Polyline(const std::vector<QPointF>& points, QRgb colour, double width, double dash) override
    {
        QString at;
        for (const QPointF& p : points) {
            if (!at.isEmpty()) at += QLatin1Char(' ');
            at += N(p.x()) + QLatin1Char(',') + N(p.y());
        }
        xml_.writeEmptyElement(QStringLiteral("polyline"));
        xml_.writeAttribute(QStringLiteral("points"), at);
        xml_.writeAttribute(QStringLiteral("fill"), QStringLiteral("none"));
        xml_.writeAttribute(QStringLiteral("stroke"), Hex(colour));
        xml_.writeAttribute(QStringLiteral("stroke-width"), N(width));
        xml_.writeAttribute(QStringLiteral("stroke-linejoin"), QStringLiteral("round"));
        // SVG dash lengths are in user units, so they are not divided by the width as they are for
        // QPainter.
        if (dash > 0)
            xml_.writeAttribute(QStringLiteral("stroke-dasharray"),
                                N(dash) + QLatin1Char(' ') + N(0.7 * dash));
        writeId();
    }
    void Frame(const QRectF& rect, QRgb colour) override { SvgFrame(xml_, rect, colour); }
    void Text(QPointF at, const QString& text, Anchor anchor, bool upright) override
    {
        SvgText(xml_, at, text, anchor, upright, kFontPx);
    }

private:
    // Clears the id once written, so that it labels one element and is not repeated on the next.
    void writeId()
    {
        if (id_.isEmpty()) return;
        xml_.writeAttribute(QStringLiteral("id"), id_);
        id_.clear();
    }
    QXmlStreamWriter& xml_;
    QString id_;
};

}  // namespace

// Joins the sampled curves with the figures derived from them. The seam gains are copied even when
// twoPlanes is false, and measured keeps its default of false, so a view of a measured dish needs
// it set afterwards.
PatternView PatternViewOf(const optics::RadioPattern& pattern, const optics::RadioResult& result,
                          bool twoPlanes, const QString& title)
{
    PatternView view;
    view.angleDeg = pattern.angleDeg;
    view.gainDbi = pattern.gainDbi;
    view.gainDbiSeam = pattern.gainDbiSeam;
    view.smoothDbi = pattern.smoothDbi;
    view.twoPlanes = twoPlanes;
    view.gainDbi0 = result.gainDbi;
    view.hpbwDeg = result.hpbwDeg;
    view.firstSidelobeDb = result.firstSidelobeDb;
    view.title = title;
    return view;
}

QRectF PatternPlotArea()
{
    return kPlot;
}

// Takes the highest finite value among the on-axis gain, the built curve and the smooth curve, and
// rounds up to a ten with at least 1 dB to spare. A peak of 43.2 gives 10 * ceil(4.42) = 50 and so
// -10 to 50, while 49.5 gives 60 and so 0 to 60.
std::pair<double, double> PatternGainRange(const PatternView& view)
{
    double peak = view.gainDbi0;
    for (const auto* g : {&view.gainDbi, &view.smoothDbi})
        for (double v : *g)
            if (std::isfinite(v)) peak = std::max(peak, v);
    const double top = 10 * std::ceil((peak + 1) / 10);
    return {top - 60, top};
}

// Compose keeps working in unscaled units; the scale is passed to PaintedPicture alone.
QImage PatternImage(const PatternView& view, double scale)
{
    return PaintedPicture(kPatternPictureWidth, kPatternPictureHeight, scale, kFontPx, [&](QPainter& p) {
        PainterCanvas canvas(p);
        Compose(view, canvas);
    });
}

QByteArray PatternPng(const PatternView& view, double scale)
{
    return PngBytes(PatternImage(view, scale));
}

QByteArray PatternSvg(const PatternView& view)
{
    return SvgPicture(kPatternPictureWidth, kPatternPictureHeight, kFontPx, kInk, [&](QXmlStreamWriter& xml) {
        SvgCanvas canvas(xml);
        Compose(view, canvas);
    });
}

}  // namespace orvanta::drawing
