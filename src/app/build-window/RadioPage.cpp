/*
 * Turns the dish and the page's own controls into antenna figures, a pattern picture and a count
 * of pieces. Each change, from setDish or from a control, goes through showUnits and restart to
 * compute, which shows the figures in the same call and then queues three background steps whose
 * results come back through onDelivered. m_pending remembers a change made while the page is
 * hidden, so that showEvent can compute it. m_showing keeps the page's own writes to the boxes
 * from counting as edits. m_result and m_computed belong together: later deliveries are labelled
 * from them, not from the controls.
 */
#include "RadioPage.h"

#include "app/toolkit/NumberBox.h"
#include "app/toolkit/ViewText.h"

#include "analysis/RadioMapping.h"
#include "analysis/TraceMapping.h"
#include "analysis/TraceOptions.h"
#include "tables/Units.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace orvanta {

using optics::Surface;

namespace {

// clang-format off
constexpr Surface kSurfaces[] = {Surface::smooth, Surface::rings, Surface::petals, Surface::facets};
// Same order as kSurfaces: the surface box is filled from these captions and its index is looked
// up in kSurfaces, so the two must change together.
constexpr const char* kSurfaceCaptions[] = {"Smooth", "Rings", "Petals", "Facets"};
// clang-format on
constexpr int kDefaultSurface = 1;  // rings: the dish the tables describe
// Below zero because 0 is itself a q that can be typed. One step of the box's two decimals is
// enough to tell them apart.
constexpr double kNoQ = -0.01;  // the q box's least: q from the edge illumination

// Common square meshes, pitch and wire in mm.
struct MeshRow {
    // A pitch of 0 stands for no mesh, and options() then leaves the mesh unset.
    const char* caption;
    double pitchMm, wireMm;
};
// The row number is the index in the mesh box, so a row can be added or moved here without a
// change elsewhere.
constexpr MeshRow kMeshes[] = {
    {"None, a solid surface", 0, 0},
    {"Window screen, 1.6 mm, wire 0.28 mm", 1.6, 0.28},
    {"¼ in hardware cloth, wire 0.64 mm", 6.35, 0.64},
    {"½ in hardware cloth, wire 1 mm", 12.7, 1.0},
    {"1 in welded mesh, wire 1.6 mm", 25.4, 1.6},
};

QString fixed(double v, int decimals)
{
    return QLocale().toString(v, 'f', decimals).replace(QLatin1Char('-'), QChar(0x2212));
}

// Ten beamwidths either side, in whole steps, within the half space.
double spanFor(const optics::RadioResult& r)
{
    // Without a beamwidth, 90 stands in; ten times that passes every step, so the full half space
    // is shown.
    const double beam = r.hpbwDeg.value_or(90);
    for (double span : {2.0, 5.0, 10.0, 20.0, 30.0, 45.0})
        if (10 * beam <= span) return span;
    // Reached by beams wider than 4.5°. A beam of 1.5° needs 15° and gets the 20° step, while one
    // of 5° needs 50° and ends here.
    return 90;
}

}  // namespace

RadioPage::RadioPage(QWidget* parent)
    : BuildPageWidget(parent)
{
    // The runner is connected before the controls are built, but nothing is started until a dish
    // has been set and the page is visible.
    connect(&m_jobs, &BackgroundJobs::delivered, this, &RadioPage::onDelivered);
    connect(&m_jobs, &BackgroundJobs::finished, this, [this] {
        m_lblStatus->clear();
        emit finished();
    });
    // The label is set first so that the signal carries the very text the page shows.
    connect(&m_jobs, &BackgroundJobs::failed, this, [this](const QString& message) {
        m_lblStatus->setText(QStringLiteral("The pattern stopped: %1").arg(message));
        emit failed(m_lblStatus->text());
    });
    buildControls();
}

// Members go in reverse order of declaration, so m_jobs, the last one, is destroyed before the
// result and settings its deliveries use. The child widgets go later still, with the QWidget base.
RadioPage::~RadioPage() = default;

