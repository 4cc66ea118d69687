/*
 * Traces the dish for four surfaces on a background runner and shows their results side by side,
 * with a flux map, a catch curve and slower figures for one chosen surface. A changed dish or
 * control ends in restart(), which stops the work under way and calls startTrace() on a visible
 * page; a hidden page keeps the request in m_pending. Results come back through onDelivered(),
 * first as estimates and then refined, and are stored in m_shown by surface. The figures run
 * beside the trace on a second runner and are kept per surface until a setting they depend on
 * changes.
 */
#include "PerformancePage.h"

#include "app/toolkit/NumberBox.h"
#include "app/toolkit/ViewText.h"

#include "analysis/Cooking.h"
#include "analysis/TraceMapping.h"
#include "tables/TableFormat.h"
#include "tables/Units.h"

#include "BuildTable.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <stdexcept>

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
// The position in this array is also the index into m_shown, m_final, m_cells and the surface box,
// while result() and isFinal() index by the enum's value. The rows must therefore stand in the
// order of the enum.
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
// The receiver box holds these in the same order and its index is used to look a row up here.
// buildControls() selects the pot by its index 3, so moving a row means changing that too.
constexpr ReceiverRow kReceivers[] = {
    {Receiver::disc,   "Disc"},
    {Receiver::square, "Square"},
    {Receiver::ball,   "Ball"},
    {Receiver::pot,    "Pot"},
};
// clang-format on

constexpr int kDefaultSurface = 1;  // rings: the dish the tables describe
constexpr std::uint64_t kDefaultRays = 1000000;
// QSpinBox works in int, and one thousand million still fits below the limit of 2,147,483,647.
constexpr int kMaxRays = 1000000000;

QString powerText(double watts)
{
    // From 10 kW on in kilowatts with one decimal, below that in whole watts: 12340 reads 12.3 kW
    // and 850 reads 850 W.
    if (watts >= 10000) return QLocale().toString(watts / 1000, 'f', 1) + QStringLiteral(" kW");
    return QLocale().toString(watts, 'f', 0) + QStringLiteral(" W");
}

}  // namespace

PerformancePage::PerformancePage(QWidget* parent, TraceRunner::TraceFunction trace,
                                 FigureRunner::Work figures)
    : BuildPageWidget(parent)
    , m_runner(std::move(trace))
    , m_figures(std::move(figures))
{
    connect(&m_figures, &FigureRunner::figured, this, [this](const PageFigures& f) {
        // A result that arrives after stopFigures() finds m_figuring at -1 and is dropped, as it
        // belongs to a surface or settings no longer asked for.
        if (m_figuring < 0) return;
        // Kept under the surface it was worked out for, so choosing that surface again shows it
        // without another run.
        m_figuresOf[static_cast<std::size_t>(m_figuring)] = f;
        m_figuring = -1;
        m_figuresShown = f;
        showFigures();
        emit figured();
    });
    connect(&m_figures, &FigureRunner::failed, this, [this](const QString& message) {
        // Cleared so that a later startFigures() may try the surface again; with the old index
        // left in place it would take the run for one still under way.
        m_figuring = -1;
        m_lblBest->setText(QStringLiteral("Best height: not found: %1").arg(message));
    });
    connect(&m_runner, &TraceRunner::delivered, this, &PerformancePage::onDelivered);
    connect(&m_runner, &TraceRunner::finished, this, &PerformancePage::onFinished);
    connect(&m_runner, &TraceRunner::failed, this, &PerformancePage::onFailed);
    connect(&m_runner, &TraceRunner::cancelled, this, [this] {
        ++m_cancelled;
        emit traceCancelled();
    });
    // Progress is polled from the runner between six and seven times a second while a trace runs.
    m_progressTimer.setInterval(150);
    connect(&m_progressTimer, &QTimer::timeout, this, &PerformancePage::showProgress);
    buildControls();
}

PerformancePage::~PerformancePage() = default;

