#include "drawing/CurvePicture.h"

#include <QPainter>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>

#include "drawing/FluxPicture.h"
#include "drawing/PictureParts.h"

namespace orvanta::drawing {

namespace {

constexpr QRgb kInk = 0xff202020;
constexpr QRgb kFrame = 0xff808080;
constexpr QRgb kGrid = 0xffe6e6e6;
constexpr QRgb kCurve = 0xffc0392b;
constexpr QRgb kMark = 0xff1f6fb2;
constexpr double kFontPx = 13;

constexpr QRectF kArea(70, 44, 540, 360);
constexpr double kTitleY = 26;
constexpr double kTickLength = 5;
constexpr double kTickLabelY = kArea.bottom() + 20;
constexpr double kAxisLabelY = kArea.bottom() + 44;
constexpr double kAxisLabelX = 24;

using picture::Anchor;

// The picture as lines and labels in its own units, drawn once by QPainter and once as SVG.
struct Stroke {
    std::vector<QPointF> points;
    QRgb colour;
    double width;
    bool dashed = false;
    QString id = {};  // empty: none
};

struct Label {
    QPointF at;  // on the baseline
    QString text;
    Anchor anchor = Anchor::start;
    bool upright = true;  // else turned a quarter anticlockwise
    QRgb colour = kInk;
};

struct Sketch {
    std::vector<Stroke> strokes;  // within the plot, which clips them
    std::vector<Label> labels;
};

// The span of an axis out to whole steps of about five ticks.
struct Span {
    double from, to, step;