// Makes the controls with their signals already connected, so filling them calls controlEdited
// many times. That does nothing while m_lblStatus is null, which is why the status label has to be
// made after every control.
void RadioPage::buildControls()
{
    // The settings and the bars in a column; beside them the pattern with the figures under it,
    // where the texts have the width to wrap into few lines: both fit the window's least height.
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    layout->addLayout(top, 1);
    auto* column = new QVBoxLayout;
    top->addLayout(column);

    auto* grid = new QGridLayout;
    int row = 0;
    // Adds one captioned row and moves on to the next. The label is the control's buddy, so the
    // letter marked with & in the caption takes the focus to the control.
    const auto addRow = [&](const QString& caption, const QString& name, QWidget* a, QWidget* b = nullptr) {
        auto* label = new QLabel(caption, this);
        label->setObjectName(QStringLiteral("lbl") + name);
        label->setBuddy(a);
        grid->addWidget(label, row, 0, Qt::AlignRight);
        if (b) {
            grid->addWidget(a, row, 1);
            grid->addWidget(b, row, 2);
        } else {
            grid->addWidget(a, row, 1, 1, 2);
        }
        ++row;
        return label;
    };
    const auto number = [this](const QString& name, int decimals, double lo, double hi,
                               const QString& suffix) {
        auto* box = MakeNumberBox(this, name, decimals, lo, hi, suffix);
        connect(box, &QDoubleSpinBox::valueChanged, this, &RadioPage::controlEdited);
        return box;
    };
    // Connects the box before the callers below add their items; the first item added moves the
    // index from -1 to 0 and already sends a signal.
    const auto choice = [this](const QString& name, std::initializer_list<const char*> items) {
        auto* box = new QComboBox(this);
        box->setObjectName(QStringLiteral("cbo") + name);
        for (const char* item : items) box->addItem(QString::fromUtf8(item));
        connect(box, &QComboBox::currentIndexChanged, this, &RadioPage::controlEdited);
        return box;
    };

    m_cboSurface = choice(QStringLiteral("Surface"), {});
    for (const char* c : kSurfaceCaptions) m_cboSurface->addItem(QString::fromUtf8(c));
    m_cboSurface->setCurrentIndex(kDefaultSurface);
    m_cboSurface->setToolTip(QStringLiteral("The surface as built: its pieces' own shape sets the phase"));
    addRow(QStringLiteral("&Surface"), QStringLiteral("Surface"), m_cboSurface);

    m_txtFrequency = number(QStringLiteral("Frequency"), 3, 1, 300000, QStringLiteral(" MHz"));
    m_txtFrequency->setValue(kDefaultMhz);
    m_txtFrequency->setToolTip(QStringLiteral("1 MHz to 300 GHz"));
    addRow(QStringLiteral("Frequenc&y"), QStringLiteral("Frequency"), m_txtFrequency);

    // The range stops short of 0 dB, so the rim is always lit more weakly than the reference.
    m_txtEdge = number(QStringLiteral("Edge"), 1, -100, -0.1, QStringLiteral(" dB"));
    m_txtEdge->setSingleStep(0.5);
    m_txtEdge->setValue(-10);
    m_txtEdge->setToolTip(
        QStringLiteral("The rim's illumination, feed taper plus space loss, which chooses the "
                       "feed's q"));
    addRow(QStringLiteral("E&dge illumination"), QStringLiteral("Edge"), m_txtEdge);

    // The least value shows as "from the edge", and options() then gives no q at all. Typing 0 or
    // more passes a q and, through showUnits, greys out the edge illumination.
    m_txtFeedQ = number(QStringLiteral("FeedQ"), 2, kNoQ, 10000, QString());
    m_txtFeedQ->setSpecialValueText(QStringLiteral("from the edge"));
    m_txtFeedQ->setSingleStep(0.1);
    m_txtFeedQ->setValue(kNoQ);
    m_txtFeedQ->setToolTip(
        QStringLiteral("The feed's power pattern 2(q+1) cos^q, in place of the edge illumination"));
    addRow(QStringLiteral("Feed e&xponent q"), QStringLiteral("FeedQ"), m_txtFeedQ);

    m_txtFeedAt = number(QStringLiteral("FeedAt"), 3, 0, 1e6, QString());
    m_txtFeedAt->setSpecialValueText(QStringLiteral("best place"));
    m_txtFeedAt->setToolTip(
        QStringLiteral("Height of the feed's phase centre above the vertex; at the least, where "
                       "the gain is most"));
    addRow(QStringLiteral("Feed &place"), QStringLiteral("FeedAt"), m_txtFeedAt);
    // Stepping off "best place" starts at the focus, not a hair above the vertex.
    connect(m_txtFeedAt, &QDoubleSpinBox::valueChanged, this, [this](double value) {
        // Without a dish the focal length is 0, no value lies below half of it, and the jump
        // cannot happen.
        const double focal = m_haveDish ? tables::FocalLength(m_dish) : 0;
        // With a focal length of 0.5, a step from 0 to 0.01 lies under 0.25 and jumps to 0.5,
        // while a typed 0.4 stays as it is.
        const bool leftBest = m_lastFeedAt == m_txtFeedAt->minimum() && value < focal / 2;
        // Stored before setValue below, which calls this handler again: the nested call then sees
        // that the box has already left its minimum and does not jump a second time. It is also
        // kept up to date while m_showing is set, when only the jump is held back.
        m_lastFeedAt = value;
        if (!m_showing && leftBest && value > m_txtFeedAt->minimum()) m_txtFeedAt->setValue(focal);
    });

    m_txtBlockage = number(QStringLiteral("Blockage"), 3, 0, 1e6, QString());
    m_txtBlockage->setToolTip(QStringLiteral("Diameter of the feed and its support seen from the dish"));
    addRow(QStringLiteral("Blo&ckage"), QStringLiteral("Blockage"), m_txtBlockage);

    m_cboMesh = choice(QStringLiteral("Mesh"), {});
    for (const MeshRow& m : kMeshes) m_cboMesh->addItem(QString::fromUtf8(m.caption));
    m_cboMesh->setToolTip(
        QStringLiteral("A square mesh as a wire grid: a standard approximation, valid for holes "
                       "much smaller than the wavelength"));
    addRow(QStringLiteral("Mesh si&ze"), QStringLiteral("Mesh"), m_cboMesh);
    column->addLayout(grid);
    column->addSpacing(8);
    m_picEfficiency = new EfficiencyBars(this);
    m_picEfficiency->setObjectName(QStringLiteral("picEfficiency"));
    column->addWidget(m_picEfficiency);
    column->addStretch(1);

    // The figures: the gains beside the beam, the feed and the count.
    const auto label = [this](const QString& name) {
        auto* l = new QLabel(this);
        l->setObjectName(QStringLiteral("lbl") + name);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        l->setWordWrap(true);
        return l;
    };
    // The gains are a small table of fixed shape, so they keep their width, and the texts beside
    // them take the rest of the row and wrap.
    m_lblGain = label(QStringLiteral("Gain"));
    m_lblGain->setWordWrap(false);
    m_lblBeam = label(QStringLiteral("Beam"));
    m_lblFeedFigures = label(QStringLiteral("FeedFigures"));
    m_lblForLoss = label(QStringLiteral("ForLoss"));
    auto* texts = new QVBoxLayout;
    for (QLabel* l : {m_lblBeam, m_lblFeedFigures, m_lblForLoss}) texts->addWidget(l);
    auto* figures = new QHBoxLayout;
    figures->addWidget(m_lblGain, 0, Qt::AlignTop);
    figures->addSpacing(8);
    figures->addLayout(texts, 1);

    m_picPattern = new PatternPictureView(this);
    m_picPattern->setObjectName(QStringLiteral("picPattern"));
    auto* right = new QVBoxLayout;
    right->addWidget(m_picPattern, 1);
    right->addLayout(figures);
    top->addSpacing(8);
    top->addLayout(right, 1);
    m_lblStatus = new QLabel(this);
    m_lblStatus->setObjectName(QStringLiteral("lblStatus"));
    // Holds a line's height even when the text is empty, so that the page does not shift as the
    // status comes and goes.
    m_lblStatus->setMinimumHeight(m_lblStatus->fontMetrics().height());
    layout->addWidget(m_lblStatus);
    showUnits();
    clearFigures(QString());
}

