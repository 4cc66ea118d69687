/*
 * Provides the number formatting, the two canvases and the picture frames for drawing one layout
 * as pixels or as SVG. PainterCanvas and SvgCanvas offer matching calls in the same coordinates,
 * so drawing code can be run against either. PaintedImage and SvgDocument prepare the paper and
 * hand a painter or a writer to a callback, which can wrap it in the matching canvas. PngBytes
 * then encodes a painted image.
 */
#include "drawing/PictureCanvas.h"

#include <QBuffer>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace orvanta::drawing::picture {

namespace {

// Decimals needed for a step's leading digit: 0.5 gives 1, 0.01 gives 2, and 20 gives 0. The small
// term keeps an exact power of ten from falling to the next lower whole number through rounding in
// log10. The step must be positive.
int DecimalsFor(double step)
{
    return std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9)));
}

}  // namespace

// Swaps a leading hyphen for the true minus sign, U+2212. The result is for display and no longer
// parses as a plain number.
QString Signed(QString text)
{
    if (text.startsWith(QLatin1Char('-'))) text.replace(0, 1, QString(QChar(0x2212)));
    return text;
}

QString Tick(double value, double step)
{
    // A tick that should be zero may arrive as something like -1e-17, which would otherwise be
    // printed with a minus sign.
    if (std::abs(value) < step * 1e-6) value = 0;
    return Signed(QString::number(value, 'f', DecimalsFor(step)));
}

// Shows about three significant figures: 12.34 gives 12.3 and 0.0456 stays 0.0456. Whole digits
// are never dropped, so 1234 stays 1234. Zero, infinities and NaN all give 0.
QString Figure(double value)
{
    if (value == 0 || !std::isfinite(value)) return QStringLiteral("0");
    const int magnitude = static_cast<int>(std::floor(std::log10(std::abs(value))));
    return Signed(QString::number(value, 'f', std::max(0, 2 - magnitude)));
}

// Returns the multiples of step within lo to hi, so -3 to 3 by 2 gives -2, 0, 2. Each is computed
// as k * step rather than by adding up, so errors do not build up, and the slack keeps an end that
// rounding has pushed just outside. The step must be positive.
std::vector<double> Ticks(double lo, double hi, double step)
{
    std::vector<double> ticks;
    const double slack = step * 1e-9;
    for (double k = std::ceil((lo - slack) / step); k * step <= hi + slack; ++k) ticks.push_back(k * step);
    return ticks;
}

