/*
 * Draws a fitted dish's measured points and their residuals, as a painted image, a PNG or SVG
 * text. The drawing is composed once against an abstract canvas with coordinates at scale 1, and
 * two canvases turn those calls into QPainter strokes or XML elements, so the outputs share one
 * layout. The points' layout picks the composition: a cloud seen from above with a colour bar, or
 * a profile with a strip of residuals below. Both fix their data ranges first, build axes from
 * them and then draw back to front, so the order of calls decides what covers what.
 */
#include "drawing/DeviationMap.h"

#include <QBuffer>
#include <QPainter>
#include <QPainterPath>
#include <QXmlStreamWriter>

#include <algorithm>
#include <array>
#include <cmath>

#include "drawing/FluxPicture.h"
#include "drawing/PictureParts.h"

namespace orvanta::drawing {

namespace {

using namespace picture;

// Blue through white to red, even in lightness each side so that the sign reads at once.
constexpr std::array<QRgb, 9> kDiverging = {
    0xff2166ac, 0xff4393c3, 0xff92c5de, 0xffd1e5f0, 0xfff7f7f7,
    0xfffddbc7, 0xfff4a582, 0xffd6604d, 0xffb2182b,
};

// Also handed to the SVG writer as the document's colour, since Canvas::Text takes no colour of
// its own.
constexpr QRgb kInk = 0xff202020;
constexpr QRgb kFrame = 0xff808080;
constexpr QRgb kDotEdge = 0xff909090;
constexpr QRgb kFit = 0xff1f5fbf;
constexpr QRgb kDesign = 0xffd07000;
constexpr QRgb kOutlier = 0xffc00000;
constexpr double kFontPx = 13;
constexpr double kTickLength = 5;
// Shared by both layouts because the cloud's plot and the residual strip both end at y = 480. Tick
// labels there have their baseline at 480 + 5 + 13 + 1 = 499, so moving either bottom edge means
// moving these rows too.
constexpr double kAxisLabelY = 520;
constexpr double kCaptionY = 548;
constexpr int kCurveSteps = 180;

// Square, so that equal data spans in x and y cover equal pixels and a round rim isn't stretched.
const QRectF kCloudPlot(70, 40, 440, 440);
const QRectF kBar(548, 40, 22, 440);
const QRectF kProfilePlot(70, 40, 540, 290);
// Same left edge and width as the profile's plot: the two share one horizontal axis, and a
// residual lies straight below its point.
const QRectF kStrip(70, 360, 540, 120);

// What the map is made of; painted once for QPainter and once for SVG.
class Canvas {
public:
    virtual ~Canvas() = default;
    // Groups must be closed in pairs: in SVG this opens an element that stays open until EndGroup.
    virtual void Group(const QString& id) = 0;
    virtual void EndGroup() = 0;
    virtual void Dot(QPointF centre, double radius, QRgb fill, QRgb edge, double edgeWidth) = 0;
    virtual void Path(const QString& id, const std::vector<QPointF>& points, QRgb colour, double width,
                      bool dashed) = 0;
    // Takes no arguments: the place is kBar and the colours are kDiverging, with the positive end
    // at the top to match the tick axis in composeCloud.
    virtual void Bar() = 0;
    virtual void Line(QPointF a, QPointF b, QRgb colour, double width) = 0;
    virtual void Frame(const QRectF& rect, QRgb colour) = 0;
    // The default for upright belongs to calls through Canvas; the overrides declare none, so
    // calling a concrete canvas directly needs all four arguments.
    virtual void Text(QPointF at, const QString& text, Anchor anchor, bool upright = true) = 0;
};

// A linear map of data [lo, hi] onto pixels [a, b].
struct Axis {
    double lo = 0;
    double hi = 1;
    double a = 0;
    double b = 1;

