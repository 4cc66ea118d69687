#include "drawing/CurvePicture.h"

#include <QPainter>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>

#include "drawing/FluxPicture.h"
#include "drawing/PictureBytes.h"

namespace orvanta::drawing {

namespace {

constexpr QRgb kPaper = 0xffffffff;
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

enum class Anchor { start, middle, end };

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

QString TickText(double v, double step)
{
    const int decimals = std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9)));
    QString text = QString::number(std::abs(v) < step * 1e-6 ? 0.0 : v, 'f', decimals);
    if (text.startsWith(QLatin1Char('-'))) text.replace(0, 1, QChar(0x2212));
    return text;
}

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
        s.labels.push_back({{x, kTickLabelY}, TickText(xs.tick(k), xs.step), Anchor::middle});
    }
    for (int k = 0; k <= ys.count(); ++k) {
        const double y = at(xs.from, ys.tick(k)).y();
        s.strokes.push_back({{{kArea.left(), y}, {kArea.right(), y}}, kGrid, 1});
        s.strokes.push_back({{{kArea.left() - kTickLength, y}, {kArea.left(), y}}, kInk, 1});
        s.labels.push_back({{kArea.left() - kTickLength - 3, y + kFontPx * 0.35},
                            TickText(ys.tick(k), ys.step),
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

void Paint(QPainter& p, const Sketch& s)
{
    QFont font = p.font();
    font.setPixelSize(static_cast<int>(kFontPx));
    p.setFont(font);
    p.save();
    p.setClipRect(kArea.adjusted(-kTickLength - 1, -2, 2, kTickLength + 1));
    for (const Stroke& stroke : s.strokes) {
        QPen pen(QColor::fromRgb(stroke.colour), stroke.width, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
        if (stroke.dashed) pen.setDashPattern({4, 3});
        p.setPen(pen);
        p.drawPolyline(stroke.points.data(), static_cast<int>(stroke.points.size()));
    }
    p.restore();
    for (const Label& l : s.labels) {
        p.save();
        p.setPen(QColor::fromRgb(l.colour));
        p.translate(l.at);
        if (!l.upright) p.rotate(-90);
        const double w = p.fontMetrics().horizontalAdvance(l.text);
        p.drawText(QPointF(l.anchor == Anchor::start    ? 0
                           : l.anchor == Anchor::middle ? -w / 2
                                                        : -w,
                           0),
                   l.text);
        p.restore();
    }
}

QString Unit(double v)
{
    const QString text = QString::number(std::round(v * 100) / 100, 'g', 10);
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

QString Colour(QRgb c)
{
    return QStringLiteral("#%1").arg(c & 0xffffff, 6, 16, QLatin1Char('0'));
}

void Write(QXmlStreamWriter& xml, const Sketch& s)
{
    xml.writeStartElement(QStringLiteral("defs"));
    xml.writeStartElement(QStringLiteral("clipPath"));
    xml.writeAttribute(QStringLiteral("id"), QStringLiteral("plot"));
    xml.writeEmptyElement(QStringLiteral("rect"));
    const QRectF clip = kArea.adjusted(-kTickLength - 1, -2, 2, kTickLength + 1);
    xml.writeAttribute(QStringLiteral("x"), Unit(clip.x()));
    xml.writeAttribute(QStringLiteral("y"), Unit(clip.y()));
    xml.writeAttribute(QStringLiteral("width"), Unit(clip.width()));
    xml.writeAttribute(QStringLiteral("height"), Unit(clip.height()));
    xml.writeEndElement();
    xml.writeEndElement();

    xml.writeStartElement(QStringLiteral("g"));
    xml.writeAttribute(QStringLiteral("clip-path"), QStringLiteral("url(#plot)"));
    xml.writeAttribute(QStringLiteral("fill"), QStringLiteral("none"));
    for (const Stroke& stroke : s.strokes) {
        QString d;
        for (std::size_t i = 0; i < stroke.points.size(); ++i)
            d += (i == 0 ? QStringLiteral("M") : QStringLiteral(" L")) + Unit(stroke.points[i].x())
                 + QLatin1Char(' ') + Unit(stroke.points[i].y());
        xml.writeEmptyElement(QStringLiteral("path"));
        if (!stroke.id.isEmpty()) xml.writeAttribute(QStringLiteral("class"), stroke.id);
        xml.writeAttribute(QStringLiteral("d"), d);
        xml.writeAttribute(QStringLiteral("stroke"), Colour(stroke.colour));
        xml.writeAttribute(QStringLiteral("stroke-width"), Unit(stroke.width));
        xml.writeAttribute(QStringLiteral("stroke-linejoin"), QStringLiteral("round"));
        if (stroke.dashed) xml.writeAttribute(QStringLiteral("stroke-dasharray"), QStringLiteral("6 4.5"));
    }
    xml.writeEndElement();

    for (const Label& l : s.labels) {
        xml.writeStartElement(QStringLiteral("text"));
        xml.writeAttribute(QStringLiteral("x"), Unit(l.at.x()));
        xml.writeAttribute(QStringLiteral("y"), Unit(l.at.y()));
        if (l.anchor != Anchor::start)
            xml.writeAttribute(QStringLiteral("text-anchor"),
                               l.anchor == Anchor::middle ? QStringLiteral("middle") : QStringLiteral("end"));
        if (!l.upright)
            xml.writeAttribute(QStringLiteral("transform"),
                               QStringLiteral("rotate(-90 %1 %2)").arg(Unit(l.at.x()), Unit(l.at.y())));
        if (l.colour != kInk) xml.writeAttribute(QStringLiteral("fill"), Colour(l.colour));
        xml.writeCharacters(l.text);
        xml.writeEndElement();
    }
}

}  // namespace

QRectF CurvePlotArea()
{
    return kArea;
}

QImage CurveImage(const CurveView& view, double scale)
{
    return PaintedPicture(kCurvePictureWidth, kCurvePictureHeight, scale, kPaper,
                          [&](QPainter& p) { Paint(p, Compose(view)); });
}

QByteArray CurvePng(const CurveView& view, double scale)
{
    return PngOf(CurveImage(view, scale));
}

QByteArray CurveSvg(const CurveView& view)
{
    return SvgPicture(kCurvePictureWidth, kCurvePictureHeight, static_cast<int>(kFontPx), kInk, kPaper,
                      [&](QXmlStreamWriter& xml) { Write(xml, Compose(view)); });
}

}  // namespace orvanta::drawing