void PerformancePage::buildControls()
{
    // Two columns: the settings above the chosen surface's figures, the table above the
    // pictures, so the figures take no height of the pictures.
    auto* layout = new QGridLayout(this);
    layout->setHorizontalSpacing(18);

    const auto addField = [this](QGridLayout* grid, int row, int column, const QString& caption,
                                 const QString& name, QWidget* control) {
        // The label is returned because the pot height's has to be greyed together with its field
        // later; the other callers ignore it.
        auto* label = new QLabel(caption, this);
        label->setObjectName(QStringLiteral("lbl") + name);
        label->setBuddy(control);
        grid->addWidget(label, row, column, Qt::AlignRight);
        grid->addWidget(control, row, column + 1);
        return label;
    };
    const auto number = [this](const QString& name, int decimals, double lo, double hi,
                               const QString& suffix) {
        auto* box = MakeNumberBox(this, name, decimals, lo, hi, suffix);
        // The box passes itself along, which is how controlEdited() learns which length the user
        // has set.
        connect(box, &QDoubleSpinBox::valueChanged, this, [this, box] { controlEdited(box); });
        return box;
    };

    auto* settings = new QGridLayout;
    m_cboReceiver = new QComboBox(this);
    m_cboReceiver->setObjectName(QStringLiteral("cboReceiver"));
    for (const ReceiverRow& r : kReceivers) m_cboReceiver->addItem(QString::fromUtf8(r.caption));
    m_cboReceiver->setCurrentIndex(3);  // the pot at the focus: what the dish is for
    m_cboReceiver->setToolTip(QStringLiteral("The receiver on the axis, facing the dish"));
    // Connected after the first choice is set, so building the page does not count as an edit.
    connect(m_cboReceiver, &QComboBox::currentIndexChanged, this, [this] { controlEdited(m_cboReceiver); });
    addField(settings, 0, 0, QStringLiteral("Receiver kin&d"), QStringLiteral("Receiver"), m_cboReceiver);
    // The decimals and range of the three length fields are provisional: showSettings() sets both
    // again to suit the dish and its unit.
    m_txtSize = number(QStringLiteral("ReceiverSize"), 3, 0.001, 1e6, QString());
    m_txtSize->setToolTip(QStringLiteral("Diameter of the disc, ball or pot; side of the square"));
    addField(settings, 0, 3, QStringLiteral("Si&ze"), QStringLiteral("ReceiverSize"), m_txtSize);
    m_txtHeight = number(QStringLiteral("ReceiverHeight"), 3, 0, 1e6, QString());
    m_txtHeight->setToolTip(
        QStringLiteral("Height of the receiver's centre above the vertex; the focus at first"));
    addField(settings, 1, 0, QStringLiteral("He&ight"), QStringLiteral("ReceiverHeight"), m_txtHeight);
    m_txtPotHeight = number(QStringLiteral("PotHeight"), 3, 0.001, 1e6, QString());
    m_txtPotHeight->setToolTip(QStringLiteral("Height of the pot; three quarters of its diameter at first"));
    m_lblPotHeight =
        addField(settings, 1, 3, QStringLiteral("&Pot height"), QStringLiteral("PotHeight"), m_txtPotHeight);

    m_txtSlope = number(QStringLiteral("SlopeError"), 2, 0, 50, QStringLiteral(" mrad"));
    m_txtSlope->setSingleStep(0.5);
    m_txtSlope->setToolTip(QStringLiteral("Standard deviation of the surface's slope along each direction"));
    addField(settings, 2, 0, QStringLiteral("&Slope error"), QStringLiteral("SlopeError"), m_txtSlope);
    m_txtTracking = number(QStringLiteral("TrackingError"), 2, 0, 10, QStringLiteral("°"));
    m_txtTracking->setSingleStep(0.1);
    m_txtTracking->setToolTip(QStringLiteral("Angle between the sun and the dish's axis"));
    addField(settings, 2, 3, QStringLiteral("Tra&cking error"), QStringLiteral("TrackingError"),
             m_txtTracking);
    m_txtRays = new WholeBox(this);
    m_txtRays->setObjectName(QStringLiteral("txtRays"));
    // The least count is the estimate's own; at that value startTrace() adds no refinement.
    m_txtRays->setRange(static_cast<int>(kEstimateRays), kMaxRays);
    m_txtRays->setSingleStep(static_cast<int>(kEstimateRays));
    m_txtRays->setGroupSeparatorShown(true);
    m_txtRays->setValue(static_cast<int>(kDefaultRays));
    // With keyboard tracking off the value changes when typing is finished, not at each digit, so
    // typing 2000000 starts one trace instead of several.
    m_txtRays->setKeyboardTracking(false);
    m_txtRays->setToolTip(QStringLiteral("Rays per surface of the refined result"));
    connect(m_txtRays, &QSpinBox::valueChanged, this, [this] { controlEdited(m_txtRays); });
    addField(settings, 3, 0, QStringLiteral("Ra&ys"), QStringLiteral("Rays"), m_txtRays);
    settings->setColumnMinimumWidth(2, 6);  // a gap between the two pairs of fields
    layout->addLayout(settings, 0, 0, Qt::AlignTop);
    auto* results = new QVBoxLayout;
    layout->addLayout(results, 0, 1);
    auto* figures = new QVBoxLayout;
    figures->setSpacing(5);
    layout->addLayout(figures, 1, 0);

    // The surfaces side by side.
    m_tblSurfaces = new QWidget(this);
    m_tblSurfaces->setObjectName(QStringLiteral("tblSurfaces"));
    m_tblSurfaces->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu gets the height of the click, from which it finds the row to copy.
    connect(m_tblSurfaces, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { tableMenu(at.y())->popup(m_tblSurfaces->mapToGlobal(at)); });
    auto* table = new QGridLayout(m_tblSurfaces);
    table->setContentsMargins(0, 0, 0, 0);
    table->setHorizontalSpacing(12);
    table->setVerticalSpacing(5);
    // tabSeparated() and tableMenu() read captions and row bounds from this layout, and count on
    // row 0 holding the surface names and rows 1 to 3 the quantities.
    m_table = table;
    static const char* const rows[] = {"Intercept", "Power", "d90"};
    static const char* const rowTips[] = {
        "Share of the reflected light that reaches the receiver",
        "Sunlight delivered to the receiver, less the receiver's shadow on the dish",
        ("Size of the receiver you need: of this kind, centre and pot height, catching 90 % of the "
         "reflected light"),
    };
    for (int r = 0; r < 3; ++r) {
        auto* caption = new QLabel(QString::fromUtf8(rows[r]), m_tblSurfaces);
        caption->setToolTip(QString::fromUtf8(rowTips[r]));
        table->addWidget(caption, r + 1, 0);
    }
    static const char* const cellNames[] = {"lblIntercept", "lblPower", "lblD90"};
    for (int s = 0; s < kSurfaces; ++s) {
        // Left without text here: showSettings() writes it, as it carries counts taken from the
        // dish.
        m_heads[s] = new QLabel(m_tblSurfaces);
        m_heads[s]->setObjectName(QStringLiteral("lbl") + QString::fromUtf8(kSurfaceRows[s].name));
        m_heads[s]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        table->addWidget(m_heads[s], 0, s + 1);
        for (int r = 0; r < 3; ++r) {
            auto* cell = new QLabel(QStringLiteral("—"), m_tblSurfaces);
            cell->setObjectName(QString::fromUtf8(cellNames[r]) + QString::fromUtf8(kSurfaceRows[s].name));
            cell->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            cell->setTextInteractionFlags(Qt::TextSelectableByMouse);
            cell->setContextMenuPolicy(Qt::NoContextMenu);  // the table's menu, not the label's
            table->addWidget(cell, r + 1, s + 1);
            // Addressed as surface, then quantity, the other way round from the grid's row and
            // column.
            m_cells[s][r] = cell;
        }
    }
    // An empty column after the last surface takes the spare width, so the table's own columns
    // stay together at the left.
    table->setColumnStretch(kSurfaces + 1, 1);
    results->addWidget(m_tblSurfaces);
    results->addSpacing(3);

    m_lblShadow = new QLabel(this);
    m_lblShadow->setObjectName(QStringLiteral("lblShadow"));
    m_lblShadow->setWordWrap(true);
    results->addWidget(m_lblShadow);
    m_lblTrace = new QLabel(this);
    m_lblTrace->setObjectName(QStringLiteral("lblTrace"));
    // Keeps one line of height while the text is empty, so the layout does not jump when the first
    // message comes.
    m_lblTrace->setMinimumHeight(m_lblTrace->fontMetrics().height());
    results->addWidget(m_lblTrace);
    results->addStretch(1);

    auto* chooser = new QHBoxLayout;
    m_cboSurface = new QComboBox(this);
    m_cboSurface->setObjectName(QStringLiteral("cboSurface"));
    for (const SurfaceRow& s : kSurfaceRows) m_cboSurface->addItem(QString::fromUtf8(s.caption));
    m_cboSurface->setCurrentIndex(kDefaultSurface);
    m_cboSurface->setToolTip(QStringLiteral("The surface whose flux map, catch curve and figures are shown"));
    // The pictures and the need and boil texts come from traces already held. A run for the former
    // surface is stopped first, since m_figuring can name one surface at a time; startFigures()
    // then shows kept figures or starts a run.
    connect(m_cboSurface, &QComboBox::currentIndexChanged, this, [this] {
        showPictures();
        showNeedAndBoil();
        stopFigures();
        startFigures();
    });
    auto* chooserLabel = new QLabel(QStringLiteral("Flu&x map and figures of"), this);
    chooserLabel->setObjectName(QStringLiteral("lblSurface"));
    chooserLabel->setBuddy(m_cboSurface);
    chooser->addWidget(chooserLabel);
    chooser->addWidget(m_cboSurface);
    chooser->addStretch(1);
    figures->addLayout(chooser);

    const auto figure = [this, figures](const char* name) {
        auto* label = new QLabel(this);
        label->setObjectName(QString::fromUtf8(name));
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // As wide as the settings above, however long the text.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        figures->addWidget(label);
        return label;
    };
    m_lblNeed = figure("lblNeed");
    m_lblBoil = figure("lblBoil");
    m_lblBest = figure("lblBest");
    m_btnMove = new QPushButton(this);
    m_btnMove->setObjectName(QStringLiteral("btnMoveReceiver"));
    m_btnMove->setToolTip(QStringLiteral("Set the receiver's height to the one that catches the most light"));
    connect(m_btnMove, &QPushButton::clicked, this, [this] {
        // The best height is in metres and the field in the dish's unit. A changed value goes
        // through controlEdited(), so the height then counts as the user's and the dish is traced
        // again.
        if (m_figuresShown) m_txtHeight->setValue(m_figuresShown->best.height / metresPerUnit());
    });
    auto* move = new QHBoxLayout;
    move->addWidget(m_btnMove);
    move->addStretch(1);
    figures->addLayout(move);
    m_lblReaim = figure("lblReaim");
    m_lblFigureRays = figure("lblFigureRays");
    m_lblFigureRays->setText(QStringLiteral("Best height and re-aim from %1 rays a trace.")
                                 .arg(QLocale().toString(static_cast<qulonglong>(kFigureRays))));
    figures->addStretch(1);

    auto* pictures = new QHBoxLayout;
    m_picFlux = new FluxPictureView(this);
    m_picFlux->setObjectName(QStringLiteral("picFlux"));
    m_picCatch = new CatchCurveView(this);
    m_picCatch->setObjectName(QStringLiteral("picCatch"));
    connect(m_picFlux, &BuildPicture::saveRequested, this, [this] {
        emit saveRequested({fluxFile(false), fluxFile(true)});
    });
    connect(m_picCatch, &BuildPicture::saveRequested, this, [this] {
        const QString surface = m_cboSurface->currentText().toLower();
        emit saveRequested({{QStringLiteral("PNG images (*.png)"), QStringLiteral("png"),
                             QStringLiteral("catch curve ") + surface, [this] {
                                 QByteArray bytes;
                                 QBuffer buffer(&bytes);
                                 buffer.open(QIODevice::WriteOnly);
                                 // A grab of the widget, so the saved picture has the size the
                                 // curve has on screen.
                                 m_picCatch->grab().save(&buffer, "PNG");
                                 return bytes;
                             }}});
    });
    pictures->addWidget(m_picFlux, 3);
    pictures->addWidget(m_picCatch, 2);
    layout->addLayout(pictures, 1, 1);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(1, 1);
    // No dish is set yet: these calls bring the fields and texts into their waiting state.
    showSettings();
    showShadow();
    showNeedAndBoil();
    showFigures();
}