    static Span Of(double lo, double hi)
    {
        if (!(hi > lo)) {
            lo -= 1;
            hi += 1;
        }
        const double step = NiceStep(hi - lo, 5);
        return {std::floor(lo / step + 1e-9) * step, std::ceil(hi / step - 1e-9) * step, step};
    }
    int count() const { return static_cast<int>(std::lround((to - from) / step)); }
    double tick(int k) const { return from + k * step; }
    double share(double v) const { return (v - from) / (to - from); }
};

Sketch Compose(const CurveView& view)
{
    double xHi = 0, yLo = INFINITY, yHi = -INFINITY;
    for (const QPointF& p : view.points) {
        xHi = std::max(xHi, p.x());
        yLo = std::min(yLo, p.y());
        yHi = std::max(yHi, p.y());
    }
    for (const CurveMark& m : view.marks) {
        if (m.vertical) {
            xHi = std::max(xHi, m.at);
        } else {
            yLo = std::min(yLo, m.at);
            yHi = std::max(yHi, m.at);
        }
    }
    if (!std::isfinite(yLo)) yLo = yHi = 0;
    if (std::isfinite(view.yFrom)) yLo = view.yFrom;
    if (std::isfinite(view.yTo)) yHi = view.yTo;
    const Span xs = Span::Of(0, xHi), ys = Span::Of(yLo, yHi);
    const auto at = [&](double x, double y) {
        return QPointF(kArea.left() + xs.share(x) * kArea.width(),
                       kArea.bottom() - ys.share(y) * kArea.height());
    };

    Sketch s;
    s.labels.push_back({{kArea.left(), kTitleY}, view.title});
    for (int k = 0; k <= xs.count(); ++k) {
        const double x = at(xs.tick(k), ys.from).x();
        s.strokes.push_back({{{x, kArea.top()}, {x, kArea.bottom()}}, kGrid, 1});
        s.strokes.push_back({{{x, kArea.bottom()}, {x, kArea.bottom() + kTickLength}}, kInk, 1});
        s.labels.push_back({{x, kTickLabelY}, picture::Tick(xs.tick(k), xs.step), Anchor::middle});
    }
    for (int k = 0; k <= ys.count(); ++k) {
        const double y = at(xs.from, ys.tick(k)).y();
        s.strokes.push_back({{{kArea.left(), y}, {kArea.right(), y}}, kGrid, 1});
        s.strokes.push_back({{{kArea.left() - kTickLength, y}, {kArea.left(), y}}, kInk, 1});
        s.labels.push_back({{kArea.left() - kTickLength - 3, y + kFontPx * 0.35},
                            picture::Tick(ys.tick(k), ys.step),
                            Anchor::end});
    }
    s.strokes.push_back(
        {{kArea.topLeft(), kArea.topRight(), kArea.bottomRight(), kArea.bottomLeft(), kArea.topLeft()},
         kFrame,
         1});
    s.labels.push_back({{kArea.center().x(), kAxisLabelY}, view.xLabel, Anchor::middle});
    s.labels.push_back({{kAxisLabelX, kArea.center().y()}, view.yLabel, Anchor::middle, false});

    for (const CurveMark& m : view.marks) {
        if (m.vertical) {
            const double x = at(m.at, ys.from).x();
            s.strokes.push_back(
                {{{x, kArea.top()}, {x, kArea.bottom()}}, kMark, 1.5, true, QStringLiteral("mark")});
            // Its label beside it, on the side with room.
            const bool left = x > kArea.center().x();
            s.labels.push_back({{left ? x - 4 : x + 4, kArea.top() + 16},
                                m.label,
                                left ? Anchor::end : Anchor::start,
                                true,
                                kMark});
        } else {
            const double y = at(xs.from, m.at).y();
            s.strokes.push_back(
                {{{kArea.left(), y}, {kArea.right(), y}}, kMark, 1.5, true, QStringLiteral("mark")});
            s.labels.push_back({{kArea.right() - 4, y - 5}, m.label, Anchor::end, true, kMark});
        }
    }
    Stroke curve {{}, kCurve, 2, false, QStringLiteral("curve")};
    for (const QPointF& p : view.points) curve.points.push_back(at(p.x(), p.y()));
    s.strokes.push_back(std::move(curve));
    return s;
}

// The plot's clip, with room for the ticks and a line on its edge.
constexpr QRectF kClip = kArea.adjusted(-kTickLength - 1, -2, 2, kTickLength + 1);

void Paint(QPainter& p, const Sketch& s)
{
    p.save();
    p.setClipRect(kClip);
    for (const Stroke& stroke : s.strokes) {
        QPen pen(QColor::fromRgb(stroke.colour), stroke.width, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
        if (stroke.dashed) pen.setDashPattern({4, 3});
        p.setPen(pen);
        p.drawPolyline(stroke.points.data(), static_cast<int>(stroke.points.size()));
    }
    p.restore();
    for (const Label& l : s.labels)
        picture::PaintText(p, l.at, l.text, l.anchor, l.upright, l.colour, kFontPx);
}

void Write(QXmlStreamWriter& xml, const Sketch& s)
{
    using picture::Hex;
    using picture::N;
    xml.writeStartElement(QStringLiteral("defs"));
    xml.writeStartElement(QStringLiteral("clipPath"));
    xml.writeAttribute(QStringLiteral("id"), QStringLiteral("plot"));
    xml.writeEmptyElement(QStringLiteral("rect"));
    picture::SvgBox(xml, kClip);
    xml.writeEndElement();
    xml.writeEndElement();

    xml.writeStartElement(QStringLiteral("g"));
    xml.writeAttribute(QStringLiteral("clip-path"), QStringLiteral("url(#plot)"));
    xml.writeAttribute(QStringLiteral("fill"), QStringLiteral("none"));
    for (const Stroke& stroke : s.strokes) {
        QString d;
        for (std::size_t i = 0; i < stroke.points.size(); ++i)
            d += (i == 0 ? QStringLiteral("M") : QStringLiteral(" L")) + N(stroke.points[i].x())
                 + QLatin1Char(' ') + N(stroke.points[i].y());
        xml.writeEmptyElement(QStringLiteral("path"));
        if (!stroke.id.isEmpty()) xml.writeAttribute(QStringLiteral("class"), stroke.id);
        xml.writeAttribute(QStringLiteral("d"), d);
        xml.writeAttribute(QStringLiteral("stroke"), Hex(stroke.colour));
        xml.writeAttribute(QStringLiteral("stroke-width"), N(stroke.width));
        xml.writeAttribute(QStringLiteral("stroke-linejoin"), QStringLiteral("round"));
        if (stroke.dashed) xml.writeAttribute(QStringLiteral("stroke-dasharray"), QStringLiteral("6 4.5"));
    }
    xml.writeEndElement();

    for (const Label& l : s.labels) {
        // A label in a colour of its own is wrapped in a group of that fill.
        if (l.colour != kInk) {
            xml.writeStartElement(QStringLiteral("g"));
            xml.writeAttribute(QStringLiteral("fill"), Hex(l.colour));
        }
        picture::SvgText(xml, l.at, l.text, l.anchor, l.upright, kFontPx);
        if (l.colour != kInk) xml.writeEndElement();
    }
}

}  // namespace

QRectF CurvePlotArea()
{
    return kArea;
}

QImage CurveImage(const CurveView& view, double scale)
{
    return picture::PaintedPicture(kCurvePictureWidth, kCurvePictureHeight, scale, kFontPx,
                                   [&](QPainter& p) { Paint(p, Compose(view)); });
}

QByteArray CurvePng(const CurveView& view, double scale)
{
    return picture::PngBytes(CurveImage(view, scale));
}

QByteArray CurveSvg(const CurveView& view)
{
    return picture::SvgPicture(kCurvePictureWidth, kCurvePictureHeight, kFontPx, kInk,
                               [&](QXmlStreamWriter& xml) { Write(xml, Compose(view)); });
}

}  // namespace orvanta::drawing