    // hi must differ from lo. The pixel ends may run backwards, which is how vertical axes point
    // up: with a = 480 and b = 40, lo lands at 480 and hi at 40.
    double operator()(double v) const { return a + (v - lo) / (hi - lo) * (b - a); }
};

// A span with a margin each side; never empty.
void widen(double& lo, double& hi, double margin)
{
    // A span of no width gets 5% of its size each side, or 0.05 when the value is below 1 in size:
    // 200 to 200 becomes 190 to 210, and 0 to 0 becomes -0.05 to 0.05. Without this Axis would
    // divide by zero.
    if (!(hi > lo)) {
        const double m = std::max(std::fabs(lo), 1.0) * 0.05;
        lo -= m;
        hi += m;
        return;
    }
    const double m = (hi - lo) * margin;
    lo -= m;
    hi += m;
}

QString withUnit(const QString& what, const QString& unit)
{
    return unit.isEmpty() ? what : what + QStringLiteral(", ") + unit;
}

// A length to three digits; one within rounding of the picture's extent is none.
QString lengthText(double v, const QString& unit, double extent = 0)
{
    // With an extent of 1, a residual of 3e-12 prints as 0 instead of rounding noise. The default
    // extent of 0 leaves the value as it is.
    if (std::fabs(v) < extent * 1e-9) v = 0;
    return Figure(v) + (unit.isEmpty() ? QString() : QStringLiteral(" ") + unit);
}

// Residuals are shown on a scale of at least this share of the points' extent: below it
// they are rounding, or finer than any builder measures.
constexpr double kLeastResidualScale = 1e-4;

void bottomTicks(Canvas& c, const Axis& x, double y)
{
    // The step comes from the axis's own range, and the same step goes to Tick so that labels
    // match the spacing.
    const double step = NiceStep(x.hi - x.lo, 6);
    for (double v : Ticks(x.lo, x.hi, step)) {
        c.Line({x(v), y}, {x(v), y + kTickLength}, kInk, 1);
        c.Text({x(v), y + kTickLength + kFontPx + 1}, Tick(v, step), Anchor::middle);
    }
}

void leftTicks(Canvas& c, const Axis& y, double x, int count)
{
    const double step = NiceStep(y.hi - y.lo, count);
    for (double v : Ticks(y.lo, y.hi, step)) {
        c.Line({x, y(v)}, {x - kTickLength, y(v)}, kInk, 1);
        // Right-aligned 3 pixels clear of the tick. The baseline is dropped by about a third of
        // the font size, 4.55 pixels, to centre the figures on the tick.
        c.Text({x - kTickLength - 3, y(v) + kFontPx * 0.35}, Tick(v, step), Anchor::end);
    }
}

// The largest residual of the points the fit kept (of all when it kept every one).
template <class Of>
double largest(const analysis::MeasuredCheck& m, Of residual)
{
    const fit::CheckResult& r = m.result;
    double top = 0;
    for (std::size_t i = 0; i < m.points.points.size(); ++i) {
        const bool out = !r.outlier.empty() && r.outlier[i];
        // Outliers are passed over so that one bad point doesn't wash out the colours of the rest.
        // If all points are flagged none is passed over, as the result would otherwise be 0.
        if (out && r.outliers < m.points.points.size()) continue;
        top = std::max(top, std::fabs(residual(m.points.points[i])));
    }
    return top;
}

// Works out the rim first, because the plot's range has to hold it, then the axes and the colour
// limit, and draws last.
void composeCloud(const analysis::MeasuredCheck& m, const QString& unit, Canvas& c)
{
    const fit::CheckResult& r = m.result;
    const fit::FittedParaboloid& s = r.surface;
    const std::vector<fit::MeasuredPoint>& pts = m.points.points;

    // The rim: the fitted surface as far from its axis as the furthest point.
    double reach = 0;
    for (const fit::MeasuredPoint& p : pts) {
        // The point in the paraboloid's own frame: the vertex is taken off, then toLocal turns the
        // third axis onto the dish's axis. The distance from that axis is then the hypotenuse of
        // the first two coordinates.
        double q[3];
        for (int i = 0; i < 3; ++i)
            q[i] = s.toLocal[i][0] * (p.x - s.vertex[0]) + s.toLocal[i][1] * (p.y - s.vertex[1])
                   + s.toLocal[i][2] * (p.z - s.vertex[2]);
        reach = std::max(reach, std::hypot(q[0], q[1]));
    }
    std::vector<std::array<double, 2>> rim;
    // The paraboloid's height at that radius, r² / 4f: a reach of 2 with a focal length of 1 gives
    // 1.
    const double height = reach * reach / (4 * s.focalLength);
    // The last step repeats the first angle, which closes the ring: the canvas draws open
    // polylines.
    for (int k = 0; k <= kCurveSteps; ++k) {
        const double t = 2 * M_PI * k / kCurveSteps;
        const double q[3] = {reach * std::cos(t), reach * std::sin(t), height};
        std::array<double, 2> w {};
        // Back to the points' frame with the matrix transposed, which undoes toLocal only while
        // that is a pure rotation. The z row is left out since the view is along z; a tilted
        // dish's rim thus shows as an ellipse.
        for (int i = 0; i < 2; ++i)
            w[i] = s.vertex[i] + s.toLocal[0][i] * q[0] + s.toLocal[1][i] * q[1] + s.toLocal[2][i] * q[2];
        rim.push_back(w);
    }

    // Starts from the vertex so that its cross is in the plot even when the points lie to one side
    // of it.
    double x0 = s.vertex[0], x1 = x0, y0 = s.vertex[1], y1 = y0;
    const auto include = [&](double x, double y) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
    };
    for (const fit::MeasuredPoint& p : pts) include(p.x, p.y);
    for (const auto& w : rim) include(w[0], w[1]);
    // One scale for x and y: the wider span fills the square plot.
    const double half = std::max({x1 - x0, y1 - y0, 1e-300}) / 2 * 1.06;
    const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    // Both axes cover 2 * half about the middle: spans of 10 and 6 give half = 5 * 1.06 = 5.3 for
    // x and y alike.
    const Axis ax {cx - half, cx + half, kCloudPlot.left(), kCloudPlot.right()};
    const Axis ay {cy - half, cy + half, kCloudPlot.bottom(), kCloudPlot.top()};