// Shortest form of a coordinate with at most two decimals: 12.50 becomes 12.5 and 3.00 becomes 3.
// The fixed decimals guarantee a point, so chopping zeros stops there and 100 keeps its own. A
// value like -0.004 ends as -0 and is turned into 0.
QString N(double v)
{
    QString text = QString::number(v, 'f', 2);
    while (text.endsWith(QLatin1Char('0'))) text.chop(1);
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

QString Hex(QRgb c)
{
    return QStringLiteral("#%1").arg(c & 0xffffff, 6, 16, QLatin1Char('0'));
}

// --- QPainter ---

PainterCanvas::PainterCanvas(QPainter& p)
    : p_(p)
{
    // Set once here because Text both measures and draws with the painter's current font. The
    // change stays on the caller's painter.
    QFont font = p_.font();
    font.setPixelSize(static_cast<int>(kFontPx));
    p_.setFont(font);
}

void PainterCanvas::Line(QPointF a, QPointF b, QRgb colour, double width)
{
    p_.setPen(QPen(QColor::fromRgb(colour), width, Qt::SolidLine, Qt::FlatCap));
    p_.drawLine(a, b);
}

void PainterCanvas::Polyline(const std::vector<QPointF>& points, QRgb colour, double width, double dash)
{
    QPen pen(QColor::fromRgb(colour), width, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
    // QPen takes dashes in multiples of its width, so a dash of 6 at width 2 is given as 3 on and
    // 2.1 off.
    if (dash > 0) pen.setDashPattern({dash / width, 0.7 * dash / width});
    p_.setPen(pen);
    p_.setBrush(Qt::NoBrush);
    p_.drawPolyline(points.data(), static_cast<int>(points.size()));
}

void PainterCanvas::Frame(const QRectF& rect, QRgb colour)
{
    p_.setPen(QPen(QColor::fromRgb(colour), 1));
    p_.setBrush(Qt::NoBrush);
    // Just outside, on whole pixels, so the frame neither blurs nor covers the inside.
    p_.drawRect(rect.adjusted(-0.5, -0.5, 0.5, 0.5));
}

void PainterCanvas::Fill(const QRectF& rect, QRgb colour)
{
    p_.fillRect(rect, QColor::fromRgb(colour));
}

void PainterCanvas::Text(QPointF at, const QString& text, Anchor anchor, bool upright)
{
    // Text moves and may rotate the coordinate system; without the save and restore, later shapes
    // would be drawn in the turned one.
    p_.save();
    p_.setPen(QColor::fromRgb(kInk));
    p_.translate(at);
    if (!upright) p_.rotate(-90);
    const double w = p_.fontMetrics().horizontalAdvance(text);
    // Applied after the rotation, so the anchor works along the text's own direction, upwards when
    // it is turned.
    const double dx = anchor == Anchor::start ? 0 : anchor == Anchor::middle ? -w / 2 : -w;
    // Upright text has its baseline at the point. Turned text is shifted by about a third of the
    // font size so that its letters are centred on it.
    p_.drawText(QPointF(dx, upright ? 0 : kFontPx * 0.35), text);
    p_.restore();
}

// --- SVG ---

void SvgCanvas::Line(QPointF a, QPointF b, QRgb colour, double width)
{
    xml_.writeEmptyElement(QStringLiteral("line"));
    xml_.writeAttribute(QStringLiteral("x1"), N(a.x()));
    xml_.writeAttribute(QStringLiteral("y1"), N(a.y()));
    xml_.writeAttribute(QStringLiteral("x2"), N(b.x()));
    xml_.writeAttribute(QStringLiteral("y2"), N(b.y()));
    xml_.writeAttribute(QStringLiteral("stroke"), Hex(colour));
    xml_.writeAttribute(QStringLiteral("stroke-width"), N(width));
}

void SvgCanvas::Polyline(const std::vector<QPointF>& points, QRgb colour, double width, double dash)
{
    QString at;
    // Room for about 14 characters a point, as in "123.45,678.90" and a space; longer text still
    // fits by growing.
    at.reserve(static_cast<int>(points.size()) * 14);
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
    if (dash > 0)
        xml_.writeAttribute(QStringLiteral("stroke-dasharray"), N(dash) + QLatin1Char(' ') + N(0.7 * dash));
}

// Strokes the rectangle's own edge, whereas PainterCanvas::Frame draws half a unit outside it.
void SvgCanvas::Frame(const QRectF& rect, QRgb colour)
{
    xml_.writeEmptyElement(QStringLiteral("rect"));
    Box(rect);
    xml_.writeAttribute(QStringLiteral("fill"), QStringLiteral("none"));
    xml_.writeAttribute(QStringLiteral("stroke"), Hex(colour));
    xml_.writeAttribute(QStringLiteral("stroke-width"), QStringLiteral("1"));
}

void SvgCanvas::Fill(const QRectF& rect, QRgb colour)
{
    xml_.writeEmptyElement(QStringLiteral("rect"));
    Box(rect);
    xml_.writeAttribute(QStringLiteral("fill"), Hex(colour));
}

// Writes no colour, so the text takes the fill that SvgDocument sets on the root. The start anchor
// is left out because it is SVG's default.
void SvgCanvas::Text(QPointF at, const QString& text, Anchor anchor, bool upright)
{
    xml_.writeStartElement(QStringLiteral("text"));
    xml_.writeAttribute(QStringLiteral("x"), N(at.x()));
    xml_.writeAttribute(QStringLiteral("y"), N(at.y()));
    if (anchor != Anchor::start)
        xml_.writeAttribute(QStringLiteral("text-anchor"),
                            anchor == Anchor::middle ? QStringLiteral("middle") : QStringLiteral("end"));
    if (!upright) {
        // Turns about the text's own point, as the painter does after its translate; dy then
        // matches the painter's baseline shift.
        xml_.writeAttribute(QStringLiteral("transform"),
                            QStringLiteral("rotate(-90 %1 %2)").arg(N(at.x()), N(at.y())));
        xml_.writeAttribute(QStringLiteral("dy"), N(kFontPx * 0.35));
    }
    xml_.writeCharacters(text);
    xml_.writeEndElement();
}

// Adds attributes to the element just begun, so it must be called before anything else is written.
void SvgCanvas::Box(const QRectF& r)
{
    xml_.writeAttribute(QStringLiteral("x"), N(r.x()));
    xml_.writeAttribute(QStringLiteral("y"), N(r.y()));
    xml_.writeAttribute(QStringLiteral("width"), N(r.width()));
    xml_.writeAttribute(QStringLiteral("height"), N(r.height()));
}

QImage PaintedImage(int width, int height, double scale, const std::function<void(QPainter&)>& draw)
{
    // Rounded to the nearest pixel rather than cut off: 641 at scale 1.5 is 961.5 and gives 962.
    QImage image(static_cast<int>(std::lround(width * scale)), static_cast<int>(std::lround(height * scale)),
                 QImage::Format_RGB32);
    image.fill(kPaper);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(scale, scale);
    draw(p);
    // Painting is finished before the image is handed back.
    p.end();
    return image;
}

QByteArray PngBytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray SvgDocument(int width, int height, const std::function<void(QXmlStreamWriter&)>& body)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("svg"));
    xml.writeDefaultNamespace(QStringLiteral("http://www.w3.org/2000/svg"));
    xml.writeAttribute(QStringLiteral("width"), QString::number(width));
    xml.writeAttribute(QStringLiteral("height"), QString::number(height));
    xml.writeAttribute(QStringLiteral("viewBox"), QStringLiteral("0 0 %1 %2").arg(width).arg(height));
    xml.writeAttribute(QStringLiteral("font-family"), QStringLiteral("sans-serif"));
    xml.writeAttribute(QStringLiteral("font-size"), N(kFontPx));
    xml.writeAttribute(QStringLiteral("fill"), Hex(kInk));
    // The paper comes first so that everything the body writes lies on top of it.
    xml.writeEmptyElement(QStringLiteral("rect"));
    xml.writeAttribute(QStringLiteral("width"), QStringLiteral("100%"));
    xml.writeAttribute(QStringLiteral("height"), QStringLiteral("100%"));
    xml.writeAttribute(QStringLiteral("fill"), Hex(kPaper));
    body(xml);
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

}  // namespace orvanta::drawing::picture
