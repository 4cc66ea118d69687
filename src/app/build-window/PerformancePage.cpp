#include "PerformancePage.h"

#include "analysis/TraceMapping.h"
#include "tables/Units.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <future>
#include <limits>

namespace orvanta {

using optics::Receiver;
using optics::Surface;

namespace {

// clang-format off
struct SurfaceRow {
    Surface surface;
    const char* caption;
    const char* name;  // lblIntercept<name>, lblPower<name>, lblD90<name>
};
constexpr SurfaceRow kSurfaceRows[PerformancePage::kSurfaces] = {
    {Surface::smooth, "Smooth", "Smooth"},
    {Surface::rings,  "Rings",  "Rings"},
    {Surface::petals, "Petals", "Petals"},
    {Surface::facets, "Facets", "Facets"},
};

struct ReceiverRow {
    Receiver receiver;
    const char* caption;
};
constexpr ReceiverRow kReceivers[] = {
    {Receiver::disc,   "Disc"},
    {Receiver::square, "Square"},
    {Receiver::ball,   "Ball"},
    {Receiver::pot,    "Pot"},
};
// clang-format on

constexpr int kDefaultSurface = 1;  // rings: the dish the tables describe
constexpr std::uint64_t kDefaultRays = 1000000;
constexpr int kMaxRays = 1000000000;

QString unitKey(tables::LengthUnit unit)
{
    const std::string_view key = tables::UnitKey(unit);
    return QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
}

QString tickText(double value, double step)
{
    const int decimals = std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9)));
    return QString::number(std::abs(value) < step * 1e-6 ? 0.0 : value, 'f', decimals);
}

QString powerText(double watts)
{
    if (watts >= 10000) return QLocale().toString(watts / 1000, 'f', 1) + QStringLiteral(" kW");
    return QLocale().toString(watts, 'f', 0) + QStringLiteral(" W");
}

// Out to where the curve has flattened: past the receiver and the 90 % spot, within the dish.
CatchCurveData catchCurveOf(const optics::TraceSettings& settings, const optics::TraceResult& result)
{
    const double w = analysis::ReceiverSizeOf(settings);
    double reach = std::max(1.5 * w, std::isfinite(result.d90) ? 1.25 * result.d90 : 0.0);
    reach = std::min(reach, settings.diameter);
    CatchCurveData curve;
    curve.diameters.resize(PerformancePage::kCurvePoints);
    for (int i = 0; i < PerformancePage::kCurvePoints; ++i)
        curve.diameters[i] = reach * i / (PerformancePage::kCurvePoints - 1);
    curve.shares = optics::CatchCurve(result, curve.diameters);
    return curve;
}

}  // namespace

// --- pictures ---

FluxPictureView::FluxPictureView(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void FluxPictureView::setView(const drawing::FluxView& view)
{
    m_view = view;
    m_hasView = true;
    m_cache = QImage();
    update();
}

void FluxPictureView::clear()
{
    m_hasView = false;
    m_cache = QImage();
    update();
}

QSize FluxPictureView::sizeHint() const
{
    return {drawing::kFluxPictureWidth * 3 / 5, drawing::kFluxPictureHeight * 3 / 5};
}

QSize FluxPictureView::minimumSizeHint() const
{
    return {drawing::kFluxPictureWidth / 3, drawing::kFluxPictureHeight / 3};
}

void FluxPictureView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().base());
    if (!m_hasView) return;
    const double scale = std::min(width() / double(drawing::kFluxPictureWidth),
                                  height() / double(drawing::kFluxPictureHeight));
    const double ratio = devicePixelRatioF();
    const QSize wanted(static_cast<int>(std::lround(drawing::kFluxPictureWidth * scale * ratio)),
                       static_cast<int>(std::lround(drawing::kFluxPictureHeight * scale * ratio)));
    if (m_cache.size() != wanted) {
        m_cache = drawing::FluxImage(m_view, scale * ratio);
        m_cache.setDevicePixelRatio(ratio);
    }
    const QSizeF shown = QSizeF(m_cache.size()) / ratio;
    p.drawImage(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), m_cache);
}