    const auto normal = [&](const fit::MeasuredPoint& p) { return fit::ResidualOf(s, p).normal; };
    // The floor keeps a near-perfect fit pale instead of stretching rounding noise over the full
    // colours: with half = 5.3 the bar never ends below 0.00053. Outliers can exceed the limit;
    // DeviationColour then gives them the end colour.
    const double limit = std::max(largest(m, normal), half * kLeastResidualScale);

    c.Text({kCloudPlot.left(), 26},
           QStringLiteral("Normal deviation from the fitted paraboloid, f = ")
               + lengthText(r.focalLength, unit),
           Anchor::start);
    c.Text({kBar.center().x(), 26}, unit, Anchor::middle);
    c.Frame(kCloudPlot, kFrame);

    c.Group(QStringLiteral("points"));
    // Dots shrink as points crowd: 100 points give 16, held to 5; 2500 give 3.2; 40000 give 0.8,
    // raised to 1.5.
    const double dot = std::clamp(160 / std::sqrt(double(pts.size())), 1.5, 5.0);
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const bool out = !r.outlier.empty() && r.outlier[i];
        // An outlier keeps the fill of its residual and stands out by size and ring alone, so its
        // sign can still be read.
        c.Dot({ax(pts[i].x), ay(pts[i].y)}, out ? dot + 1.5 : dot, DeviationColour(normal(pts[i]) / limit),
              out ? kInk : kDotEdge, out ? 1.5 : 0.5);
    }
    c.EndGroup();

    std::vector<QPointF> rimLine;
    for (const auto& w : rim) rimLine.push_back({ax(w[0]), ay(w[1])});
    // Drawn after the points so that a dense cloud doesn't hide it.
    c.Path(QStringLiteral("rim"), rimLine, kFit, 1.5, true);

    const QPointF v(ax(s.vertex[0]), ay(s.vertex[1]));
    c.Group(QStringLiteral("vertex"));
    c.Line(v - QPointF(7, 0), v + QPointF(7, 0), kInk, 2);
    c.Line(v - QPointF(0, 7), v + QPointF(0, 7), kInk, 2);
    c.EndGroup();

    c.Bar();
    // The bar's ends are the same limit the dots were divided by, so a dot's colour can be looked
    // up on these ticks.
    const Axis bar {-limit, limit, kBar.bottom(), kBar.top()};
    const double step = NiceStep(2 * limit, 4);
    for (double t : Ticks(-limit, limit, step)) {
        c.Line({kBar.right(), bar(t)}, {kBar.right() + kTickLength, bar(t)}, kInk, 1);
        c.Text({kBar.right() + kTickLength + 3, bar(t) + kFontPx * 0.35}, Tick(t, step), Anchor::start);
    }
    c.Frame(kBar, kFrame);

