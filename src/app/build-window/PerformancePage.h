#pragma once

// The Performance page: how well the dish of the Build window works as built, by the ray
// tracer. How data flows through it:
// - In: the dish (setDish: D, d, S, petals, unit, irradiance, reflectance) from the Build
//   window, and the page's own receiver, error and ray settings.
// - Every change starts a trace on the page's TraceRunner at once: a first estimate of each
//   of the four surfaces from kEstimateRays rays, then each refined to the full count. A new
//   change takes the place of the trace under way. Nothing is traced while the page is
//   hidden: leaving it, or closing the window, stops the trace, and it starts again when the
//   page comes back.
// - Beside that trace the chosen surface's figures start on the page's FigureRunner, from
//   kFigureRays rays a trace: the receiver's best height (with a button moving the receiver
//   there) and the re-aim interval. They are kept by surface until a change they see (the
//   rays are not one), and stop with the page as the trace does. The receiver you need
//   (d90) and a pot's boil time follow each delivered trace of the chosen surface at once.
// - Out: the surfaces side by side (intercept, power, d90), the chosen surface's flux map
//   (the picture of orvanta-build flux) and its catch curve; Save gives the flux map (PNG,
//   SVG) or the table's rows (CSV), and each picture and the table has its context menu.

#include "BuildCrossSection.h"
#include "BuildPageWidget.h"
#include "CatchCurveView.h"
#include "FluxPictureView.h"
#include "TraceRunner.h"

#include "optics/Optics.h"
#include "tables/BuildSettings.h"

#include <QTimer>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

class QComboBox;
class QDoubleSpinBox;
class QGridLayout;
class QLabel;
class QMenu;
class QPushButton;
class QSpinBox;

namespace orvanta {

class PerformancePage : public BuildPageWidget {
    Q_OBJECT
public:
    static constexpr std::uint64_t kEstimateRays = 100000;
    // Rays of each of the many traces behind the best height and the re-aim interval.
    static constexpr std::uint64_t kFigureRays = 10000;
    static constexpr int kSurfaces = 4;  // smooth, rings, petals, facets, in optics' order

    // trace: what runs each trace (optics::Trace unless given); figures: what works out the
    // best height and the re-aim (the optics and analysis libraries' unless given).
    explicit PerformancePage(QWidget* parent = nullptr, TraceRunner::TraceFunction trace = {},
                             FigureRunner::Work figures = {});
    // Gives up the trace under way and waits for the runner's worker to end.
    ~PerformancePage() override;

    // The dish of the Build window; a change of anything the trace reads starts a new one.
    void setDish(const tables::BuildSettings& settings);
    void setSettings(const tables::BuildSettings& settings, const std::string&) override
    {
        setDish(settings);
    }
    // The flux map of the chosen surface (PNG, SVG), then the table's rows (CSV).
    std::vector<PageFile> pageFiles() const override;

    // The receiver the page would trace for a dish, lengths in the dish's unit, so that
    // another page can draw it before this one has seen the dish.
    SectionReceiver receiverFor(const tables::BuildSettings& dish) const;

    // The trace the page runs for a surface at the full count, lengths in metres.
    optics::TraceSettings traceSettings(optics::Surface surface) const;

    // The latest result shown for a surface, or nullptr; whether it is at the full count.
    const optics::TraceResult* result(optics::Surface surface) const;
    bool isFinal(optics::Surface surface) const;
    // From a start until finished(), a failure, or the trace being given up.
    bool tracing() const { return m_runner.running(); }
    // Traces given up (by a newer change, leaving the page) and let go of, since the page was made.
    int cancelledTraces() const { return m_cancelled; }

