#include "BuildCrossSection.h"

#include "tables/TableFormat.h"
#include "tables/Units.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace orvanta {

namespace {

// A focus more than this many diameters above the vertex is drawn as an arrow.
constexpr double kFarFocusDiameters = 2;
constexpr double kLabelPx = 12;

}  // namespace

BuildCrossSection::BuildCrossSection(QWidget* parent)
    : BuildPicture(parent)
{
}

void BuildCrossSection::setSettings(const tables::BuildSettings& settings, const std::string& sep)
{
    m_radius = settings.radius();
    m_depth = settings.depth;
    // The parabola through the rim (R, d) and the vertex: y = x^2 / 4f.
    m_focal = m_depth > 0 ? tables::FocalLength(settings) : 0;
    m_focusAsArrow = m_focal > kFarFocusDiameters * 2 * m_radius;
    m_sep = sep;
    m_unit = std::string(tables::UnitKey(settings.unit));
    const auto length = [&](double v) {
        return QString::fromStdString(tables::ThreeDecimals(v, sep) + " " + m_unit);
    };
    // The rim angle: between the axis and the ray from the focus to the rim.
    const double rimAngle = Degrees(std::atan2(m_radius, m_focal - m_depth));
    const double above = m_focal - m_depth;
    m_labels = {
        QStringLiteral("focus, f = %1").arg(length(m_focal)),
        QStringLiteral("rim angle %1°").arg(QString::fromStdString(tables::ThreeDecimals(rimAngle, sep))),
        above >= 0 ? QStringLiteral("focus %1 above the rim").arg(length(above))
                   : QStringLiteral("focus %1 below the rim").arg(length(-above))};
    setReceiver(m_receiver);
}

void BuildCrossSection::setReceiver(std::optional<SectionReceiver> receiver)
{
    m_receiver = std::move(receiver);
    m_receiverLabel.clear();
    if (m_receiver) {
        const auto length = [&](double v) { return QString::fromStdString(tables::ThreeDecimals(v, m_sep)); };
        const QString unit = QString::fromStdString(m_unit);
        m_receiverLabel =
            m_receiver->shape == SectionReceiver::Shape::Pot
                ? QStringLiteral("%1 %2 × %3 %4")
                      .arg(m_receiver->name, length(m_receiver->size), length(m_receiver->potHeight), unit)
                : QStringLiteral("%1 %2 %3").arg(m_receiver->name, length(m_receiver->size), unit);
    }
    invalidate();
}