CatchCurveView::CatchCurveView(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void CatchCurveView::setCurve(std::vector<double> diameters, std::vector<double> shares, double marker,
                              const QString& unit, bool ball)
{
    m_diameters = std::move(diameters);
    m_shares = std::move(shares);
    m_marker = marker;
    m_unit = unit;
    m_ball = ball;
    update();
}

void CatchCurveView::clear()
{
    m_diameters.clear();
    m_shares.clear();
    update();
}

QSize CatchCurveView::sizeHint() const
{
    return {380, 300};
}

QSize CatchCurveView::minimumSizeHint() const
{
    return {220, 180};
}

void CatchCurveView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), palette().base());
    const QFontMetrics fm = p.fontMetrics();
    const int line = fm.height();
    const QRectF plot(fm.horizontalAdvance(QStringLiteral("100 %")) + 12, line * 2, 0, 0);
    const QRectF area(plot.topLeft(), QPointF(width() - 14, height() - line * 2.6));
    const QColor ink = palette().color(QPalette::Text);
    p.setPen(ink);
    const QString title = QStringLiteral("Catch curve: reflected light within a %1 of the diameter")
                              .arg(m_ball ? QStringLiteral("ball") : QStringLiteral("disc"));
    p.drawText(QPointF(area.left(), line * 1.2),
               fm.elidedText(title, Qt::ElideRight, static_cast<int>(width() - area.left() - 4)));
    if (area.width() < 20 || area.height() < 20) return;

    const double xMax = m_diameters.empty() ? 1 : m_diameters.back();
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
        const double x = spot.x() + 8 + w < area.right() ? spot.x() + 8 : spot.x() - 8 - w;
        const double y = std::max(area.top() + line, spot.y() + (share > 0.5 ? line * 1.2 : -6));
        p.setPen(ink);
        p.drawText(QPointF(x, y), text);
    }
}

// --- the page ---

struct PerformancePage::Job {
    std::atomic<bool> cancel {false};
    std::atomic<bool> done {false};
    std::atomic<int> tracesDone {0};
    std::atomic<double> share {0};  // of the trace under way
    int traces = 0;
    std::uint64_t rays = 0;
    std::thread thread;
};

PerformancePage::PerformancePage(QWidget* parent)
    : BuildPageWidget(parent)
{
    qRegisterMetaType<TraceDelivery>();
    connect(this, &PerformancePage::delivered, this, &PerformancePage::onDelivered, Qt::QueuedConnection);
    m_progressTimer.setInterval(150);
    connect(&m_progressTimer, &QTimer::timeout, this, &PerformancePage::showProgress);
    buildControls();
}

PerformancePage::~PerformancePage()
{
    for (auto& job : m_jobs) job->cancel = true;
    for (auto& job : m_jobs)
        if (job->thread.joinable()) job->thread.join();
}