    QComboBox* cboReceiver() const { return m_cboReceiver; }
    QDoubleSpinBox* txtReceiverSize() const { return m_txtSize; }
    QDoubleSpinBox* txtReceiverHeight() const { return m_txtHeight; }
    QDoubleSpinBox* txtPotHeight() const { return m_txtPotHeight; }
    QDoubleSpinBox* txtSlopeError() const { return m_txtSlope; }
    QDoubleSpinBox* txtTrackingError() const { return m_txtTracking; }
    QSpinBox* txtRays() const { return m_txtRays; }
    QComboBox* cboSurface() const { return m_cboSurface; }
    QLabel* lblIntercept(optics::Surface s) const { return m_cells[static_cast<int>(s)][0]; }
    QLabel* lblPower(optics::Surface s) const { return m_cells[static_cast<int>(s)][1]; }
    QLabel* lblD90(optics::Surface s) const { return m_cells[static_cast<int>(s)][2]; }
    QLabel* lblTrace() const { return m_lblTrace; }
    // What the power leaves out: the receiver's shadow on the dish.
    QLabel* lblShadow() const { return m_lblShadow; }
    // The surfaces side by side; its context menu copies and saves them.
    QWidget* tblSurfaces() const { return m_tblSurfaces; }
    // That menu; Copy copies the table's row at y in tblSurfaces() (every row off the rows).
    QMenu* tableMenu(int y = -1);
    // The table as shown, tab-separated with the heads first: row (0 intercept, 1 power,
    // 2 d90) or every row.
    QString tabSeparated(int row = -1) const;
    // The rows for a spreadsheet: every figure in full, a quantity a line.
    QByteArray csv() const;
    // The chosen surface's figures: the receiver catching 90 %, the best height and the
    // button moving the receiver there, the re-aim interval, a pot's boil time.
    QLabel* lblNeed() const { return m_lblNeed; }
    QLabel* lblBest() const { return m_lblBest; }
    QPushButton* btnMoveReceiver() const { return m_btnMove; }
    QLabel* lblReaim() const { return m_lblReaim; }
    QLabel* lblBoil() const { return m_lblBoil; }
    // The figures shown, or nullptr until they are in.
    const PageFigures* figures() const { return m_figuresShown ? &*m_figuresShown : nullptr; }
    FluxPictureView* picFlux() const { return m_picFlux; }
    CatchCurveView* picCatch() const { return m_picCatch; }

signals:
    // Every surface shows at least its first estimate, for the settings now shown.
    void estimated();
    // Every surface shows its result at the full count; tracing() is false from here on.
    void finished();
    // A trace given up has let go of the machine.
    void traceCancelled();
    // The trace stopped on a failure; message is what lblTrace shows.
    void traceFailed(const QString& message);
    // The user changed the receiver's kind or one of its lengths.
    void receiverEdited();
    // The best height and the re-aim interval of the settings shown are worked out and in;
    // figures kept from before (the rays changed, a surface chosen again) show without it.
    void figured();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildControls();
    // factor: what the lengths the user typed are multiplied by (another unit).
    void showSettings(double factor = 1);
    void controlEdited(QWidget* control);
    // Restarts the trace when the page is in view, else marks it to start when it comes.
    // newFigures: the change is one the figures see too.
    void restart(bool newFigures = true);
    void startTrace();
    void stopTrace();
    void stopFigures();
    void onDelivered(const TraceDelivery& delivery);
    void onFinished();
    void onFailed(const QString& message);
    void showCell(int surface);
    void showPictures();
    void showProgress();
    void showShadow();
    void startFigures();
    void showNeedAndBoil();
    void showFigures();
    QString lengthText(double inUnit) const;
    // The flux picture of a surface as traced; the surface must have a result.
    drawing::FluxView fluxView(int surface) const;
    PageFile fluxFile(bool svg) const;
    PageFile csvFile() const;
    double metresPerUnit() const;
    double focalLength() const;  // in the unit

    tables::BuildSettings m_dish;
    bool m_haveDish = false;
    bool m_pending = false;
    bool m_showing = false;
    bool m_sizeByUser = false, m_heightByUser = false, m_potByUser = false;

    std::array<std::optional<TraceDelivery>, kSurfaces> m_shown {};
    std::array<bool, kSurfaces> m_final {};
    std::uint64_t m_fullRays = 0;  // of the trace shown
    bool m_estimatedSent = false;
    int m_cancelled = 0;
    QTimer m_progressTimer;

    QComboBox* m_cboReceiver = nullptr;
    QDoubleSpinBox* m_txtSize = nullptr;
    QDoubleSpinBox* m_txtHeight = nullptr;
    QDoubleSpinBox* m_txtPotHeight = nullptr;
    QLabel* m_lblPotHeight = nullptr;
    QDoubleSpinBox* m_txtSlope = nullptr;
    QDoubleSpinBox* m_txtTracking = nullptr;
    QSpinBox* m_txtRays = nullptr;
    QComboBox* m_cboSurface = nullptr;
    std::array<QLabel*, kSurfaces> m_heads {};
    std::array<std::array<QLabel*, 3>, kSurfaces> m_cells {};
    QLabel* m_lblTrace = nullptr;
    QLabel* m_lblShadow = nullptr;
    QWidget* m_tblSurfaces = nullptr;
    QGridLayout* m_table = nullptr;
    FluxPictureView* m_picFlux = nullptr;
    CatchCurveView* m_picCatch = nullptr;
    QLabel* m_lblNeed = nullptr;
    QLabel* m_lblBest = nullptr;
    QPushButton* m_btnMove = nullptr;
    QLabel* m_lblReaim = nullptr;
    QLabel* m_lblBoil = nullptr;
    QLabel* m_lblFigureRays = nullptr;
    std::optional<PageFigures> m_figuresShown;
    // Of the settings shown, by surface: what each surface's trace was asked for, its
    // figures once in, and the surface whose figures are under way (-1: none).
    std::array<std::optional<optics::TraceSettings>, kSurfaces> m_traced {};
    std::array<std::optional<PageFigures>, kSurfaces> m_figuresOf {};
    int m_figuring = -1;

    TraceRunner m_runner;
    FigureRunner m_figures;
};

}  // namespace orvanta