double PerformancePage::metresPerUnit() const
{
    // The unit tables count in millimetres and the traces in metres: a centimetre is 10 mm, which
    // gives 0.01.
    return tables::MillimetresPerUnit(m_dish.unit) / 1000;
}

double PerformancePage::focalLength() const
{
    // Zero stands for no dish and keeps a depth of zero away from the formula, which divides by
    // it.
    return m_dish.depth > 0 ? tables::FocalLength(m_dish) : 0;
}

void PerformancePage::setDish(const tables::BuildSettings& settings)
{
    // A call that changes none of these settings must leave a running trace and the finished
    // results alone.
    const bool same = m_haveDish && settings.diameter == m_dish.diameter && settings.depth == m_dish.depth
                      && settings.segments == m_dish.segments && settings.petals == m_dish.petals
                      && settings.unit == m_dish.unit && settings.irradiance == m_dish.irradiance
                      && settings.reflectance == m_dish.reflectance && settings.sunAngle == m_dish.sunAngle;
    if (same) return;
    // Lengths the user typed keep their size in another unit; the others follow the dish.
    const double factor = settings.unit == m_dish.unit ? 1
                                                       : tables::MillimetresPerUnit(m_dish.unit)
                                                             / tables::MillimetresPerUnit(settings.unit);
    // The factor had to be worked out before the old unit is overwritten here. From inches to
    // millimetres it is 25.4 / 1, so a typed 10 becomes 254.
    m_dish = settings;
    // A zero or negative dimension means that there is no dish: restart() then stops the old trace
    // and asks for no new one.
    m_haveDish = settings.diameter > 0 && settings.depth > 0;
    showSettings(factor);
    restart();
}

