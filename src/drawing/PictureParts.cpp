/*
 * Turns axis values into short text and draws the shared pieces of a picture twice over, once with
 * a QPainter into an image and once as SVG elements. Ticks picks the axis values and Tick labels
 * them, while N and Hex write the numbers and colours of the SVG side. PaintedPicture and
 * SvgPicture set up size, white ground and font, then call the caller's function, which draws in
 * unscaled picture units. The stroke and text helpers are meant to be called from inside that
 * function.
 */
#include "drawing/PictureParts.h"

#include <QBuffer>

#include <algorithm>
#include <cmath>

namespace orvanta::drawing::picture {

QString Signed(QString text)
{
    if (text.startsWith(QLatin1Char('-'))) text.replace(0, 1, QString(QChar(0x2212)));
    return text;
}

// The step must be above zero. 0.05 has a log10 of about -1.3, floored to -2, so 2 decimals; 20
// gives -1, raised to 0. The 1e-9 keeps a power of ten whose logarithm lands a hair low from
// gaining a decimal.
int DecimalsFor(double step)
{
    return std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9)));
}

QString Tick(double value, double step)
{
    // A rounding residue such as -3e-17 would otherwise be labelled as a negative zero.
    if (std::abs(value) < step * 1e-6) value = 0;
    return Signed(QString::number(value, 'f', DecimalsFor(step)));
}

QString Figure(double value)
{
    // Zero has no finite logarithm, so it leaves here, and so do NaN and the infinities.
    if (value == 0 || !std::isfinite(value)) return QStringLiteral("0");
    const int magnitude = static_cast<int>(std::floor(std::log10(std::abs(value))));
    // 0.01234 has magnitude -2, so 4 decimals and "0.0123"; 1234.6 has magnitude 3, so no decimals
    // and "1235", its whole digits kept.
    return Signed(QString::number(value, 'f', std::max(0, 2 - magnitude)));
}

std::vector<double> Ticks(double lo, double hi, double step)
{
    std::vector<double> ticks;
    const double slack = step * 1e-9;
    // Each tick is k * step, not a running sum, so errors do not pile up. The slack keeps a tick
    // that rounding puts just past lo or hi. From -0.25 to 0.5 by 0.2, k runs from -1 to 2. The
    // step must be positive, or hi would not stop the loop.
    for (double k = std::ceil((lo - slack) / step); k * step <= hi + slack; ++k) ticks.push_back(k * step);
    return ticks;
}