void PerformancePage::buildControls()
{
    auto* layout = new QVBoxLayout(this);

    const auto addField = [this](QGridLayout* grid, int row, int column, const QString& caption,
                                 const QString& name, QWidget* control) {
        auto* label = new QLabel(caption, this);
        label->setObjectName(QStringLiteral("lbl") + name);
        label->setBuddy(control);
        grid->addWidget(label, row, column, Qt::AlignRight);
        grid->addWidget(control, row, column + 1);
        return label;
    };
    const auto number = [this](const QString& name, int decimals, double lo, double hi,
                               const QString& suffix) {
        auto* box = new QDoubleSpinBox(this);
        box->setObjectName(QStringLiteral("txt") + name);
        box->setDecimals(decimals);
        box->setRange(lo, hi);
        box->setSuffix(suffix);
        box->setKeyboardTracking(false);
        connect(box, &QDoubleSpinBox::valueChanged, this, [this, box] { controlEdited(box); });
        return box;
    };

    auto* settings = new QGridLayout;
    m_cboReceiver = new QComboBox(this);
    m_cboReceiver->setObjectName(QStringLiteral("cboReceiver"));
    for (const ReceiverRow& r : kReceivers) m_cboReceiver->addItem(QString::fromUtf8(r.caption));
    m_cboReceiver->setCurrentIndex(3);  // the pot at the focus: what the dish is for
    m_cboReceiver->setToolTip(QStringLiteral("The receiver on the axis, facing the dish"));
    connect(m_cboReceiver, &QComboBox::currentIndexChanged, this, [this] { controlEdited(m_cboReceiver); });
    addField(settings, 0, 0, QStringLiteral("Receiver kin&d"), QStringLiteral("Receiver"), m_cboReceiver);
    m_txtSize = number(QStringLiteral("ReceiverSize"), 3, 0.001, 1e6, QString());
    m_txtSize->setToolTip(QStringLiteral("Diameter of the disc, ball or pot; side of the square"));
    addField(settings, 0, 2, QStringLiteral("Si&ze"), QStringLiteral("ReceiverSize"), m_txtSize);
    m_txtHeight = number(QStringLiteral("ReceiverHeight"), 3, 0, 1e6, QString());
    m_txtHeight->setToolTip(
        QStringLiteral("Height of the receiver's centre above the vertex; the focus at first"));
    addField(settings, 1, 0, QStringLiteral("He&ight"), QStringLiteral("ReceiverHeight"), m_txtHeight);
    m_txtPotHeight = number(QStringLiteral("PotHeight"), 3, 0.001, 1e6, QString());
    m_txtPotHeight->setToolTip(QStringLiteral("Height of the pot; three quarters of its diameter at first"));
    m_lblPotHeight =
        addField(settings, 1, 2, QStringLiteral("&Pot height"), QStringLiteral("PotHeight"), m_txtPotHeight);

    m_txtSlope = number(QStringLiteral("SlopeError"), 2, 0, 50, QStringLiteral(" mrad"));
    m_txtSlope->setSingleStep(0.5);
    m_txtSlope->setToolTip(QStringLiteral("Standard deviation of the surface's slope along each direction"));
    addField(settings, 2, 0, QStringLiteral("&Slope error"), QStringLiteral("SlopeError"), m_txtSlope);
    m_txtTracking = number(QStringLiteral("TrackingError"), 2, 0, 10, QStringLiteral("°"));
    m_txtTracking->setSingleStep(0.1);
    m_txtTracking->setToolTip(QStringLiteral("Angle between the sun and the dish's axis"));
    addField(settings, 2, 2, QStringLiteral("Tra&cking error"), QStringLiteral("TrackingError"),
             m_txtTracking);
    m_txtRays = new QSpinBox(this);
    m_txtRays->setObjectName(QStringLiteral("txtRays"));
    m_txtRays->setRange(static_cast<int>(kEstimateRays), kMaxRays);
    m_txtRays->setSingleStep(static_cast<int>(kEstimateRays));
    m_txtRays->setGroupSeparatorShown(true);
    m_txtRays->setValue(static_cast<int>(kDefaultRays));
    m_txtRays->setKeyboardTracking(false);
    m_txtRays->setToolTip(QStringLiteral("Rays per surface of the refined result"));
    connect(m_txtRays, &QSpinBox::valueChanged, this, [this] { controlEdited(m_txtRays); });
    addField(settings, 3, 0, QStringLiteral("Ra&ys"), QStringLiteral("Rays"), m_txtRays);
    auto* top = new QHBoxLayout;
    top->addLayout(settings);
    top->addSpacing(12);
    auto* results = new QVBoxLayout;
    top->addLayout(results, 1);
    layout->addLayout(top);

    // The surfaces side by side.
    auto* table = new QGridLayout;
    table->setHorizontalSpacing(12);
    static const char* const rows[] = {"Intercept", "Power", "d90"};
    static const char* const rowTips[] = {
        "Share of the reflected light that reaches the receiver",
        "Sunlight delivered to the receiver, less the receiver's shadow on the dish",
        "Diameter holding 90 % of the reflected light in the receiver's plane",
    };
    for (int r = 0; r < 3; ++r) {
        auto* caption = new QLabel(QString::fromUtf8(rows[r]), this);
        caption->setToolTip(QString::fromUtf8(rowTips[r]));
        table->addWidget(caption, r + 1, 0);
    }
    static const char* const cellNames[] = {"lblIntercept", "lblPower", "lblD90"};
    for (int s = 0; s < kSurfaces; ++s) {
        m_heads[s] = new QLabel(this);
        m_heads[s]->setObjectName(QStringLiteral("lbl") + QString::fromUtf8(kSurfaceRows[s].name));
        m_heads[s]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        table->addWidget(m_heads[s], 0, s + 1);
        for (int r = 0; r < 3; ++r) {
            auto* cell = new QLabel(QStringLiteral("—"), this);
            cell->setObjectName(QString::fromUtf8(cellNames[r]) + QString::fromUtf8(kSurfaceRows[s].name));
            cell->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            cell->setTextInteractionFlags(Qt::TextSelectableByMouse);
            table->addWidget(cell, r + 1, s + 1);
            m_cells[s][r] = cell;
        }
    }
    table->setColumnStretch(kSurfaces + 1, 1);
    results->addLayout(table);

    m_lblTrace = new QLabel(this);
    m_lblTrace->setObjectName(QStringLiteral("lblTrace"));
    m_lblTrace->setMinimumHeight(m_lblTrace->fontMetrics().height());
    results->addWidget(m_lblTrace);

    auto* chooser = new QHBoxLayout;
    m_cboSurface = new QComboBox(this);
    m_cboSurface->setObjectName(QStringLiteral("cboSurface"));
    for (const SurfaceRow& s : kSurfaceRows) m_cboSurface->addItem(QString::fromUtf8(s.caption));
    m_cboSurface->setCurrentIndex(kDefaultSurface);
    connect(m_cboSurface, &QComboBox::currentIndexChanged, this, &PerformancePage::showPictures);
    auto* chooserLabel = new QLabel(QStringLiteral("Flu&x map and catch curve of"), this);
    chooserLabel->setObjectName(QStringLiteral("lblSurface"));
    chooserLabel->setBuddy(m_cboSurface);
    chooser->addWidget(chooserLabel);
    chooser->addWidget(m_cboSurface);
    chooser->addStretch(1);
    results->addLayout(chooser);
    results->addStretch(1);

    auto* pictures = new QHBoxLayout;
    m_picFlux = new FluxPictureView(this);
    m_picFlux->setObjectName(QStringLiteral("picFlux"));
    m_picCatch = new CatchCurveView(this);
    m_picCatch->setObjectName(QStringLiteral("picCatch"));
    pictures->addWidget(m_picFlux, 3);
    pictures->addWidget(m_picCatch, 2);
    layout->addLayout(pictures, 1);
    showSettings();
}