// The receiver's lengths follow the dish (D/6, the focus, 3/4 of the size) until edited.
void PerformancePage::showSettings(double factor)
{
    // Filling the fields emits their change signals, and controlEdited() ignores those while this
    // is set. Without it the first default would mark a length as the user's and stop it from
    // following the dish.
    m_showing = true;
    const QString suffix = QLatin1Char(' ') + FromView(tables::UnitKey(m_dish.unit));
    const int decimals = tables::LengthDecimals(m_dish.unit);
    // A diameter of 1 keeps the logarithm and the ranges below defined while there is no dish.
    const double d = m_haveDish ? m_dish.diameter : 1;
    // Read before the new decimals and ranges round or clamp them.
    const double size = m_txtSize->value() * factor, height = m_txtHeight->value() * factor,
                 potHeight = m_txtPotHeight->value() * factor;
    for (QDoubleSpinBox* box : {m_txtSize, m_txtHeight, m_txtPotHeight}) {
        box->setDecimals(decimals);
        box->setSuffix(suffix);
        // The step is a hundredth of the diameter's leading power of ten: 1.2 gives 0.01 and 1200
        // gives 10.
        box->setSingleStep(std::pow(10.0, std::floor(std::log10(d)) - 2));
    }
    // The smallest length the field can show, 0.001 at three decimals, so that size and pot height
    // cannot reach zero.
    const double least = std::pow(10.0, -decimals);
    // Lengths left to the user keep what they were (in the new unit); the others follow the
    // dish. A typed length converted to another unit may lie beyond the new dish's range: it
    // is kept, for the user to see, rather than cut to the range.
    const bool follow = m_haveDish;
    const double shownSize = follow && !m_sizeByUser ? analysis::DefaultReceiverSize(m_dish.diameter) : size;
    const double shownHeight = follow && !m_heightByUser ? focalLength() : height;
    // Follows the size shown rather than the dish, so a typed size takes an untouched pot height
    // along with it.
    const double shownPot = follow && !m_potByUser ? analysis::DefaultPotHeight(shownSize) : potHeight;
    // The ranges go first: setValue() clamps to the range in force, and that of the former dish
    // could cut the new length.
    m_txtSize->setRange(least, std::max(d, shownSize));
    m_txtPotHeight->setRange(least, std::max(d, shownPot));
    m_txtHeight->setRange(0, std::max({2 * d, 4 * focalLength(), shownHeight}));
    m_txtSize->setValue(shownSize);
    m_txtHeight->setValue(shownHeight);
    m_txtPotHeight->setValue(shownPot);
    // Greyed for the other receivers, but the value stays for when the pot is chosen again.
    const bool pot = kReceivers[m_cboReceiver->currentIndex()].receiver == Receiver::pot;
    m_txtPotHeight->setEnabled(pot);
    m_lblPotHeight->setEnabled(pot);

    m_heads[0]->setText(QStringLiteral("Smooth"));
    // Two segments make one band: 24 segments read Rings (12), and with 16 petals Facets (16 ×
    // 12). An odd segment is dropped by the integer division.
    const int bands = m_dish.segments / 2;
    m_heads[1]->setText(QStringLiteral("Rings (%1)").arg(bands));
    m_heads[2]->setText(QStringLiteral("Petals (%1)").arg(m_dish.petals));
    m_heads[3]->setText(QStringLiteral("Facets (%1 × %2)").arg(m_dish.petals).arg(bands));
    m_showing = false;
}

void PerformancePage::controlEdited(QWidget* control)
{
    if (m_showing) return;
    // Once marked, a length stays as typed when the dish changes, apart from being converted to a
    // new unit.
    if (control == m_txtSize) m_sizeByUser = true;
    if (control == m_txtHeight) m_heightByUser = true;
    if (control == m_txtPotHeight) m_potByUser = true;
    // The size drives an untouched pot height, and the receiver kind decides whether that field is
    // enabled, so both edits need the fields filled again. The marks above must be set by then, or
    // the typed size would be overwritten with the default.
    if (control == m_txtSize || control == m_cboReceiver) showSettings();
    if (control == m_txtSize || control == m_txtHeight || control == m_txtPotHeight
        || control == m_cboReceiver)
        emit receiverEdited();
    // The figures' traces have rays of their own: more or fewer in the table leave them be.
    restart(control != m_txtRays);
}

SectionReceiver PerformancePage::receiverFor(const tables::BuildSettings& dish) const
{
    SectionReceiver r;
    const Receiver kind = kReceivers[m_cboReceiver->currentIndex()].receiver;
    // The disc and the square share the flat shape; the name is what keeps them apart.
    r.shape = kind == Receiver::ball  ? SectionReceiver::Shape::Ball
              : kind == Receiver::pot ? SectionReceiver::Shape::Pot
                                      : SectionReceiver::Shape::Flat;
    r.name = m_cboReceiver->currentText().toLower();
    const double focal = dish.depth > 0 ? tables::FocalLength(dish) : 0;
    // The defaults come from the dish passed in, not from m_dish or from the rounded fields. Typed
    // lengths are returned as they stand, so that dish has to be in the page's unit.
    r.size = m_sizeByUser ? m_txtSize->value() : analysis::DefaultReceiverSize(dish.diameter);
    r.height = m_heightByUser ? m_txtHeight->value() : focal;
    r.potHeight = m_potByUser ? m_txtPotHeight->value() : analysis::DefaultPotHeight(r.size);
    return r;
}