    bottomTicks(c, ax, kCloudPlot.bottom());
    leftTicks(c, ay, kCloudPlot.left(), 6);
    c.Text({kCloudPlot.center().x(), kAxisLabelY}, withUnit(QStringLiteral("x"), unit), Anchor::middle);
    c.Text({20, kCloudPlot.center().y()}, withUnit(QStringLiteral("y"), unit), Anchor::middle, false);

    // The half width serves as the extent, so figures under a billionth of it print as 0. The
    // first peak goes without its unit, which follows the second.
    QString caption = QStringLiteral("rms normal ") + lengthText(r.rmsNormal, unit, half)
                      + QStringLiteral(", peak +") + lengthText(r.peakHigh, QString(), half)
                      + QStringLiteral(" / ") + lengthText(r.peakLow, unit, half);
    if (r.outliers > 0)
        caption += QStringLiteral(", %1 outlier%2 ringed").arg(r.outliers).arg(r.outliers == 1 ? "" : "s");
    c.Text({kCloudPlot.left(), kCaptionY}, caption, Anchor::start);
}

// Uses x and z of the points and of the fitted vertex; y and the surface's rotation play no part
// here.
void composeProfile(const analysis::MeasuredCheck& m, const QString& unit, Canvas& c)
{
    const fit::CheckResult& r = m.result;
    const fit::FittedParaboloid& s = r.surface;
    const std::vector<fit::MeasuredPoint>& pts = m.points.points;
    const double vx = s.vertex[0], vz = s.vertex[2];

    // Includes the vertex, so the curves reach their lowest or highest point even when the points
    // cover one flank.
    double r0 = vx, r1 = vx;
    for (const fit::MeasuredPoint& p : pts) {
        r0 = std::min(r0, p.x);
        r1 = std::max(r1, p.x);
    }
    // Samples z = e + (x - vx)² / 4f over the range before its margin is added, so the curves stop
    // short of the frame.
    const auto parabola = [&](double f, double e) {
        std::vector<std::array<double, 2>> curve;
        for (int k = 0; k <= kCurveSteps; ++k) {
            const double x = r0 + (r1 - r0) * k / kCurveSteps;
            curve.push_back({x, e + (x - vx) * (x - vx) / (4 * f)});
        }
        return curve;
    };
    const auto fitted = parabola(s.focalLength, vz);
    // The design moved along the axis to sit on the points as well as it can.
    std::vector<std::array<double, 2>> design;
    if (r.designFocalLength) {
        const double fd = *r.designFocalLength;
        // The mean of what is left after taking the design's height off each z is the
        // least-squares shift along the axis: leftovers of 0.1 and 0.3 put its vertex at 0.2. It
        // keeps the fitted vx, and there must be at least one point.
        double sum = 0;
        for (const fit::MeasuredPoint& p : pts) sum += p.z - (p.x - vx) * (p.x - vx) / (4 * fd);
        design = parabola(fd, sum / double(pts.size()));
    }

    double z0 = vz, z1 = vz;
    for (const fit::MeasuredPoint& p : pts) {
        z0 = std::min(z0, p.z);
        z1 = std::max(z1, p.z);
    }
    using Curve = std::vector<std::array<double, 2>>;
    // An absent design is an empty curve and adds nothing to the range.
    for (const Curve* curve : {&fitted, static_cast<const Curve*>(&design)})
        for (const auto& w : *curve) {
            z0 = std::min(z0, w[1]);
            z1 = std::max(z1, w[1]);
        }
    double rl = r0, rh = r1;
    widen(rl, rh, 0.03);
    widen(z0, z1, 0.06);
    const Axis ax {rl, rh, kProfilePlot.left(), kProfilePlot.right()};
    const Axis az {z0, z1, kProfilePlot.bottom(), kProfilePlot.top()};

    const auto vertical = [&](const fit::MeasuredPoint& p) { return fit::ResidualOf(s, p).vertical; };
    double limit = 0;
    // Outliers count here, unlike in the cloud's colour limit, because a dot beyond the limit
    // would fall outside the strip.
    for (const fit::MeasuredPoint& p : pts) limit = std::max(limit, std::fabs(vertical(p)));
    // 15% of headroom keeps the largest dot off the frame. The floor is a thousandth of the plot's
    // height in z, which also holds the magnification to about 207.
    limit = std::max(1.15 * limit, (z1 - z0) * kLeastResidualScale * 10);
    const Axis ar {-limit, limit, kStrip.bottom(), kStrip.top()};
    // How much finer the strip's scale is than the plot's.
    const double magnified = ((z1 - z0) / kProfilePlot.height()) / (2 * limit / kStrip.height());

    c.Text({kProfilePlot.left(), 26},
           QStringLiteral("Profile against the fitted parabola, f = ") + lengthText(r.focalLength, unit),
           Anchor::start);
    c.Frame(kProfilePlot, kFrame);
    c.Frame(kStrip, kFrame);

    const auto line = [&](const std::vector<std::array<double, 2>>& curve) {
        std::vector<QPointF> out;
        for (const auto& w : curve) out.push_back({ax(w[0]), az(w[1])});
        return out;
    };
    // The design goes first so that the solid fitted curve stays on top where the two nearly meet.
    if (!design.empty()) c.Path(QStringLiteral("design"), line(design), kDesign, 1.5, true);
    c.Path(QStringLiteral("fit"), line(fitted), kFit, 1.5, false);

    const auto outlier = [&](std::size_t i) { return !r.outlier.empty() && r.outlier[i] != 0; };
    c.Group(QStringLiteral("points"));
    for (std::size_t i = 0; i < pts.size(); ++i)
        c.Dot({ax(pts[i].x), az(pts[i].z)}, 3, outlier(i) ? kOutlier : kInk, outlier(i) ? kOutlier : kInk,
              0.5);
    c.EndGroup();

    // The zero line has the fit's colour because it stands for the fitted parabola laid flat.
    c.Line({kStrip.left(), ar(0)}, {kStrip.right(), ar(0)}, kFit, 1);
    c.Group(QStringLiteral("residuals"));
    for (std::size_t i = 0; i < pts.size(); ++i)
        c.Dot({ax(pts[i].x), ar(vertical(pts[i]))}, 3, outlier(i) ? kOutlier : kInk,
              outlier(i) ? kOutlier : kInk, 0.5);
    c.EndGroup();

    leftTicks(c, az, kProfilePlot.left(), 5);
    leftTicks(c, ar, kStrip.left(), 3);
    // One set of ticks below the strip serves the plot above as well.
    bottomTicks(c, ax, kStrip.bottom());
    c.Text({kProfilePlot.center().x(), kAxisLabelY}, withUnit(QStringLiteral("r"), unit), Anchor::middle);
    c.Text({20, kProfilePlot.center().y()}, withUnit(QStringLiteral("z"), unit), Anchor::middle, false);
    c.Text({kStrip.right() - 4, kStrip.top() + kFontPx + 2},
           QStringLiteral("residual, magnified \u00d7") + Figure(magnified), Anchor::end);

    // The legend: a sample of each line, then the fit's figures.
    double x = kProfilePlot.left();
    // Each call moves x on, so the order of calls is the order in the legend. Dashes are two short
    // strokes, as Canvas::Line has no dashed form.
    const auto sample = [&](QRgb colour, bool dashed, const QString& label) {
        const double y = kCaptionY - 4;
        if (dashed) {
            c.Line({x, y}, {x + 10, y}, colour, 1.5);
            c.Line({x + 16, y}, {x + 26, y}, colour, 1.5);
        } else {
            c.Line({x, y}, {x + 26, y}, colour, 1.5);
        }
        c.Text({x + 32, kCaptionY}, label, Anchor::start);
        // The label's width is estimated at 0.58 of the font size per character, since a canvas
        // can't measure text: "fitted" takes 6 * 13 * 0.58 = 45.24, so x moves on by 95.24.
        x += 32 + label.size() * kFontPx * 0.58 + 18;
    };
    sample(kFit, false, QStringLiteral("fitted"));
    if (!design.empty())
        sample(kDesign, true, QStringLiteral("design, f = ") + lengthText(*r.designFocalLength, unit));
    c.Text({kProfilePlot.right(), kCaptionY},
           QStringLiteral("rms ") + lengthText(r.rmsVertical, unit, z1 - z0), Anchor::end);
}