QString N(double v)
{
    // Two fixed decimals guarantee a point, where the trimming of zeros stops: 100 goes from
    // "100.00" to "100." to "100".
    QString text = QString::number(v, 'f', 2);
    while (text.endsWith(QLatin1Char('0'))) text.chop(1);
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

QString Hex(QRgb c)
{
    // The mask drops the alpha byte, which would make eight digits.
    return QStringLiteral("#%1").arg(c & 0xffffff, 6, 16, QLatin1Char('0'));
}

void PaintLine(QPainter& p, QPointF a, QPointF b, QRgb colour, double width)
{
    p.setPen(QPen(QColor::fromRgb(colour), width, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(a, b);
}

void PaintFrame(QPainter& p, const QRectF& rect, QRgb colour)
{
    p.setPen(QPen(QColor::fromRgb(colour), 1));
    p.setBrush(Qt::NoBrush);
    // The pen is centred on its path, so half a unit outward puts the stroke wholly outside: edges
    // at 10 and 20 are stroked over 9 to 10 and 20 to 21.
    p.drawRect(rect.adjusted(-0.5, -0.5, 0.5, 0.5));
}

void PaintText(QPainter& p, QPointF at, const QString& text, Anchor anchor, bool upright, QRgb ink,
               double fontPx)
{
    p.save();
    p.setPen(QColor::fromRgb(ink));
    // Moving the origin first makes the turn pivot on the text's own point.
    p.translate(at);
    if (!upright) p.rotate(-90);
    const double w = p.fontMetrics().horizontalAdvance(text);
    const double dx = anchor == Anchor::start ? 0 : anchor == Anchor::middle ? -w / 2 : -w;
    // Turned text has its baseline moved right by 0.35 of the font size, which roughly centres the
    // letters on the point; SvgText does the same with dy.
    p.drawText(QPointF(dx, upright ? 0 : fontPx * 0.35), text);
    p.restore();
}

QImage PaintedPicture(int width, int height, double scale, double fontPx,
                      const std::function<void(QPainter&)>& paint)
{
    QImage image(static_cast<int>(std::lround(width * scale)), static_cast<int>(std::lround(height * scale)),
                 QImage::Format_RGB32);
    image.fill(0xffffffff);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(scale, scale);
    QFont font = p.font();
    // A size in pixels does not depend on the screen's resolution; a fraction is dropped.
    font.setPixelSize(static_cast<int>(fontPx));
    p.setFont(font);
    paint(p);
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

void SvgBox(QXmlStreamWriter& xml, const QRectF& r)
{
    xml.writeAttribute(QStringLiteral("x"), N(r.x()));
    xml.writeAttribute(QStringLiteral("y"), N(r.y()));
    xml.writeAttribute(QStringLiteral("width"), N(r.width()));
    xml.writeAttribute(QStringLiteral("height"), N(r.height()));
}

void SvgLine(QXmlStreamWriter& xml, QPointF a, QPointF b, QRgb colour, double width)
{
    xml.writeEmptyElement(QStringLiteral("line"));
    xml.writeAttribute(QStringLiteral("x1"), N(a.x()));
    xml.writeAttribute(QStringLiteral("y1"), N(a.y()));
    xml.writeAttribute(QStringLiteral("x2"), N(b.x()));
    xml.writeAttribute(QStringLiteral("y2"), N(b.y()));
    xml.writeAttribute(QStringLiteral("stroke"), Hex(colour));
    xml.writeAttribute(QStringLiteral("stroke-width"), N(width));
}

void SvgFrame(QXmlStreamWriter& xml, const QRectF& rect, QRgb colour)
{
    xml.writeEmptyElement(QStringLiteral("rect"));
    SvgBox(xml, rect);
    // Without this the frame would inherit the ink fill of the svg element and hide what lies
    // under it.
    xml.writeAttribute(QStringLiteral("fill"), QStringLiteral("none"));
    xml.writeAttribute(QStringLiteral("stroke"), Hex(colour));
    xml.writeAttribute(QStringLiteral("stroke-width"), QStringLiteral("1"));
}

void SvgText(QXmlStreamWriter& xml, QPointF at, const QString& text, Anchor anchor, bool upright,
             double fontPx)
{
    xml.writeStartElement(QStringLiteral("text"));
    xml.writeAttribute(QStringLiteral("x"), N(at.x()));
    xml.writeAttribute(QStringLiteral("y"), N(at.y()));
    if (anchor != Anchor::start)
        xml.writeAttribute(QStringLiteral("text-anchor"),
                           anchor == Anchor::middle ? QStringLiteral("middle") : QStringLiteral("end"));
    if (!upright) {
        xml.writeAttribute(QStringLiteral("transform"),
                           QStringLiteral("rotate(-90 %1 %2)").arg(N(at.x()), N(at.y())));
        xml.writeAttribute(QStringLiteral("dy"), N(fontPx * 0.35));
    }
    xml.writeCharacters(text);
    xml.writeEndElement();
}

void SvgUpwardGradient(QXmlStreamWriter& xml, const QString& id, const QRgb* colours, std::size_t count)
{
    xml.writeStartElement(QStringLiteral("linearGradient"));
    xml.writeAttribute(QStringLiteral("id"), id);
    xml.writeAttribute(QStringLiteral("x1"), QStringLiteral("0"));
    xml.writeAttribute(QStringLiteral("y1"), QStringLiteral("1"));
    xml.writeAttribute(QStringLiteral("x2"), QStringLiteral("0"));
    xml.writeAttribute(QStringLiteral("y2"), QStringLiteral("0"));
    for (std::size_t i = 0; i < count; ++i) {
        xml.writeEmptyElement(QStringLiteral("stop"));
        // Needs at least two colours, as it divides by count - 1; three give 0, 0.5 and 1.
        xml.writeAttribute(QStringLiteral("offset"), N(i / double(count - 1)));
        xml.writeAttribute(QStringLiteral("stop-color"), Hex(colours[i]));
    }
    xml.writeEndElement();
}

QByteArray SvgPicture(int width, int height, double fontPx, QRgb ink,
                      const std::function<void(QXmlStreamWriter&)>& body)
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
    xml.writeAttribute(QStringLiteral("font-size"), N(fontPx));
    xml.writeAttribute(QStringLiteral("fill"), Hex(ink));
    // The paper comes before the body because SVG paints later elements over earlier ones.
    xml.writeEmptyElement(QStringLiteral("rect"));
    xml.writeAttribute(QStringLiteral("width"), QStringLiteral("100%"));
    xml.writeAttribute(QStringLiteral("height"), QStringLiteral("100%"));
    xml.writeAttribute(QStringLiteral("fill"), Hex(0xffffffff));
    // The body must close the elements it opens, since the next call closes the innermost one.
    body(xml);
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

}  // namespace orvanta::drawing::picture
