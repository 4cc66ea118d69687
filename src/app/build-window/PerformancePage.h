#pragma once

// The Performance page: how well the dish of the Build window works as built, by the ray
// tracer. How data flows through it:
// - In: the dish (setDish: D, d, S, petals, unit, irradiance, reflectance) from the Build
//   window, and the page's own receiver, error and ray settings.
// - Every change starts a trace in the background at once: a first estimate of each of the
//   four surfaces from kEstimateRays rays, then each refined to the full count. A new
//   change cancels the trace under way; results come back to the GUI thread by a queued
//   signal and a stale one is dropped. Nothing is traced while the page is hidden.
// - Out: the surfaces side by side (intercept, power, d90), the chosen surface's flux map
//   (the picture of orvanta-build flux) and its catch curve.

#include "BuildCrossSection.h"
#include "BuildPages.h"

#include "drawing/FluxPicture.h"
#include "optics/Optics.h"
#include "tables/BuildSettings.h"

#include <QImage>
#include <QMetaType>
#include <QTimer>
#include <QWidget>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QSpinBox;

namespace orvanta {

// Intercept against diameter, in metres, worked out beside the trace: it reads the whole
// spot histogram once per point, too slow for the GUI thread.
struct CatchCurveData {
    std::vector<double> diameters;
    std::vector<double> shares;
};

// On its way from a worker to the page: a trace's result, or the catch curve of the result
// of that surface and stage, or (neither) the word that the job was cancelled.
struct TraceDelivery {
    std::uint64_t job = 0;
    int surface = 0;
    bool final = false;  // at the full ray count
    std::shared_ptr<const optics::TraceResult> result;  // nullptr when the trace was cancelled
    std::shared_ptr<const CatchCurveData> curve;
};

// The flux picture, scaled to the widget with its proportions kept.
class FluxPictureView : public QWidget {
    Q_OBJECT
public:
    explicit FluxPictureView(QWidget* parent = nullptr);
    void setView(const drawing::FluxView& view);
    void clear();
    bool hasView() const { return m_hasView; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    drawing::FluxView m_view;
    bool m_hasView = false;
    QImage m_cache;
};

// Intercept against receiver size: the share of the reflected light within each diameter.
class CatchCurveView : public QWidget {
    Q_OBJECT
public:
    explicit CatchCurveView(QWidget* parent = nullptr);
    // diameters and shares alike long; marker: the receiver's size, in the same unit.
    void setCurve(std::vector<double> diameters, std::vector<double> shares, double marker,
                  const QString& unit, bool ball);
    void clear();
    const std::vector<double>& diameters() const { return m_diameters; }
    const std::vector<double>& shares() const { return m_shares; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<double> m_diameters, m_shares;
    double m_marker = 0;
    QString m_unit;
    bool m_ball = false;
};

class PerformancePage : public BuildPageWidget {
    Q_OBJECT
public:
    static constexpr std::uint64_t kEstimateRays = 100000;
    static constexpr int kSurfaces = 4;  // smooth, rings, petals, facets, in optics' order
    static constexpr int kCurvePoints = 101;

    explicit PerformancePage(QWidget* parent = nullptr);
    // Cancels the trace under way and waits for its workers.
    ~PerformancePage() override;

    // The dish of the Build window; a change of anything the trace reads starts a new one.
    void setDish(const tables::BuildSettings& settings);
    void setSettings(const tables::BuildSettings& settings, const std::string&) override
    {
        setDish(settings);
    }

    // The receiver the page would trace for a dish, lengths in the dish's unit, so that
    // another page can draw it before this one has seen the dish.
    SectionReceiver receiverFor(const tables::BuildSettings& dish) const;

    // The trace the page runs for a surface at the full count, lengths in metres.
    optics::TraceSettings traceSettings(optics::Surface surface) const;

    // The latest result shown for a surface, or nullptr; whether it is at the full count.
    const optics::TraceResult* result(optics::Surface surface) const;
    bool isFinal(optics::Surface surface) const;
    bool tracing() const;
    // Traces stopped by a newer change, since the page was made.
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
    FluxPictureView* picFlux() const { return m_picFlux; }
    CatchCurveView* picCatch() const { return m_picCatch; }

signals:
    // Every surface shows at least its first estimate, for the settings now shown.
    void estimated();
    // Every surface shows its result at the full count.
    void finished();
    void traceCancelled();
    // The user changed the receiver's kind or one of its lengths.
    void receiverEdited();
    // From a worker thread; connected queued to the page itself.
    void delivered(orvanta::TraceDelivery delivery);

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void onDelivered(orvanta::TraceDelivery delivery);

private:
    struct Job;

    void buildControls();
    void showSettings();
    void controlEdited(QWidget* control);
    // Restarts the trace when the page is in view, else marks it to start when it comes.
    void restart();
    void startTrace();
    void cancelTrace();
    void reapJobs();
    void showCell(int surface);
    void showPictures();
    void showProgress();
    double metresPerUnit() const;
    double focalLength() const;  // in the unit

    tables::BuildSettings m_dish;
    bool m_haveDish = false;
    bool m_pending = false;
    bool m_showing = false;
    bool m_sizeByUser = false, m_heightByUser = false, m_potByUser = false;

    std::uint64_t m_job = 0;
    std::vector<std::unique_ptr<Job>> m_jobs;  // the last is current; the others are stopping
    std::array<std::shared_ptr<const optics::TraceResult>, kSurfaces> m_results {};
    std::array<std::shared_ptr<const CatchCurveData>, kSurfaces> m_curves {};
    std::array<bool, kSurfaces> m_final {};
    std::array<bool, kSurfaces> m_curveFinal {};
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
    FluxPictureView* m_picFlux = nullptr;
    CatchCurveView* m_picCatch = nullptr;
};

}  // namespace orvanta

Q_DECLARE_METATYPE(orvanta::TraceDelivery)