void compose(const analysis::MeasuredCheck& m, const QString& unit, Canvas& c)
{
    // Any layout other than Cloud is drawn as a profile.
    if (m.result.layout == fit::PointsLayout::Cloud)
        composeCloud(m, unit, c);
    else
        composeProfile(m, unit, c);
}

// --- QPainter ---

class PainterCanvas : public Canvas {
public:
    explicit PainterCanvas(QPainter& p)
        : p_(p)
    {
    }

    // Ids and groups have meaning in SVG alone; painted pixels carry none.
    void Group(const QString&) override { }
    void EndGroup() override { }

    void Dot(QPointF centre, double radius, QRgb fill, QRgb edge, double edgeWidth) override
    {
        p_.setPen(QPen(QColor::fromRgb(edge), edgeWidth));
        p_.setBrush(QColor::fromRgb(fill));
        p_.drawEllipse(centre, radius, radius);
    }

    void Path(const QString&, const std::vector<QPointF>& points, QRgb colour, double width,
              bool dashed) override
    {
        QPen pen(QColor::fromRgb(colour), width);
        if (dashed) pen.setDashPattern({5, 3});
        p_.setPen(pen);
        p_.setBrush(Qt::NoBrush);
        p_.drawPolyline(points.data(), static_cast<int>(points.size()));
    }

