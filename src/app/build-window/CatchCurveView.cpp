/*
 * Paints a curve of shares of light against diameter, with its own title, grid and scales, and a
 * marker at one diameter whose share is read off the curve. setCurve and clear only store the data
 * and mark the base class's buffer stale; paintContent then draws everything from the stored
 * fields at the next repaint. The drawing stops early where the view is too small or there is no
 * usable curve, so the title or the empty axes remain.
 */
#include "CatchCurveView.h"

#include "drawing/FluxPicture.h"

#include <QLocale>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace orvanta {

namespace {

// As many decimals as the step needs: a step of 0.2 has logarithm -0.7, floor -1, so one decimal;
// 0.05 gives two, and 1 or more gives none. The 1e-9 keeps a power of ten whose logarithm lands a
// hair low from gaining a decimal. Values tiny beside the step are written as plain zero.
QString tickText(double value, double step)
{
    const int decimals = std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9)));
    return QString::number(std::abs(value) < step * 1e-6 ? 0.0 : value, 'f', decimals);
}

}  // namespace

CatchCurveView::CatchCurveView(QWidget* parent)
    : BuildPicture(parent)
{
    // The page's Ctrl+S saves the flux map or the rows, not this.
    setSaveItem(QStringLiteral("&Save picture..."), QKeySequence());
}

// The diameters must ascend, as the last one sets the end of the axis and the marker is looked up
// between neighbours. Shares are fractions from 0 to 1, one per diameter; with unequal lengths
// only the axes are drawn. A marker of zero or less is not shown.
void CatchCurveView::setCurve(std::vector<double> diameters, std::vector<double> shares, double marker,
                              const QString& unit, bool ball)
{
    m_diameters = std::move(diameters);
    m_shares = std::move(shares);
    m_marker = marker;
    m_unit = unit;
    m_ball = ball;
    invalidate();
}

// Marker, unit and the ball or disc wording stay as they were, so the empty axes keep their title
// and unit.
void CatchCurveView::clear()
{
    m_diameters.clear();
    m_shares.clear();
    invalidate();
}

QSize CatchCurveView::sizeHint() const
{
    return {380, 300};
}

QSize CatchCurveView::minimumSizeHint() const
{
    return {220, 180};
}