optics::TraceSettings PerformancePage::traceSettings(Surface surface) const
{
    // Reads the controls as they stand now. What an existing result was traced with has to be
    // taken from its own order, as the controls may have changed since.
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
    // The default angle is put in just to pass the check; parallelSun, set before it, carries what
    // was asked for.
    if (o.parallelSun) dish.sunAngle = tables::BuildSettings().sunAngle;
    return analysis::TraceSettingsFor(tables::CheckedSettings::Of(dish), o);
}

const optics::TraceResult* PerformancePage::result(Surface surface) const
{
    const auto& shown = m_shown[static_cast<std::size_t>(surface)];
    // Null until the surface's first estimate is in. The result is owned by the delivery in
    // m_shown, so the pointer must not be kept past a new trace or the refinement that replaces
    // the estimate.
    return shown ? shown->result.get() : nullptr;
}

bool PerformancePage::isFinal(Surface surface) const
{
    return m_shown[static_cast<std::size_t>(surface)] && m_final[static_cast<std::size_t>(surface)];
}

void PerformancePage::showEvent(QShowEvent* event)
{
    BuildPageWidget::showEvent(event);
    // startTrace() starts the figures as well, so one of the two branches is enough.
    if (m_pending)
        startTrace();
    else
        startFigures();  // when they were given up with the page
}

void PerformancePage::hideEvent(QHideEvent* event)
{
    BuildPageWidget::hideEvent(event);
    // Leaving the page or closing the window gives the trace and the figures up, to start
    // again when the page comes back; a minimised window (a hide by the system) keeps tracing.
    if (event->spontaneous()) return;
    if (m_runner.running()) {
        // A trace given up half way starts over from the estimates when the page is shown, since
        // startTrace() clears what was delivered.
        stopTrace();
        m_pending = true;
    }
    // Figures already finished stay in m_figuresOf; a run cut short is started again from
    // showEvent().
    stopFigures();
}

void PerformancePage::restart(bool newFigures)
{
    // The order is to stop, to forget what no longer holds, and then to start or leave the request
    // to showEvent(). Finished figures are forgotten only with newFigures, which is false when
    // just the ray count has changed.
    stopTrace();
    if (newFigures) {
        stopFigures();
        m_figuresOf = {};
    }
    if (!m_haveDish) return;
    m_pending = true;
    if (isVisible()) startTrace();
}

void PerformancePage::stopTrace()
{
    // Leaves m_pending and the results shown as they are; the callers decide about both.
    m_runner.cancel();
    m_progressTimer.stop();
}

void PerformancePage::stopFigures()
{
    m_figures.cancel();
    // Frees the slot, so that startFigures() can start another run, even for the same surface.
    m_figuring = -1;
}

void PerformancePage::startTrace()
{
    m_pending = false;
    // The old results go before the new settings are checked, so the table does not show values of
    // other settings, even when the new ones are refused below.
    m_shown = {};
    m_final = {};
    m_estimatedSent = false;
    for (int s = 0; s < kSurfaces; ++s) showCell(s);
    m_picFlux->clear();
    m_picCatch->clear();
    showShadow();
    showNeedAndBoil();
    // Stays empty if a surface is refused below, and startFigures() then has nothing to start
    // from.
    m_traced = {};

    // The chosen surface first, the others after it; all four estimated, then all refined.
    std::vector<TraceOrder> orders;
    const int chosen = m_cboSurface->currentIndex();
    // With Petals chosen, index 2, the surfaces are traced in the order 2, 0, 1, 3.
    std::vector<int> order {chosen};
    for (int s = 0; s < kSurfaces; ++s)
        if (s != chosen) order.push_back(s);
    const std::uint64_t full = static_cast<std::uint64_t>(m_txtRays->value());
    // The orders are collected and checked before the runner gets them: if one surface is refused,
    // none is traced.
    try {
        for (int s : order) {
            optics::TraceSettings t = traceSettings(kSurfaceRows[s].surface);
            optics::CheckTraceSettings(t);
            t.rays = std::min(kEstimateRays, full);
            orders.push_back({s, t});
        }
    } catch (const std::exception& e) {
        stopTrace();
        stopFigures();
        // The figures shown belong to earlier settings, so they are taken down along with the
        // table's results.
        m_figuresShown.reset();
        showFigures();
        m_lblTrace->setText(QStringLiteral("Not traced: %1").arg(QString::fromUtf8(e.what())));
        return;
    }
    // Kept for startFigures(), and copied here because the orders are moved into the runner below.
    for (const TraceOrder& o : orders) m_traced[static_cast<std::size_t>(o.surface)] = o.settings;
    if (full > kEstimateRays)
        for (int i = 0; i < kSurfaces; ++i) {
            // A copy, not a reference: push_back() may move the vector's storage. A higher ray
            // count makes eight orders, four estimates followed by four refinements in the same
            // sequence; otherwise the estimates are already final.
            TraceOrder refined = orders[static_cast<std::size_t>(i)];
            refined.settings.rays = full;
            orders.push_back(refined);
        }
    // Set before the runner starts, because onDelivered() compares a delivery's rays with it to
    // tell a final result from an estimate.
    m_fullRays = full;
    m_runner.start(std::move(orders));
    // Beside the trace, not after its first estimate: the figures take the longest.
    startFigures();
    showProgress();
    m_progressTimer.start();
}