double PerformancePage::metresPerUnit() const
{
    return tables::MillimetresPerUnit(m_dish.unit) / 1000;
}

double PerformancePage::focalLength() const
{
    return m_dish.depth > 0 ? tables::FocalLength(m_dish) : 0;
}

void PerformancePage::setDish(const tables::BuildSettings& settings)
{
    const bool same = m_haveDish && settings.diameter == m_dish.diameter && settings.depth == m_dish.depth
                      && settings.segments == m_dish.segments && settings.petals == m_dish.petals
                      && settings.unit == m_dish.unit && settings.irradiance == m_dish.irradiance
                      && settings.reflectance == m_dish.reflectance && settings.sunAngle == m_dish.sunAngle;
    if (same) return;
    m_dish = settings;
    m_haveDish = settings.diameter > 0 && settings.depth > 0;
    showSettings();
    restart();
}

// The receiver's lengths follow the dish (D/6, the focus, 3/4 of the size) until edited.
void PerformancePage::showSettings()
{
    m_showing = true;
    const QString suffix = QLatin1Char(' ') + unitKey(m_dish.unit);
    const int decimals = tables::LengthDecimals(m_dish.unit);
    const double d = m_haveDish ? m_dish.diameter : 1;
    for (QDoubleSpinBox* box : {m_txtSize, m_txtHeight, m_txtPotHeight}) {
        box->setDecimals(decimals);
        box->setSuffix(suffix);
        box->setSingleStep(std::pow(10.0, std::floor(std::log10(d)) - 2));
    }
    const double least = std::pow(10.0, -decimals);
    m_txtSize->setRange(least, d);
    m_txtPotHeight->setRange(least, d);
    m_txtHeight->setRange(0, std::max(2 * d, 4 * focalLength()));
    if (m_haveDish) {
        if (!m_sizeByUser) m_txtSize->setValue(analysis::DefaultReceiverSize(m_dish.diameter));
        if (!m_heightByUser) m_txtHeight->setValue(focalLength());
        if (!m_potByUser) m_txtPotHeight->setValue(analysis::DefaultPotHeight(m_txtSize->value()));
    }
    const bool pot = kReceivers[m_cboReceiver->currentIndex()].receiver == Receiver::pot;
    m_txtPotHeight->setEnabled(pot);
    m_lblPotHeight->setEnabled(pot);

    m_heads[0]->setText(QStringLiteral("Smooth"));
    const int bands = m_dish.segments / 2;
    m_heads[1]->setText(QStringLiteral("Rings (%1)").arg(bands));
    m_heads[2]->setText(QStringLiteral("Petals (%1)").arg(m_dish.petals));
    m_heads[3]->setText(QStringLiteral("Facets (%1 × %2)").arg(m_dish.petals).arg(bands));
    m_showing = false;
}