// The whole widget: the curve's own axes keep its margins.
void CatchCurveView::paintContent(QPainter& p, const QRectF&, double)
{
    p.setFont(font());
    const QFontMetrics fm = p.fontMetrics();
    const int line = fm.height();
    const int left = fm.horizontalAdvance(QStringLiteral("100 %")) + 12;
    // The title wraps rather than lose its end in a narrow view.
    const QString title = QStringLiteral("Catch curve: reflected light within a %1 of the diameter")
                              .arg(m_ball ? QStringLiteral("ball") : QStringLiteral("disc"));
    const QRect titleBox = fm.boundingRect(QRect(left, line / 3, std::max(1, width() - left - 4), 4 * line),
                                           Qt::TextWordWrap, title);
    // The top follows the wrapped title's real height. The 2.6 lines left below hold the tick
    // texts, one line down, and the axis name, 2.2 lines down.
    const QRectF area(QPointF(left, titleBox.bottom() + line * 0.8),
                      QPointF(width() - 14, height() - line * 2.6));
    const QColor ink = palette().color(QPalette::Text);
    p.setPen(ink);
    p.drawText(titleBox, Qt::TextWordWrap, title);
    if (area.width() < 20 || area.height() < 20) return;

    // Without a curve the axis runs to 1, so the division in at and the choice of a step still
    // have a length to work with.
    const double xMax = m_diameters.empty() ? 1 : m_diameters.back();
    // Screen y grows downwards, hence the subtraction. With an axis to 40, a diameter of 10 and a
    // share of 0.5 land a quarter of the way across and half way up.
    const auto at = [&](double d, double share) {
        return QPointF(area.left() + d / xMax * area.width(), area.bottom() - share * area.height());
    };
    // The grid and its scale.
    QPen grid(palette().color(QPalette::Mid), 1, Qt::DotLine);
    for (int percent = 0; percent <= 100; percent += 20) {
        const QPointF a = at(0, percent / 100.0), b = at(xMax, percent / 100.0);
        p.setPen(grid);
        p.drawLine(a, b);
        p.setPen(ink);
        const QString text = QStringLiteral("%1 %").arg(percent);
        p.drawText(QPointF(a.x() - 6 - fm.horizontalAdvance(text), a.y() + fm.ascent() / 2.5), text);
    }
    const double step = drawing::NiceStep(xMax, 6);
    // The small allowance keeps the last tick when the summed steps overshoot xMax by rounding.
    for (double d = 0; d <= xMax * (1 + 1e-9); d += step) {
        const QPointF a = at(d, 0);
        p.setPen(grid);
        p.drawLine(a, at(d, 1));
        p.setPen(ink);
        const QString text = tickText(d, step);
        p.drawText(QPointF(a.x() - fm.horizontalAdvance(text) / 2.0, a.y() + line), text);
    }
    const QString axis =
        QStringLiteral("Diameter") + (m_unit.isEmpty() ? QString() : QStringLiteral(", ") + m_unit);
    p.drawText(QPointF(area.center().x() - fm.horizontalAdvance(axis) / 2.0, area.bottom() + line * 2.2),
               axis);
    p.setPen(QPen(palette().color(QPalette::Mid), 1));
    p.drawRect(area);
    if (m_diameters.size() < 2 || m_shares.size() != m_diameters.size()) return;

    QPainterPath curve(at(m_diameters[0], m_shares[0]));
    for (std::size_t i = 1; i < m_diameters.size(); ++i) curve.lineTo(at(m_diameters[i], m_shares[i]));
    p.setPen(QPen(QColor(0x1f, 0x5f, 0xbf), 2));
    p.drawPath(curve);

    // The receiver's size and what the curve gives there.
    if (m_marker > 0 && m_marker <= xMax) {
        // Finds the segment that holds the marker and interpolates in it. For diameters 0, 10, 20
        // and a marker at 15, i stops at 2 and t is 0.5, so shares of 0.6 and 0.8 give 0.7.
        // Starting at 1 and stopping at the last index keeps both i - 1 and i valid.
        std::size_t i = 1;
        while (i + 1 < m_diameters.size() && m_diameters[i] < m_marker) ++i;
        const double t = (m_marker - m_diameters[i - 1]) / (m_diameters[i] - m_diameters[i - 1]);
        const double share = m_shares[i - 1] + t * (m_shares[i] - m_shares[i - 1]);
        p.setPen(QPen(QColor(0xc0, 0x40, 0x20), 1.5, Qt::DashLine));
        p.drawLine(at(m_marker, 0), at(m_marker, 1));
        p.setBrush(QColor(0xc0, 0x40, 0x20));
        p.drawEllipse(at(m_marker, share), 3.5, 3.5);
        // The curve is of a disc (or ball); for a pot or a square it is not their intercept.
        const QString text =
            QStringLiteral("⌀ %1: %2 %")
                .arg(QLocale().toString(m_marker, 'g', 4), QLocale().toString(share * 100, 'f', 1));
        const QPointF spot = at(m_marker, share);
        const double w = fm.horizontalAdvance(text);
        // The label goes right of the dot, or left of it where it would run past the plot's edge.
        // It sits below the dot in the upper half and above it in the lower, and never higher than
        // one line under the top.
        const double x = spot.x() + 8 + w < area.right() ? spot.x() + 8 : spot.x() - 8 - w;
        const double y = std::max(area.top() + line, spot.y() + (share > 0.5 ? line * 1.2 : -6));
        p.setPen(ink);
        p.drawText(QPointF(x, y), text);
    }
}

}  // namespace orvanta