void PerformancePage::onDelivered(const TraceDelivery& delivery)
{
    const int surface = delivery.order.surface;
    const auto s = static_cast<std::size_t>(surface);
    // A refinement takes the place of the surface's estimate, so an entry, once filled, stays
    // filled until the next trace.
    m_shown[s] = delivery;
    m_final[s] = delivery.order.settings.rays == m_fullRays;
    showCell(surface);
    if (surface == m_cboSurface->currentIndex()) {
        showPictures();
        showNeedAndBoil();
    }
    showProgress();
    const bool all = std::all_of(m_shown.begin(), m_shown.end(), [](const auto& d) { return d.has_value(); });
    // The test above holds again at each refinement; the flag lets estimated() out once per trace.
    if (all && !m_estimatedSent) {
        m_estimatedSent = true;
        emit estimated();
    }
}

void PerformancePage::onFinished()
{
    m_progressTimer.stop();
    m_lblTrace->setText(
        QStringLiteral("%1 rays per surface.").arg(QLocale().toString(static_cast<qulonglong>(m_fullRays))));
    emit finished();
}

void PerformancePage::onFailed(const QString& message)
{
    // Results delivered before the failure stay in the table, and the message takes the place of
    // the progress text.
    m_progressTimer.stop();
    // Figures of a surface the table cannot show are of no use.
    if (!m_shown[static_cast<std::size_t>(m_cboSurface->currentIndex())]) {
        stopFigures();
        showFigures();
    }
    const QString text = QStringLiteral("The trace stopped: %1").arg(message);
    m_lblTrace->setText(text);
    emit traceFailed(text);
}

void PerformancePage::showCell(int surface)
{
    const auto& shown = m_shown[static_cast<std::size_t>(surface)];
    auto& cells = m_cells[static_cast<std::size_t>(surface)];
    if (!shown) {
        for (QLabel* cell : cells) cell->setText(QStringLiteral("—"));
        return;
    }
    // An estimate in grey until its refinement comes.
    const optics::TraceResult* r = shown->result.get();
    // Starts from the page's palette each time, so a final result goes back to normal text after
    // the estimate's grey.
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
    // The trace gives metres. A size that is not finite means that no receiver of this kind
    // catches 90 %, and the dash stands for that.
    const double d90 = r->d90 / metresPerUnit();
    cells[2]->setText(std::isfinite(d90) && d90 > 0 ? lengthText(d90) : QStringLiteral("—"));
}

QString PerformancePage::lengthText(double inUnit) const
{
    // At least three figures, however small the length.
    const int decimals = inUnit > 0 ? std::max(tables::LengthDecimals(m_dish.unit) - 1,
                                               2 - static_cast<int>(std::floor(std::log10(inUnit))))
                                    : tables::LengthDecimals(m_dish.unit);
    // For 0.0456 the power of ten is -2, so 2 + 2 = 4 decimals are shown; for 12.3 it is 1, which
    // asks for one decimal unless the unit wants more.
    return QLocale().toString(inUnit, 'f', decimals) + QLatin1Char(' ')
           + FromView(tables::UnitKey(m_dish.unit));
}

void PerformancePage::startFigures()
{
    const auto s = static_cast<std::size_t>(m_cboSurface->currentIndex());
    // Takes over the figures kept for the surface, or empties the display when there are none, so
    // that the former surface's do not linger under the new name.
    m_figuresShown = m_figuresOf[s];
    // Once the surface's trace is asked for, which checked its settings.
    if (!m_figuresShown && m_figuring != static_cast<int>(s) && m_traced[s]) {
        // A copy of the settings that were traced, so the figures agree with the table in dish and
        // receiver even if they start later.
        optics::TraceSettings t = *m_traced[s];
        t.rays = kFigureRays;
        t.fluxGrid = 0;
        // One thread a trace: so few rays gain nothing from more, and the page's trace keeps the rest.
        t.threads = 1;
        // Names the surface under which the result will be filed, and marks the run as under way
        // for showFigures().
        m_figuring = static_cast<int>(s);
        m_figures.start(t);
    }
    showFigures();
}

// What the chosen surface's latest trace tells at once: the receiver it needs, and for a
// pot how long its water takes to boil.
void PerformancePage::showNeedAndBoil()
{
    const auto& shown = m_shown[static_cast<std::size_t>(m_cboSurface->currentIndex())];
    if (!shown) {
        m_lblNeed->setText(QStringLiteral("Receiver you need: —"));
        m_lblBoil->setText(QStringLiteral("Boil time: —"));
        return;
    }
    const optics::TraceSettings& t = shown->order.settings;
    const optics::TraceResult& r = *shown->result;
    const QString kind = FromView(analysis::ReceiverKey(t.receiver));
    const QString surface = m_cboSurface->currentText().toLower();
    m_lblNeed->setText(
        std::isfinite(r.d90)
            ? QStringLiteral("Receiver you need: a %1 of %2 catches 90 % of the light the %3 dish reflects.")
                  .arg(kind, lengthText(r.d90 / metresPerUnit()), surface)
            : QStringLiteral("Receiver you need: no %1 on the axis catches 90 % of the light the %2 dish "
                             "reflects.")
                  .arg(kind, surface));
    if (t.receiver != Receiver::pot) {
        m_lblBoil->setText(QStringLiteral("Boil time: for a pot receiver."));
        return;
    }
    analysis::PotOfWater pot;
    // Relies on a pot's order carrying both lengths, including those the user left to follow the
    // dish; they are in metres, as the pot's are.
    pot.diameterM = *t.receiverSize;
    pot.heightM = *t.potHeight;
    // Two litres, or what the pot holds when it holds less.
    pot.litres =
        std::min(2.0, 3.14159265358979323846 / 4 * pot.diameterM * pot.diameterM * pot.heightM * 1000);
    // A pot 0.2 m wide and 0.15 m high holds π / 4 · 0.04 · 0.15 · 1000 = 4.7 L, so the time is
    // for 2 L; one of 0.12 m by 0.09 m holds 1.02 L and is taken full. If the calculation throws,
    // its message is shown in place of the time.
    try {
        const analysis::CookResult c = analysis::Cook(pot, r.powerW, t.irradiance);
        const QLocale locale;
        const QString water = QStringLiteral("%1 L of water from %2 °C")
                                  .arg(locale.toString(pot.litres, 'g', 3), locale.toString(pot.startC));
        // No value in minutesToBoil means that the water does not get there, and neverBoils then
        // gives the reason.
        m_lblBoil->setText(
            c.minutesToBoil
                ? QStringLiteral("Boil time: %1 in %2 min (%3 absorbed, still air).")
                      .arg(water, locale.toString(*c.minutesToBoil, 'f', 1), powerText(c.absorbedPowerW))
                : QStringLiteral("Boil time: %1 never boils: %2.")
                      .arg(water, QString::fromStdString(c.neverBoils)));
    } catch (const std::exception& e) {
        m_lblBoil->setText(QStringLiteral("Boil time: %1").arg(QString::fromUtf8(e.what())));
    }
}