void RadioPage::setDish(const tables::BuildSettings& settings)
{
    // Only these five fields start new work; a change of another setting alone returns here and
    // leaves m_dish as it was. Without a usable dish nothing counts as the same, so the next call
    // always goes through.
    const bool same = m_haveDish && settings.diameter == m_dish.diameter && settings.depth == m_dish.depth
                      && settings.segments == m_dish.segments && settings.petals == m_dish.petals
                      && settings.unit == m_dish.unit;
    if (same) return;
    m_dish = settings;
    // Both lengths must be above zero. showUnits relies on it for its logarithm, and compute does
    // no work without it.
    m_haveDish = settings.diameter > 0 && settings.depth > 0;
    showUnits();
    restart();
}

// The lengths in the dish's unit; the feed's typed place follows the focus until edited.
void RadioPage::showUnits()
{
    // Narrowing a range can clamp a box's value and send valueChanged. The flag makes
    // controlEdited ignore that, which would otherwise call back into this method.
    m_showing = true;
    const tables::LengthUnit u = m_dish.unit;
    const QString suffix = QLatin1Char(' ') + FromView(tables::UnitKey(u));
    const int decimals = tables::LengthDecimals(u);
    const double d = m_haveDish ? m_dish.diameter : 1;
    const double focal = m_haveDish ? tables::FocalLength(m_dish) : 0.25;
    for (QDoubleSpinBox* box : {m_txtFeedAt, m_txtBlockage}) {
        box->setSuffix(suffix);
        // Set before the ranges below, because the box rounds its limits to the decimals it has at
        // the time.
        box->setDecimals(decimals);
        // A step is a hundredth of the diameter's power of ten: 0.01 for a diameter of 1.2, and 1
        // for one of 120.
        box->setSingleStep(std::pow(10.0, std::floor(std::log10(d)) - 2));
    }
    // Leaves room well past the focus for deep and shallow dishes alike: for D = 1 the limit is 2
    // with a focal length of 0.25, and 2.4 with one of 0.6.
    m_txtFeedAt->setRange(0, std::max(2 * d, 4 * focal));
    m_txtBlockage->setRange(0, d);
    // A given q takes the place of the edge illumination.
    m_txtEdge->setEnabled(m_txtFeedQ->value() == m_txtFeedQ->minimum());
    m_showing = false;
}

