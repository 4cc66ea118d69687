#pragma once

// The Check page: the dish as measured. How data flows through it:
// - In: a points file, opened through the Desktop, dropped on the page (a file or text) or
//   pasted; the fit's options (the check's option table); and the dish of the Build window,
//   the design the points are held against.
// - Every change fits the points again at once (a fit of even 10^5 points is quick).
// - Out: the fit's quantities as orvanta-build check prints them, and the deviation map.
//   A file that is no points file, or points that make no dish, leave the last fit and say
//   why in the status line, naming the line at fault.
// - With a design, each fit then traces the measured shape on the page's BackgroundJobs for
//   the receiver height that catches the most light (check's best_receiver_at); a newer fit
//   takes the place of the trace under way, and leaving the page or closing the window gives
//   it up, to start again when the page comes back. Once it is in, the table shows it and
//   "Move the receiver to ..." sets that height on the Performance page of the same window
//   (and the feed's place on its Radio page).

#include "BackgroundJobs.h"
#include "BuildPageWidget.h"
#include "BuildPreview.h"
#include "BuildTable.h"

#include "analysis/MeasuredCheck.h"
#include "services/Desktop.h"
#include "tables/BuildSettings.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;

namespace orvanta {

// The deviation map (that of orvanta-build check --format png), fitted to the widget.
class DeviationMapView : public BuildPicture {
    Q_OBJECT
public:
    explicit DeviationMapView(QWidget* parent = nullptr);
    void setCheck(const analysis::MeasuredCheck& check, const QString& unit);
    bool hasCheck() const { return m_check.has_value(); }

protected:
    void paintContent(QPainter& painter, const QRectF& target, double penPixelsPerMm) override;

private:
    std::optional<analysis::MeasuredCheck> m_check;
    QString m_unit;
};

class CheckPage : public BuildPageWidget {
    Q_OBJECT
public:
    explicit CheckPage(Desktop& desktop, QWidget* parent = nullptr);

    // The design the points are held against, and the unit they are read in.
    void setSettings(const tables::BuildSettings& settings, const std::string& sep) override;

    // Points as a file holds them; source names them in messages ("dish.txt", "pasted text").
    void loadPoints(const QByteArray& text, const QString& source);
    // Reads a file; false (and the status line says why) when it cannot be read.
    bool openFile(const QString& path);
    // Open... : through the Desktop's open dialog.
    void openDialog();
    void paste();

    // Save (Ctrl+S): the deviation map as PNG or SVG, the point table as CSV.
    std::vector<PageFile> pageFiles() const override;

    // The latest fit shown; none before the first good one.
    const std::optional<analysis::MeasuredCheck>& check() const { return m_check; }
    // The best receiver height of the fit shown, in the unit; none until its trace is in.
    std::optional<double> bestReceiverAt() const { return m_check ? m_check->bestReceiverAt : std::nullopt; }
    // From a fit with a design until its best height is in, a failure or a newer fit.
    bool tracing() const { return m_jobs.running(); }

    QPushButton* btnOpen() const { return m_btnOpen; }
    QPushButton* btnPaste() const { return m_btnPaste; }
    QCheckBox* chkOption(std::string_view key) const;
    QCheckBox* chkDesign() const { return m_chkDesign; }
    QLabel* lblStatus() const { return m_lblStatus; }
    QPushButton* btnMoveReceiver() const { return m_btnMove; }
    BuildTableModel* model() const { return m_model; }
    DeviationMapView* picDeviation() const { return m_picMap; }

signals:
    // The points were fitted and the page shows the fit.
    void fitted();
    // The points or the file were refused; message is what the status line shows.
    void refused(const QString& message);
    // The best receiver height of the fit shown is in (bestReceiverAt()), and the trace is done.
    void traced();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refit();
    analysis::CheckFlags flags() const;
    void showTable();
    void startTrace();
    void showMove(const QString& why = {});
    void moveReceiver();

    Desktop& m_desktop;
    tables::BuildSettings m_design;
    bool m_haveDesign = false;
    std::string m_sep = ".";
    QByteArray m_text;
    QString m_source;
    QString m_folder;  // where the last file was opened from
    std::optional<analysis::MeasuredCheck> m_check;
    bool m_pending = false;  // the fit shown waits for the page to come back to be traced

    QPushButton* m_btnOpen = nullptr;
    QPushButton* m_btnPaste = nullptr;
    std::vector<std::pair<const analysis::CheckOptionInfo*, QCheckBox*>> m_options;
    QCheckBox* m_chkDesign = nullptr;
    QLabel* m_lblStatus = nullptr;
    BuildTableModel* m_model = nullptr;
    BuildTableView* m_grid = nullptr;
    DeviationMapView* m_picMap = nullptr;
    QPushButton* m_btnMove = nullptr;

    BackgroundJobs m_jobs;
};

}  // namespace orvanta