void BuildCrossSection::paintContent(QPainter& painter, const QRectF& target, double)
{
    if (m_radius <= 0 || m_depth <= 0) return;
    // The view holds the dish and, unless it is far off, the focus; room for the labels.
    // A receiver far above the dish, like a far focus, is left out rather than shrinking it.
    const bool receiverShown = m_receiver && !m_focusAsArrow && m_receiver->size > 0;
    double receiverTop = 0;
    if (receiverShown)
        receiverTop = m_receiver->height
                      + (m_receiver->shape == SectionReceiver::Shape::Pot ? m_receiver->potHeight / 2
                                                                          : m_receiver->size / 2);
    const double top = m_focusAsArrow ? m_depth + 0.6 * std::max(m_radius, m_depth)
                                      : std::max({m_depth, m_focal, receiverTop});
    const double width = 2 * m_radius;
    const double height = top;
    const QRectF area = target.adjusted(4, 3 * kLabelPx + 8, -4, -2 * kLabelPx);
    const double scale = std::min(area.width() / width, area.height() / std::max(height, 1e-12));
    const QPointF vertex(area.center().x(), area.center().y() + height * scale / 2);
    const auto at = [&](double x, double y) {
        return QPointF(vertex.x() + x * scale, vertex.y() - y * scale);
    };

    painter.save();
    QFont font = painter.font();
    font.setPixelSize(static_cast<int>(kLabelPx));
    painter.setFont(font);

    // The dish.
    QPainterPath dish;
    constexpr int kSteps = 96;
    for (int i = 0; i <= kSteps; ++i) {
        const double x = -m_radius + width * i / kSteps;
        const QPointF p = at(x, x * x / (4 * m_focal));
        i == 0 ? dish.moveTo(p) : dish.lineTo(p);
    }
    painter.setPen(QPen(QColor(0x1f, 0x3a, 0x93), 2));
    painter.drawPath(dish);
    // The rim line and the axis.
    painter.setPen(QPen(Qt::gray, 1, Qt::DashLine));
    painter.drawLine(at(-m_radius, m_depth), at(m_radius, m_depth));
    painter.drawLine(at(0, 0), at(0, m_focusAsArrow ? top : std::max(m_focal, m_depth)));

    const QColor red(0xc0, 0x20, 0x20);
    if (m_focusAsArrow) {
        // The focus off the view: an arrow up the axis with its distance.
        const QPointF tip = at(0, top);
        painter.setPen(QPen(red, 1.5));
        painter.drawLine(at(0, m_depth), tip);
        painter.drawLine(tip, tip + QPointF(-5, 8));
        painter.drawLine(tip, tip + QPointF(5, 8));
        painter.drawText(QRectF(tip.x() + 8, tip.y() - 2, area.width() / 2, kLabelPx + 4), Qt::AlignLeft,
                         m_labels[0] + QStringLiteral(", above"));
    } else {
        const QPointF focus = at(0, m_focal);
        // The rays from the rims to the focus, and the rim angle between them and the axis.
        painter.setPen(QPen(red, 1));
        painter.drawLine(at(-m_radius, m_depth), focus);
        painter.drawLine(at(m_radius, m_depth), focus);
        painter.setBrush(red);
        painter.drawEllipse(focus, 3.5, 3.5);
        painter.setBrush(Qt::NoBrush);
        const double r = std::min(28.0, 0.3 * std::hypot(m_radius, m_focal - m_depth) * scale);
        const double rimAngle = Degrees(std::atan2(m_radius, m_focal - m_depth));
        // Qt's angles run counter-clockwise from 3 o'clock; the axis points down from the focus.
        painter.drawArc(QRectF(focus.x() - r, focus.y() - r, 2 * r, 2 * r), -90 * 16,
                        static_cast<int>(std::lround(rimAngle * 16)));
        painter.setPen(Qt::black);
        // Clear of the receiver drawn about the focus.
        const double clear = receiverShown ? m_receiver->size / 2 * scale : 0;
        painter.drawText(
            QRectF(focus.x() + clear + 8, focus.y() - kLabelPx - 6, area.width() / 2, kLabelPx + 4),
            Qt::AlignLeft, m_labels[0]);
    }
    if (receiverShown) {
        const SectionReceiver& r = *m_receiver;
        const QColor teal(0x10, 0x80, 0x80);
        painter.setPen(QPen(teal, 2));
        const double w = r.size / 2;
        QPointF labelAt;  // the receiver's lower right corner
        switch (r.shape) {
        case SectionReceiver::Shape::Flat:
            painter.setPen(QPen(teal, 4, Qt::SolidLine, Qt::FlatCap));
            painter.drawLine(at(-w, r.height), at(w, r.height));
            labelAt = at(w, r.height);
            break;
        case SectionReceiver::Shape::Ball:
            painter.drawEllipse(at(0, r.height), w * scale, w * scale);
            labelAt = at(w, r.height - w);
            break;
        case SectionReceiver::Shape::Pot:
            painter.drawRect(QRectF(at(-w, r.height + r.potHeight / 2), at(w, r.height - r.potHeight / 2)));
            labelAt = at(w, r.height - r.potHeight / 2);
            break;
        }
        painter.setPen(teal);
        // Below the receiver and the focus's row, so it never runs into the focus's label.
        const double labelTop = std::max(labelAt.y() + 2, at(0, m_focal).y() + 6);
        painter.drawText(QRectF(labelAt.x() + 6, labelTop, area.width() / 2, kLabelPx + 4), Qt::AlignLeft,
                         m_receiverLabel);
    }
    painter.setPen(Qt::black);
    // The other two below the dish's title line, where no curve runs.
    painter.drawText(QRectF(target.left(), target.top(), target.width(), kLabelPx + 4), Qt::AlignLeft,
                     m_labels[1]);
    painter.drawText(QRectF(target.left(), target.top() + kLabelPx + 4, target.width(), kLabelPx + 4),
                     Qt::AlignLeft, m_labels[2]);
    painter.restore();
}

}  // namespace orvanta