    void Bar() override
    {
        const int rows = 256;
        QImage bar(1, rows, QImage::Format_RGB32);
        // Row 0 is the top and gets share 1, row 255 gets -1. Going through DeviationColour gives
        // the bar the very colours of the dots.
        for (int i = 0; i < rows; ++i) bar.setPixel(0, i, DeviationColour(1 - 2 * i / double(rows - 1)));
        p_.save();
        // The one-pixel column is stretched over kBar without blending; save and restore keep the
        // changed hint from the drawing that follows.
        p_.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p_.drawImage(kBar, bar);
        p_.restore();
    }

    void Line(QPointF a, QPointF b, QRgb colour, double width) override
    {
        PaintLine(p_, a, b, colour, width);
    }
    void Frame(const QRectF& rect, QRgb colour) override { PaintFrame(p_, rect, colour); }

    void Text(QPointF at, const QString& text, Anchor anchor, bool upright) override
    {
        PaintText(p_, at, text, anchor, upright, kInk, kFontPx);
    }

private:
    // Borrowed: the painter must outlive the canvas.
    QPainter& p_;
};

// --- SVG ---

class SvgCanvas : public Canvas {
public:
    explicit SvgCanvas(QXmlStreamWriter& xml)
        : xml_(xml)
    {
        // The gradient is written on construction, so the canvas must be made once per document,
        // at a point where the writer can take child elements. Bar later refers to it by the id
        // "diverging".
        xml_.writeStartElement(QStringLiteral("defs"));
        SvgUpwardGradient(xml_, QStringLiteral("diverging"), kDiverging.data(), kDiverging.size());
        xml_.writeEndElement();
    }

    void Group(const QString& id) override
    {
        xml_.writeStartElement(QStringLiteral("g"));
        xml_.writeAttribute(QStringLiteral("id"), id);
    }
    void EndGroup() override { xml_.writeEndElement(); }

    void Dot(QPointF centre, double radius, QRgb fill, QRgb edge, double edgeWidth) override
    {
        // Attributes must follow their element at once: the stream writer accepts them only until
        // the next content is written.
        xml_.writeEmptyElement(QStringLiteral("circle"));
        xml_.writeAttribute(QStringLiteral("cx"), N(centre.x()));
        xml_.writeAttribute(QStringLiteral("cy"), N(centre.y()));
        xml_.writeAttribute(QStringLiteral("r"), N(radius));
        xml_.writeAttribute(QStringLiteral("fill"), Hex(fill));
        xml_.writeAttribute(QStringLiteral("stroke"), Hex(edge));
        xml_.writeAttribute(QStringLiteral("stroke-width"), N(edgeWidth));
    }