void PerformancePage::showFigures()
{
    if (!m_figuresShown) {
        // m_figuring tells a run under way from none at all, as before a dish is set.
        const QString waiting = m_figuring >= 0 ? QStringLiteral("working it out…") : QStringLiteral("—");
        m_lblBest->setText(QStringLiteral("Best height: ") + waiting);
        m_lblReaim->setText(QStringLiteral("Re-aim: ") + waiting);
        m_btnMove->setText(QStringLiteral("Move the receiver to …"));
        m_btnMove->setEnabled(false);
        return;
    }
    const PageFigures& f = *m_figuresShown;
    const QLocale locale;
    const double best = f.best.height / metresPerUnit();
    const auto& shown = m_shown[static_cast<std::size_t>(m_cboSurface->currentIndex())];
    // The height the shown trace was made with, which the field may have left by now. Until the
    // first estimate is in, the field's value has to do.
    const double at = shown ? *shown->order.settings.receiverHeight / metresPerUnit() : m_txtHeight->value();
    m_lblBest->setText(QStringLiteral("Best height: %1 catches %2 % (%3 % at %4).")
                           .arg(lengthText(best), locale.toString(f.best.intercept * 100, 'f', 1),
                                locale.toString(f.best.givenIntercept * 100, 'f', 1), lengthText(at)));
    m_btnMove->setText(QStringLiteral("Move the receiver to %1").arg(lengthText(best)));
    // Already there as the height field rounds it: nothing to move.
    const double least = std::pow(10.0, -m_txtHeight->decimals());
    // Half a step of the last decimal: at one decimal a best height of 45.73 puts 45.7 in the
    // field, the gap of 0.03 is below 0.05, and the button is greyed.
    m_btnMove->setEnabled(std::abs(best - m_txtHeight->value()) >= least / 2);
    const QString keep = locale.toString(f.reaim.keepShare * 100, 'f', 0);
    m_lblReaim->setText(
        f.reaim.beyondSweep
            ? QStringLiteral("Re-aim: the intercept keeps %1 % of its aimed value for more than %2 min "
                             "(the sun on the equator).")
                  .arg(keep, locale.toString(f.reaim.minutes, 'f', 0))
            : QStringLiteral("Re-aim every %1 min to keep %2 % of the aimed intercept (the sun on the "
                             "equator, where it moves fastest).")
                  .arg(locale.toString(f.reaim.minutes, 'f', 1), keep));
}

void PerformancePage::showPictures()
{
    const int s = m_cboSurface->currentIndex();
    const auto& shown = m_shown[static_cast<std::size_t>(s)];
    // Called before the test below because its text names the chosen surface and has a wording for
    // a missing result too.
    showShadow();
    if (!shown) {
        m_picFlux->clear();
        m_picCatch->clear();
        return;
    }
    // As traced, not as the controls may read by now.
    const optics::TraceSettings& settings = shown->order.settings;
    const QString unit = FromView(tables::UnitKey(m_dish.unit));
    const double toUnit = 1 / metresPerUnit();
    m_picFlux->setView(fluxView(s));
    // A copy is scaled: the delivery's own curve stays in metres, so choosing the surface again
    // does not scale it twice.
    std::vector<double> diameters = shown->curve->diameters;
    for (double& d : diameters) d *= toUnit;
    m_picCatch->setCurve(std::move(diameters), shown->curve->shares, *settings.receiverSize * toUnit, unit,
                         FromView(analysis::ReceiverKey(settings.receiver)));
}

void PerformancePage::showProgress()
{
    // Leaves the text alone when nothing runs, so that the closing message of onFinished() or
    // onFailed() stays.
    if (!m_runner.running()) return;
    const QLocale locale;
    const bool all = std::all_of(m_shown.begin(), m_shown.end(), [](const auto& d) { return d.has_value(); });
    // Orders count alike, whatever their rays: with 8 orders, 5 done and the sixth half way, 100 ·
    // 5.5 / 8 shows 68 %. The max() keeps an empty run from dividing by zero.
    const int percent =
        static_cast<int>(100 * (m_runner.ordersDone() + m_runner.share()) / std::max(1, m_runner.orders()));
    m_lblTrace->setText(
        all ? QStringLiteral("First estimate from %1 rays; refining to %2 rays per surface... %3 %")
                  .arg(locale.toString(static_cast<qulonglong>(kEstimateRays)),
                       locale.toString(static_cast<qulonglong>(m_fullRays)))
                  .arg(percent)
            : QStringLiteral("Tracing... %1 %").arg(percent));
}

drawing::FluxView PerformancePage::fluxView(int surface) const
{
    // The surface must have a delivery; both showPictures() and the callback of fluxFile() test
    // for one first.
    const TraceDelivery& shown = *m_shown[static_cast<std::size_t>(surface)];
    return drawing::FluxViewOf(shown.order.settings, *shown.result, FromView(tables::UnitKey(m_dish.unit)),
                               1 / metresPerUnit());
}