void PerformancePage::controlEdited(QWidget* control)
{
    if (m_showing) return;
    if (control == m_txtSize) m_sizeByUser = true;
    if (control == m_txtHeight) m_heightByUser = true;
    if (control == m_txtPotHeight) m_potByUser = true;
    if (control == m_txtSize || control == m_cboReceiver) showSettings();
    if (control == m_txtSize || control == m_txtHeight || control == m_txtPotHeight
        || control == m_cboReceiver)
        emit receiverEdited();
    restart();
}

SectionReceiver PerformancePage::receiverFor(const tables::BuildSettings& dish) const
{
    SectionReceiver r;
    const Receiver kind = kReceivers[m_cboReceiver->currentIndex()].receiver;
    r.shape = kind == Receiver::ball  ? SectionReceiver::Shape::Ball
              : kind == Receiver::pot ? SectionReceiver::Shape::Pot
                                      : SectionReceiver::Shape::Flat;
    r.name = m_cboReceiver->currentText().toLower();
    const double focal = dish.depth > 0 ? tables::FocalLength(dish) : 0;
    r.size = m_sizeByUser ? m_txtSize->value() : analysis::DefaultReceiverSize(dish.diameter);
    r.height = m_heightByUser ? m_txtHeight->value() : focal;
    r.potHeight = m_potByUser ? m_txtPotHeight->value() : analysis::DefaultPotHeight(r.size);
    return r;
}

optics::TraceSettings PerformancePage::traceSettings(Surface surface) const
{
    analysis::TraceOptions o;
    o.surface = surface;
    o.slopeErrorMrad = m_txtSlope->value();
    o.trackingErrorDeg = m_txtTracking->value();
    o.receiver = kReceivers[m_cboReceiver->currentIndex()].receiver;
    // A length the user left to follow the dish is the mapping's, not the box's rounding of it.
    if (m_sizeByUser) o.receiverSize = m_txtSize->value();
    if (m_heightByUser) o.receiverAt = m_txtHeight->value();
    if (m_potByUser) o.potHeight = m_txtPotHeight->value();
    o.rays = static_cast<std::uint64_t>(m_txtRays->value());
    // Parallel light (a sun of 0) is a trace's own, which the build's check refuses.
    tables::BuildSettings dish = m_dish;
    o.parallelSun = dish.sunAngle == 0;
    if (o.parallelSun) dish.sunAngle = tables::BuildSettings().sunAngle;
    return analysis::TraceSettingsFor(tables::CheckedSettings::Of(dish), o);
}

const optics::TraceResult* PerformancePage::result(Surface surface) const
{
    return m_results[static_cast<int>(surface)].get();
}

bool PerformancePage::isFinal(Surface surface) const
{
    return m_results[static_cast<int>(surface)] && m_final[static_cast<int>(surface)];
}

bool PerformancePage::tracing() const
{
    return !m_jobs.empty() && !m_jobs.back()->done;
}

void PerformancePage::showEvent(QShowEvent* event)
{
    BuildPageWidget::showEvent(event);
    if (m_pending) startTrace();
}

void PerformancePage::restart()
{
    cancelTrace();
    if (!m_haveDish) return;
    m_pending = true;
    if (isVisible()) startTrace();
}

void PerformancePage::cancelTrace()
{
    if (!m_jobs.empty() && !m_jobs.back()->done) m_jobs.back()->cancel = true;
    ++m_job;  // whatever is still on its way is stale
    m_progressTimer.stop();
}

void PerformancePage::reapJobs()
{
    // A stopping worker ends within a block of rays; one that has ended joins at once.
    for (auto it = m_jobs.begin(); it != m_jobs.end();) {
        if ((*it)->done) {
            (*it)->thread.join();
            it = m_jobs.erase(it);
        } else {
            ++it;
        }
    }
}