// A box at its least value leaves its option unset, which is how "from the edge" and "best place"
// reach the analysis.
analysis::RadioOptions RadioPage::options() const
{
    analysis::RadioOptions o;
    o.frequencyMhz = m_txtFrequency->value();
    o.edgeIlluminationDb = m_txtEdge->value();
    if (m_txtFeedQ->value() > m_txtFeedQ->minimum()) o.feedQ = m_txtFeedQ->value();
    if (m_txtFeedAt->value() > m_txtFeedAt->minimum()) o.feedAt = m_txtFeedAt->value();
    o.blockage = m_txtBlockage->value();
    const MeshRow& mesh = kMeshes[m_cboMesh->currentIndex()];
    if (mesh.pitchMm > 0) {
        // The table is in millimetres but the options are in the dish's unit: at 10 mm to the
        // unit, a pitch of 6.35 mm becomes 0.635.
        const double mm = tables::MillimetresPerUnit(m_dish.unit);
        o.mesh = mesh.pitchMm / mm;
        o.wire = mesh.wireMm / mm;
    }
    return o;
}

std::optional<Surface> RadioPage::surface() const
{
    return kSurfaces[m_cboSurface->currentIndex()];
}

void RadioPage::controlEdited()
{
    // The controls speak while they are made, before the last of them is there.
    if (m_showing || !m_lblStatus) return;
    // Comes before restart because a typed q must switch the edge box off, and a cleared one must
    // switch it on again.
    showUnits();
    restart();
}

void RadioPage::showEvent(QShowEvent* event)
{
    BuildPageWidget::showEvent(event);
    // Only a change still waiting is computed; figures that were complete when the page was left
    // stay as they are.
    if (m_pending) compute();
}

void RadioPage::hideEvent(QHideEvent* event)
{
    BuildPageWidget::hideEvent(event);
    // Leaving the page gives the pattern up, to start again when the page comes back.
    if (event->spontaneous() || !m_jobs.running()) return;
    m_jobs.cancel();
    m_pending = true;
}

// Marks the change before looking at visibility, so that a hidden page keeps it for showEvent.
// Several changes made while hidden lead to one computation, from the latest settings.
void RadioPage::restart()
{
    m_jobs.cancel();
    m_pending = true;
    if (isVisible()) compute();
}

