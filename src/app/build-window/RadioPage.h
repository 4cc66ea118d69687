#pragma once

// The Radio page: the dish of the Build window as an antenna, by the optics library's
// aperture integration with the settings analysis::RadioSettingsFor gives (those of
// orvanta-build radio). How data flows through it:
// - In: the dish (setDish: D, d, S, petals, unit) from the Build window, and the page's own
//   surface, frequency, feed (edge illumination or q), feed place (best or typed), blockage
//   and mesh (none or a common square mesh).
// - Every change computes the figures at once on the window's thread (a few milliseconds:
//   gains, the efficiencies' bars, beamwidth, the feed's best place), then the pattern and
//   the count of segments or petals for kLossDb on the page's BackgroundJobs. A new change
//   takes the place of the work under way; nothing runs while the page is hidden.
// - Out: the figures, the efficiency bars, the pattern picture (that of orvanta-build
//   pattern) and the count.

#include "BackgroundJobs.h"
#include "BuildPageWidget.h"
#include "RadioViews.h"

#include "analysis/RadioOptions.h"
#include "optics/Radio.h"
#include "tables/BuildSettings.h"

#include <optional>

class QComboBox;
class QDoubleSpinBox;
class QLabel;

namespace orvanta {

class RadioPage : public BuildPageWidget {
    Q_OBJECT
public:
    static constexpr double kLossDb = 0.5;  // the surface loss the count is searched for
    static constexpr double kDefaultMhz = 10368;

    explicit RadioPage(QWidget* parent = nullptr);
    ~RadioPage() override;

    void setDish(const tables::BuildSettings& settings);
    void setSettings(const tables::BuildSettings& settings, const std::string&) override
    {
        setDish(settings);
    }

    // The options the controls read as, lengths in the dish's unit.
    analysis::RadioOptions options() const;
    std::optional<optics::Surface> surface() const;
    // The figures shown, for the settings now shown; none before a dish or when refused.
    const std::optional<optics::RadioResult>& result() const { return m_result; }
    // From a start until the pattern and the count are shown, a failure, or a newer change.
    bool working() const { return m_jobs.running(); }

    QComboBox* cboSurface() const { return m_cboSurface; }
    QDoubleSpinBox* txtFrequency() const { return m_txtFrequency; }
    QDoubleSpinBox* txtEdge() const { return m_txtEdge; }
    // At its minimum ("from the edge") the feed's q follows the edge illumination.
    QDoubleSpinBox* txtFeedQ() const { return m_txtFeedQ; }
    // At its minimum ("best place") the feed sits where the gain is most.
    QDoubleSpinBox* txtFeedAt() const { return m_txtFeedAt; }
    QDoubleSpinBox* txtBlockage() const { return m_txtBlockage; }
    QComboBox* cboMesh() const { return m_cboMesh; }
    QLabel* lblGain() const { return m_lblGain; }
    QLabel* lblBeam() const { return m_lblBeam; }
    QLabel* lblFeedFigures() const { return m_lblFeedFigures; }
    QLabel* lblForLoss() const { return m_lblForLoss; }
    QLabel* lblStatus() const { return m_lblStatus; }
    EfficiencyBars* picEfficiency() const { return m_picEfficiency; }
    PatternPictureView* picPattern() const { return m_picPattern; }

signals:
    // The figures of a change are shown (at once, on the change).
    void computed();
    // The pattern and the count are shown as well.
    void finished();
    void failed(const QString& message);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildControls();
    void showUnits();
    void controlEdited();
    void restart();
    void compute();
    void showFigures(const optics::RadioResult& r);
    void clearFigures(const QString& why);
    void onDelivered(int step, const std::shared_ptr<const void>& result);

    tables::BuildSettings m_dish;
    bool m_haveDish = false;
    bool m_pending = false;
    bool m_showing = false;
    double m_lastFeedAt = 0;
    std::optional<optics::RadioResult> m_result;
    optics::RadioSettings m_computed;  // of the figures shown
    QString m_countText[2];  // the segment and petal counts, as they come

    QComboBox* m_cboSurface = nullptr;
    QDoubleSpinBox* m_txtFrequency = nullptr;
    QDoubleSpinBox* m_txtEdge = nullptr;
    QDoubleSpinBox* m_txtFeedQ = nullptr;
    QDoubleSpinBox* m_txtFeedAt = nullptr;
    QDoubleSpinBox* m_txtBlockage = nullptr;
    QComboBox* m_cboMesh = nullptr;
    QLabel* m_lblGain = nullptr;
    QLabel* m_lblBeam = nullptr;
    QLabel* m_lblFeedFigures = nullptr;
    QLabel* m_lblForLoss = nullptr;
    QLabel* m_lblStatus = nullptr;
    EfficiencyBars* m_picEfficiency = nullptr;
    PatternPictureView* m_picPattern = nullptr;

    BackgroundJobs m_jobs;
};

}  // namespace orvanta