void PerformancePage::startTrace()
{
    m_pending = false;
    cancelTrace();
    reapJobs();
    m_results = {};
    m_curves = {};
    m_curveFinal = {};
    m_final = {};
    m_estimatedSent = false;
    for (int s = 0; s < kSurfaces; ++s) showCell(s);
    m_picFlux->clear();
    m_picCatch->clear();

    std::vector<std::pair<int, optics::TraceSettings>> plan;  // surface, settings, in order
    const int chosen = m_cboSurface->currentIndex();
    std::vector<int> order {chosen};
    for (int s = 0; s < kSurfaces; ++s)
        if (s != chosen) order.push_back(s);
    const std::uint64_t full = static_cast<std::uint64_t>(m_txtRays->value());
    try {
        for (int s : order) {
            optics::TraceSettings t = traceSettings(kSurfaceRows[s].surface);
            optics::CheckTraceSettings(t);
            t.rays = std::min(kEstimateRays, full);
            plan.emplace_back(s, t);
        }
    } catch (const std::exception& e) {
        m_lblTrace->setText(QStringLiteral("Not traced: %1").arg(QString::fromUtf8(e.what())));
        return;
    }
    if (full > kEstimateRays)
        for (int i = 0; i < kSurfaces; ++i) {
            auto refined = plan[static_cast<std::size_t>(i)];
            refined.second.rays = full;
            plan.push_back(refined);
        }

    auto job = std::make_unique<Job>();
    job->traces = static_cast<int>(plan.size());
    job->rays = full;
    Job* j = job.get();
    const std::uint64_t id = m_job;
    // One worker runs the traces one after another; each trace spreads over every core.
    job->thread = std::thread([this, j, id, plan = std::move(plan), full] {
        const optics::TraceControl control {[j](double share) {
                                                j->share = share;
                                                return true;
                                            },
                                            &j->cancel};
        // Stage by stage (the estimates, then the full count): the four traces, each
        // shown as it ends, then their catch curves side by side.
        bool stopped = false;
        // The settings were checked before the start; anything thrown still only stops the job
        // (and out of memory with a billion rays is not out of the question).
        try {
            for (std::size_t first = 0; first < plan.size() && !stopped; first += kSurfaces) {
                std::vector<std::shared_ptr<const optics::TraceResult>> results;
                for (std::size_t k = first; k < first + kSurfaces; ++k) {
                    const auto& [surface, settings] = plan[k];
                    if (j->cancel) break;
                    j->share = 0;
                    auto result =
                        std::make_shared<const optics::TraceResult>(optics::Trace(settings, control));
                    if (result->cancelled) break;
                    results.push_back(result);
                    ++j->tracesDone;
                    emit delivered(
                        TraceDelivery {id, surface, settings.rays == full, std::move(result), nullptr});
                }
                if (results.size() < kSurfaces || j->cancel) {
                    stopped = true;
                    break;
                }
                std::vector<std::future<CatchCurveData>> curves;
                for (std::size_t k = 0; k < kSurfaces; ++k)
                    curves.push_back(std::async(std::launch::async, [&, k] {
                        return catchCurveOf(plan[first + k].second, *results[k]);
                    }));
                for (std::size_t k = 0; k < kSurfaces; ++k) {
                    auto curve = std::make_shared<const CatchCurveData>(curves[k].get());
                    emit delivered(TraceDelivery {id, plan[first + k].first,
                                                  plan[first + k].second.rays == full, nullptr,
                                                  std::move(curve)});
                }
            }
        } catch (const std::exception&) {
            stopped = true;
        }
        if (stopped) emit delivered(TraceDelivery {id, -1, false, nullptr, nullptr});
        j->done = true;
    });
    m_jobs.push_back(std::move(job));
    showProgress();
    m_progressTimer.start();
}

void PerformancePage::onDelivered(TraceDelivery delivery)
{
    if (!delivery.result && !delivery.curve) {
        // The current job is only stopped by a change, which makes it stale first: this one failed.
        if (delivery.job == m_job) {
            m_progressTimer.stop();
            m_lblTrace->setText(QStringLiteral("The trace stopped short (out of memory?)."));
        }
        ++m_cancelled;
        emit traceCancelled();
        reapJobs();
        return;
    }
    if (delivery.job != m_job) return;  // a trace of settings no longer shown
    const auto s = static_cast<std::size_t>(delivery.surface);
    if (delivery.result) {
        m_results[s] = delivery.result;
        m_final[s] = delivery.final;
        showCell(delivery.surface);
    } else {
        m_curves[s] = delivery.curve;
        m_curveFinal[s] = delivery.final;
    }
    if (delivery.surface == m_cboSurface->currentIndex()) showPictures();
    const auto every = [](const auto& list, auto test) {
        return std::all_of(list.begin(), list.end(), test);
    };
    const bool all = every(m_results, [](const auto& r) { return r != nullptr; });
    showProgress();
    if (all && !m_estimatedSent) {
        m_estimatedSent = true;
        emit estimated();
    }
    if (every(m_final, [](bool f) { return f; }) && every(m_curveFinal, [](bool f) { return f; })) {
        m_progressTimer.stop();
        reapJobs();
        emit finished();
    }
}