// The power counts only the light the receiver's shadow lets reach the dish, where the
// Properties page's is all the sunlight on the aperture: say by how much they differ.
void PerformancePage::showShadow()
{
    const int s = m_cboSurface->currentIndex();
    const auto& shown = m_shown[static_cast<std::size_t>(s)];
    const QString lead = QStringLiteral("Power is after the receiver's shadow on the dish");
    if (!shown) {
        m_lblShadow->setText(lead + QLatin1Char('.'));
        return;
    }
    const optics::TraceSettings& t = shown->order.settings;
    const optics::TraceResult& r = *shown->result;
    // What the dish would reflect without the shadow: 1000 W/m² on 2 m² at a reflectance of 0.85,
    // aimed straight, is 1700 W, of which a shading of 0.03 takes 51 W. A tracking error thins the
    // light by its cosine, which needs radians.
    const double sunlit = t.irradiance * std::cos(t.trackingErrorDeg * 3.14159265358979323846 / 180)
                          * t.reflectance * r.apertureArea;
    m_lblShadow->setText(QStringLiteral("%1: it takes %2 (%3 %) of the %4 the %5 dish would reflect.")
                             .arg(lead, powerText(sunlit * r.shading),
                                  QLocale().toString(r.shading * 100, 'f', 1), powerText(sunlit),
                                  m_cboSurface->currentText().toLower()));
}

QString PerformancePage::tabSeparated(int row) const
{
    const auto line = [](const QStringList& cells) {
        return cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
    };
    // The first heading is empty because it stands above the captions of the rows.
    QStringList heads {QString()};
    for (const QLabel* head : m_heads) heads << head->text();
    QString out = line(heads);
    for (int r = 0; r < 3; ++r) {
        // A negative row means the whole table; a single row still comes with the headings.
        if (row >= 0 && r != row) continue;
        QStringList cells {qobject_cast<QLabel*>(m_table->itemAtPosition(r + 1, 0)->widget())->text()};
        // The cells go out as shown, rounded and with their units, where csv() writes the numbers
        // in full.
        for (const auto& column : m_cells) cells << column[static_cast<std::size_t>(r)]->text();
        out += line(cells);
    }
    return out;
}

QMenu* PerformancePage::tableMenu(int y)
{
    // Stays -1 for a click on the headings, and copying the row then copies the whole table.
    int row = -1;
    for (int r = 0; r < 3; ++r) {
        const QRect cell = m_table->cellRect(r + 1, 0);
        if (y >= cell.top() - m_table->verticalSpacing() / 2
            && y <= cell.bottom() + m_table->verticalSpacing() / 2)
            row = r;
    }
    // The row is captured by value, because the menu is still open after this method has returned.
    return TableMenu(
        m_tblSurfaces,
        [this, row](bool all) { QApplication::clipboard()->setText(tabSeparated(all ? -1 : row)); },
        [this] { emit saveRequested({csvFile()}); });
}

QByteArray PerformancePage::csv() const
{
    const std::string unit(tables::UnitKey(m_dish.unit));
    // One line of the file: its key, its unit, how to read the value from a result, and the factor
    // from the trace's unit to the column's.
    struct Quantity {
        const char* key;
        std::string unit;
        double (*value)(const optics::TraceResult&);
        double scale;
    };
    const Quantity quantities[] = {
        {"intercept", "", [](const optics::TraceResult& r) { return r.intercept; }, 1},
        {"intercept_error", "", [](const optics::TraceResult& r) { return r.interceptError; }, 1},
        {"shading", "", [](const optics::TraceResult& r) { return r.shading; }, 1},
        {"receiver_power_w", "W", [](const optics::TraceResult& r) { return r.powerW; }, 1},
        {"d90", unit, [](const optics::TraceResult& r) { return r.d90; }, 1 / metresPerUnit()},
        {"rays", "", [](const optics::TraceResult& r) { return static_cast<double>(r.rays); }, 1},
    };
    std::string out = "quantity,unit";
    // The headings follow kSurfaceRows and the values below follow m_shown; the columns match
    // because both hold the surfaces in the same order.
    for (const SurfaceRow& s : kSurfaceRows)
        out += "," + QString::fromUtf8(s.caption).toLower().toStdString();
    out += "\r\n";
    for (const Quantity& q : quantities) {
        out += std::string(q.key) + "," + q.unit;
        for (const auto& shown : m_shown) {
            // A surface without a result becomes HUGE_VAL, and a d90 that cannot be reached is not
            // finite either. Both leave an empty field, so the columns still line up.
            const double v = shown ? q.value(*shown->result) * q.scale : HUGE_VAL;
            out += "," + (std::isfinite(v) ? tables::ExactNumber(v) : std::string());
        }
        out += "\r\n";
    }
    return QByteArray::fromStdString(out);
}

PageFile PerformancePage::fluxFile(bool svg) const
{
    // The surface is fixed when the entry is made, so the suggested name and the picture agree
    // even if another surface is chosen before saving. Whether it has a result is asked at the
    // time of saving.
    const int s = m_cboSurface->currentIndex();
    return {svg ? QStringLiteral("SVG files (*.svg)") : QStringLiteral("PNG images (*.png)"),
            svg ? QStringLiteral("svg") : QStringLiteral("png"),
            QStringLiteral("flux ") + m_cboSurface->currentText().toLower(), [this, s, svg] {
                if (!m_shown[static_cast<std::size_t>(s)])
                    throw std::runtime_error("the flux map is not traced yet");
                return svg ? drawing::FluxSvg(fluxView(s)) : drawing::FluxPng(fluxView(s));
            }};
}

PageFile PerformancePage::csvFile() const
{
    // The callback refers to the page, so it has to run while the page exists; it writes the
    // results held at that moment.
    return {QStringLiteral("CSV files (*.csv)"), QStringLiteral("csv"), QStringLiteral("performance"),
            [this] { return csv(); }};
}

std::vector<PageFile> PerformancePage::pageFiles() const
{
    return {fluxFile(false), fluxFile(true), csvFile()};
}

}  // namespace orvanta