// Works in two parts: the figures here, blocking the caller, then the pattern and the counts as
// background steps. Must run on the window's thread, as it reads the controls and writes the
// labels.
void RadioPage::compute()
{
    m_pending = false;
    m_jobs.cancel();
    if (!m_haveDish) return;
    optics::RadioSettings s;
    // Settings that are refused and a computation that fails both arrive as exceptions. The old
    // result is dropped, so result() is empty and the reason stands in the status line.
    try {
        s = analysis::RadioSettingsFor(tables::CheckedSettings::Of(m_dish), surface(), options());
        m_result = optics::Radio(s);
    } catch (const std::exception& e) {
        m_result.reset();
        clearFigures(QStringLiteral("Not computed: %1").arg(QString::fromUtf8(e.what())));
        emit failed(m_lblStatus->text());
        return;
    }
    // Stored only once the result is in, because showFigures and onDelivered read the focal
    // length, surface and frequency of the figures from it.
    m_computed = s;
    showFigures(*m_result);
    emit computed();

    // The pattern, then the counts the surface has (the facets both).
    std::vector<BackgroundJobs::Step> steps;
    const std::vector<double> angles = analysis::PatternAngles(s, spanFor(*m_result));
    // The steps hold copies of the settings and angles, so a later change to the page cannot alter
    // work under way. The result travels without its type, and onDelivered casts it back by step
    // number; the two must agree.
    steps.push_back([s, angles](const optics::TraceControl& control) {
        return std::shared_ptr<const void>(
            std::make_shared<const optics::RadioPattern>(optics::ComputeRadioPattern(s, angles, control)));
    });
    const bool segments = s.surface == Surface::rings || s.surface == Surface::facets;
    const bool petals = s.surface == Surface::petals || s.surface == Surface::facets;
    // An ellipsis marks a count still to come and an empty text one the surface does not have. For
    // facets, the line first shows the segments followed by "…", until the petals arrive.
    m_countText[0] = segments ? QStringLiteral("…") : QString();
    m_countText[1] = petals ? QStringLiteral("…") : QString();
    for (int kind : {0, 1}) {
        // A count that does not apply still takes up a step, with a null result, so that step 1 is
        // always segments and step 2 always petals. For petals alone, step 1 is the empty one.
        if (kind == 0 ? !segments : !petals) {
            steps.push_back([](const optics::TraceControl&) { return std::shared_ptr<const void>(); });
            continue;
        }
        steps.push_back([s, kind](const optics::TraceControl& control) {
            return std::shared_ptr<const void>(std::make_shared<const optics::RadioSearchResult>(
                kind == 0 ? optics::SegmentsForLoss(kLossDb, s, control)
                          : optics::PetalsForLoss(kLossDb, s, control)));
        });
    }
    m_lblStatus->setText(QStringLiteral("Computing the pattern…"));
    m_jobs.start(std::move(steps));
}

// Empties the views and puts the reason in the status line. It does not touch m_result, which the
// caller resets itself.
void RadioPage::clearFigures(const QString& why)
{
    m_lblGain->setText(QStringLiteral("Gain —"));
    m_picEfficiency->clear();
    m_lblBeam->clear();
    m_lblFeedFigures->clear();
    m_lblForLoss->clear();
    m_picPattern->clear();
    m_lblStatus->setText(why);
}