    void Path(const QString& id, const std::vector<QPointF>& points, QRgb colour, double width,
              bool dashed) override
    {
        QString list;
        for (const QPointF& p : points) {
            // Separates points by blanks and coordinates by a comma, the form a polyline's points
            // attribute takes.
            if (!list.isEmpty()) list += QLatin1Char(' ');
            list += N(p.x()) + QLatin1Char(',') + N(p.y());
        }
        xml_.writeEmptyElement(QStringLiteral("polyline"));
        xml_.writeAttribute(QStringLiteral("id"), id);
        xml_.writeAttribute(QStringLiteral("points"), list);
        xml_.writeAttribute(QStringLiteral("fill"), QStringLiteral("none"));
        xml_.writeAttribute(QStringLiteral("stroke"), Hex(colour));
        xml_.writeAttribute(QStringLiteral("stroke-width"), N(width));
        if (dashed) xml_.writeAttribute(QStringLiteral("stroke-dasharray"), QStringLiteral("5 3"));
    }

    void Bar() override
    {
        xml_.writeEmptyElement(QStringLiteral("rect"));
        xml_.writeAttribute(QStringLiteral("id"), QStringLiteral("bar"));
        Box(kBar);
        xml_.writeAttribute(QStringLiteral("fill"), QStringLiteral("url(#diverging)"));
    }

    void Line(QPointF a, QPointF b, QRgb colour, double width) override
    {
        SvgLine(xml_, a, b, colour, width);
    }
    void Frame(const QRectF& rect, QRgb colour) override { SvgFrame(xml_, rect, colour); }

    void Text(QPointF at, const QString& text, Anchor anchor, bool upright) override
    {
        SvgText(xml_, at, text, anchor, upright, kFontPx);
    }

private:
    void Box(const QRectF& r) { SvgBox(xml_, r); }

    QXmlStreamWriter& xml_;
};

}  // namespace

QRgb DeviationColour(double share)
{
    // A share that isn't a number, or is infinite, gets the middle colour; casting it to an index
    // below would be undefined.
    if (!std::isfinite(share)) share = 0;
    // Maps -1 to 1 onto positions 0 to 8 in the table: a share of 0.3 lands at 5.2, a fifth of the
    // way from entry 5 to entry 6, where red goes from 253 towards 244 and comes out as 251.
    const double at = (std::clamp(share, -1.0, 1.0) + 1) / 2 * (kDiverging.size() - 1);
    // Stops at the last pair, so that a share of 1 (position 8) uses entries 7 and 8 with t = 1
    // rather than reading past the end.
    const std::size_t i = std::min(static_cast<std::size_t>(at), kDiverging.size() - 2);
    const double t = at - i;
    const QRgb a = kDiverging[i], b = kDiverging[i + 1];
    const auto mix = [t](int u, int v) { return static_cast<int>(std::lround(u + (v - u) * t)); };
    return qRgb(mix(qRed(a), qRed(b)), mix(qGreen(a), qGreen(b)), mix(qBlue(a), qBlue(b)));
}

QRectF DeviationPlotArea(fit::PointsLayout layout)
{
    return layout == fit::PointsLayout::Cloud ? kCloudPlot : kProfilePlot;
}

QRectF DeviationBarArea()
{
    return kBar;
}

QRectF DeviationResidualArea()
{
    return kStrip;
}

QImage DeviationImage(const analysis::MeasuredCheck& check, const QString& unit, double scale)
{
    // The composition works in scale 1 coordinates throughout; the scale is passed on here and
    // compose never sees it.
    return PaintedPicture(kDeviationMapWidth, kDeviationMapHeight, scale, kFontPx, [&](QPainter& p) {
        PainterCanvas canvas(p);
        compose(check, unit, canvas);
    });
}

QByteArray DeviationPng(const analysis::MeasuredCheck& check, const QString& unit, double scale)
{
    return PngBytes(DeviationImage(check, unit, scale));
}

QByteArray DeviationSvg(const analysis::MeasuredCheck& check, const QString& unit)
{
    // The canvas is made inside the callback because its constructor already writes to the XML
    // stream.
    return SvgPicture(kDeviationMapWidth, kDeviationMapHeight, kFontPx, kInk, [&](QXmlStreamWriter& xml) {
        SvgCanvas canvas(xml);
        compose(check, unit, canvas);
    });
}

}  // namespace orvanta::drawing