void PerformancePage::showCell(int surface)
{
    const auto& r = m_results[static_cast<std::size_t>(surface)];
    auto& cells = m_cells[static_cast<std::size_t>(surface)];
    if (!r) {
        for (QLabel* cell : cells) cell->setText(QStringLiteral("—"));
        return;
    }
    // An estimate in grey until its refinement comes.
    QPalette shade = palette();
    if (!m_final[static_cast<std::size_t>(surface)])
        shade.setColor(QPalette::WindowText, palette().color(QPalette::Disabled, QPalette::WindowText));
    for (QLabel* cell : cells) cell->setPalette(shade);
    const QLocale locale;
    cells[0]->setText(locale.toString(r->intercept * 100, 'f', 1) + QStringLiteral(" %"));
    cells[0]->setToolTip(QStringLiteral("± %1 % (one standard error), %2 rays; receiver shades %3 %")
                             .arg(locale.toString(r->interceptError * 100, 'f', 2))
                             .arg(locale.toString(static_cast<qulonglong>(r->rays)))
                             .arg(locale.toString(r->shading * 100, 'f', 1)));
    cells[1]->setText(powerText(r->powerW));
    cells[1]->setToolTip(QStringLiteral("Peak flux %1 kW/m², mean %2 kW/m² on the receiver")
                             .arg(locale.toString(r->fluxPeak / 1000, 'f', 1))
                             .arg(locale.toString(r->fluxMean / 1000, 'f', 1)));
    const double d90 = r->d90 / metresPerUnit();
    if (std::isfinite(d90) && d90 > 0) {
        // At least three figures, however small the spot.
        const int decimals = std::max(tables::LengthDecimals(m_dish.unit) - 1,
                                      2 - static_cast<int>(std::floor(std::log10(d90))));
        cells[2]->setText(locale.toString(d90, 'f', decimals) + QLatin1Char(' ') + unitKey(m_dish.unit));
    } else {
        cells[2]->setText(QStringLiteral("—"));
    }
}

void PerformancePage::showPictures()
{
    const int s = m_cboSurface->currentIndex();
    const auto& r = m_results[static_cast<std::size_t>(s)];
    if (!r) {
        m_picFlux->clear();
        m_picCatch->clear();
        return;
    }
    const optics::TraceSettings settings = traceSettings(kSurfaceRows[s].surface);
    const double toUnit = 1 / metresPerUnit();
    m_picFlux->setView(drawing::FluxViewOf(settings, *r, unitKey(m_dish.unit), toUnit));

    if (!m_curves[static_cast<std::size_t>(s)]) {
        m_picCatch->clear();
        return;
    }
    const CatchCurveData& curve = *m_curves[static_cast<std::size_t>(s)];
    std::vector<double> diameters = curve.diameters;
    for (double& d : diameters) d *= toUnit;
    m_picCatch->setCurve(std::move(diameters), curve.shares, *settings.receiverSize * toUnit,
                         unitKey(m_dish.unit), settings.receiver == Receiver::ball);
}

void PerformancePage::showProgress()
{
    if (m_jobs.empty()) return;
    const Job& j = *m_jobs.back();
    const QLocale locale;
    const QString full = locale.toString(static_cast<qulonglong>(j.rays));
    const bool allFinal = std::all_of(m_final.begin(), m_final.end(), [](bool f) { return f; });
    if (allFinal && m_results[0]) {
        m_lblTrace->setText(QStringLiteral("%1 rays per surface.").arg(full));
        return;
    }
    const bool all =
        std::all_of(m_results.begin(), m_results.end(), [](const auto& r) { return r != nullptr; });
    const int done = j.tracesDone;
    const int percent = static_cast<int>(100 * (done + j.share) / std::max(1, j.traces));
    m_lblTrace->setText(
        all ? QStringLiteral("First estimate from %1 rays; refining to %2 rays per surface... %3 %")
                  .arg(locale.toString(static_cast<qulonglong>(kEstimateRays)), full)
                  .arg(percent)
            : QStringLiteral("Tracing... %1 %").arg(percent));
}

}  // namespace orvanta