void RadioPage::showFigures(const optics::RadioResult& r)
{
    const QLocale locale;
    const QString unit = FromView(tables::UnitKey(m_dish.unit));
    // The result's lengths are in metres; in centimetres this factor is 100.
    const double toUnit = 1 / analysis::MetresPerUnit(m_dish.unit);
    const int places = tables::LengthDecimals(m_dish.unit);
    m_lblGain->setText(
        QStringLiteral("<table cellspacing=0 cellpadding=1>"
                       "<tr><td>Gain as built&nbsp;&nbsp;</td><td align=right><b>%1 dBi</b></td></tr>"
                       "<tr><td>Smooth dish</td><td align=right>%2 dBi</td></tr>"
                       "<tr><td>Ideal, 100 %</td><td align=right>%3 dBi</td></tr></table>")
            .arg(fixed(r.gainDbi, 2), fixed(r.gainSmoothDbi, 2), fixed(r.gainIdealDbi, 2)));
    m_picEfficiency->setBars({{QStringLiteral("Illumination"), r.efficiencyIllumination},
                              {QStringLiteral("Spillover"), r.efficiencySpillover},
                              {QStringLiteral("Surface"), r.efficiencySurface},
                              {QStringLiteral("Blockage"), r.efficiencyBlockage},
                              {QStringLiteral("Mesh"), r.efficiencyMesh},
                              {QStringLiteral("Aperture efficiency"), r.efficiency}});
    QString beam = r.hpbwDeg ? QStringLiteral("Half-power beamwidth %1°").arg(fixed(*r.hpbwDeg, 2))
                             : QStringLiteral("The beam is wider than the half space");
    if (r.firstSidelobeDb) beam += QStringLiteral(", first sidelobe %1 dB").arg(fixed(*r.firstSidelobeDb, 1));
    if (r.meshLeakDb) beam += QStringLiteral("; through the mesh %1 dB").arg(fixed(*r.meshLeakDb, 1));
    m_lblBeam->setText(beam + QLatin1Char('.'));
    // A rim that gets no light has no finite level in dB, so it is told in words.
    const QString edge =
        std::isfinite(r.edgeIlluminationDb)
            ? QStringLiteral("lit at ") + fixed(r.edgeIlluminationDb, 1) + QStringLiteral(" dB")
            : QStringLiteral("not lit (past 90°)");
    // The first call's nine values fill %1 to %9, with the unit going in wherever %5 stands, and
    // the second call fills %10 and %11. A value added in between shifts all the numbers after it.
    m_lblFeedFigures->setText(
        QStringLiteral("Feed q %1; the rim %2° from the focus, %3.\n"
                       "Best place %4 %5 above the vertex (the focus: %6 %5, %7 dBi); a quarter wave off "
                       "loses %8 dB.\n"
                       "Surface rms %9 %5: Ruze's estimate %10 dB, integrated %11 dB.")
            .arg(fixed(r.feedQ, 2), fixed(r.edgeAngleDeg, 1), edge, fixed(r.bestFeedAt * toUnit, places),
                 unit, fixed(m_computed.focalLength * toUnit, places), fixed(r.gainAtDesignFocusDbi, 2),
                 fixed(r.defocusLossQuarterWaveDb, 2), locale.toString(r.surfaceRms * toUnit, 'g', 3))
            .arg(fixed(r.ruzeLossDb, 3), fixed(r.surfaceLossDb, 3)));
    // Also clears the counts of the previous settings, which would otherwise stand beside the new
    // figures until the first count is delivered.
    m_lblForLoss->setText(m_computed.surface == Surface::smooth
                              ? QStringLiteral("The smooth dish has no pieces to count.")
                              : QString());
}

void RadioPage::onDelivered(int step, const std::shared_ptr<const void>& result)
{
    // After a refused change there are no figures for a delivery to belong to.
    if (!m_result) return;
    if (step == 0) {
        const auto& pattern = *std::static_pointer_cast<const optics::RadioPattern>(result);
        // Petals make the dish differ around its axis, so for these two surfaces the picture is
        // asked for two planes.
        const bool twoPlanes = m_computed.surface == Surface::petals || m_computed.surface == Surface::facets;
        m_picPattern->setView(drawing::PatternViewOf(
            pattern, *m_result, twoPlanes,
            QStringLiteral("Pattern at %1 MHz").arg(QString::number(m_computed.frequency / 1e6, 'g', 9))));
        m_lblStatus->setText(
            QStringLiteral("Counting the pieces for %1 dB…").arg(QLocale().toString(kLossDb)));
        return;
    }
    // The null result of a step that does not apply to this surface.
    if (!result) return;
    const auto& found = *std::static_pointer_cast<const optics::RadioSearchResult>(result);
    const bool segments = step == 1;
    const QString what = segments ? QStringLiteral("segments") : QStringLiteral("petals");
    m_countText[segments ? 0 : 1] =
        found.found
            ? QStringLiteral("%1 %2 (%3 dB)").arg(found.value).arg(what, fixed(found.surfaceLossDb, 2))
            : QStringLiteral("no count of %1 is enough").arg(what);
    // The line is put together anew at each delivery from both texts, leaving out the empty one,
    // so rings show segments alone and facets show both.
    QStringList counts;
    for (const QString& t : m_countText)
        if (!t.isEmpty()) counts << t;
    m_lblForLoss->setText(QStringLiteral("For at most %1 dB of surface loss: %2.")
                              .arg(QLocale().toString(kLossDb), counts.join(QStringLiteral(", "))));
}

}  // namespace orvanta
