#pragma once

// frmBuild, the Build window: what a builder cuts, bends and prints, for the dish of the
// main window's last run. How data flows through it:
// - In: D, d and the segment count from each successful run of the main window (setDish),
//   and the settings row and the properties page's power fields, which edit m_settings
//   through the one option table of the build library (ranges, defaults, labels' keys).
// - Every change recomputes the page in view at once; the other pages are recomputed
//   when they come into view.
// - Out: the tables (a model on the library's rows), the previews and the assembly map
//   (painted by the drawings' own routine), and the files and prints of the Templates
//   page, made by the same functions as orvanta-build's, so the bytes are the same. Every
//   dialog goes through the Desktop.

#include "tables/BuildSettings.h"
#include "sheets/PagedDocument.h"
#include "drawing/PagePainter.h"
#include "services/Desktop.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <memory>
#include <string>
#include <vector>

class QAbstractSpinBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSplitter;
class QTabWidget;

namespace orvanta {

class BuildAssemblyMap;
class BuildPreview;
class BuildTableModel;
class BuildTableView;

class frmBuild : public QWidget {
    Q_OBJECT
public:
    enum class Page { Properties, RibAndHoops, Rings, Petal, Templates };
    static constexpr int kPageCount = 5;
    // Work of more pages than this shows a progress dialog with Cancel.
    static constexpr int kProgressPages = 20;

    explicit frmBuild(Desktop& desktop, QWidget* parent = nullptr);
    ~frmBuild() override;

    // Loads the window into instance if needed (a window of its own, owned by mainWindow),
    // gives it the dish and shows it on page.
    static void open(QPointer<frmBuild>& instance, QWidget& mainWindow, Desktop& desktop, double diameter,
                     double depth, int segments, Page page);

    // The dish of a successful run: the title and every page follow it at once.
    void setDish(double diameter, double depth, int segments);
    void showPage(Page page);
    Page currentPage() const;

    const tables::BuildSettings& settings() const { return m_settings; }
    // The control that edits an option of the table ("unit", "ribs", ...), or nullptr.
    QWidget* field(std::string_view key) const;

    QTabWidget* tabPages() const { return m_tabs; }
    BuildTableView* grdProperties() const { return m_views[0]; }
    BuildTableView* grdRibs() const { return m_views[1]; }
    BuildTableView* grdHoops() const { return m_views[2]; }
    BuildTableView* grdRings() const { return m_views[3]; }
    BuildTableView* grdPetals() const { return m_views[4]; }
    BuildPreview* picRib() const { return m_previews[0]; }
    BuildPreview* picRings() const { return m_previews[1]; }
    BuildPreview* picPetal() const { return m_previews[2]; }
    BuildAssemblyMap* picAssembly() const { return m_assembly; }
    QLabel* lblPages() const { return m_lblPages; }
    QLabel* lblStatus() const { return m_lblStatus; }
    QPushButton* btnPrint() const { return m_btnPrint; }
    QPushButton* btnSavePdf() const { return m_saveButtons[0]; }
    QPushButton* btnSaveSvg() const { return m_saveButtons[1]; }
    QPushButton* btnSaveDxf() const { return m_saveButtons[2]; }
    QPushButton* btnSaveCsv() const { return m_saveButtons[3]; }

    // The name a Save proposes: "Parabola Diameter 36 Depth 9 template.pdf".
    QString proposedFileName(const QString& extension) const;

private slots:
    void btnPrint_Click();
    void btnSave_Click(int format);
    void tabPages_Change(int index);

private:
    struct Field;

    void placeBeside(const QWidget& mainWindow);
    QWidget* createSettingsRow();
    QWidget* createPropertiesPage();
    QWidget* createTablePage(const std::vector<int>& tables, const std::vector<QString>& captions,
                             int preview);
    QWidget* createTemplatesPage();
    void createField(const char* key, const char* caption, const char* name, QWidget* parent);
    QWidget* findField(std::string_view key) const;

    // The controls show m_settings; ranges that hang on the radius or the unit follow them.
    void showSettings();
    void fieldEdited(const Field& field);
    // Brings values that left their range (a smaller dish, another unit) back into it.
    void clampSettings();
    void recompute();
    void refreshPage(Page page);
    void setStatus(const QString& text);
    // Tells the pages of a long job to a progress dialog with Cancel, opened at the first
    // page of a job of more than kProgressPages; dialog holds it while the job runs.
    drawing::PageProgress progressFor(std::unique_ptr<Desktop::Progress>& dialog, const QString& text);
    // Gives a table page's tables their width, until the user moves the divider.
    void fitSplitter(std::size_t preview);

    Desktop& m_desktop;
    tables::BuildSettings m_settings;
    std::string m_sep;
    QString m_lastFolder;
    bool m_showing = false;  // the controls are being set from m_settings
    std::array<bool, kPageCount> m_stale {};

    std::vector<Field> m_fields;
    QTabWidget* m_tabs = nullptr;
    std::array<BuildTableModel*, 5> m_models {};
    std::array<BuildTableView*, 5> m_views {};
    std::array<BuildPreview*, 3> m_previews {};
    std::array<QLabel*, 3> m_pointerLabels {};
    std::array<QSplitter*, 3> m_splitters {};
    std::array<bool, 3> m_splitByUser {};
    BuildAssemblyMap* m_assembly = nullptr;
    std::shared_ptr<const sheets::PagedDocument> m_document;
    QLabel* m_lblNote = nullptr;
    QLabel* m_lblPages = nullptr;
    QLabel* m_lblStatus = nullptr;
    QPushButton* m_btnPrint = nullptr;
    std::array<QPushButton*, 4> m_saveButtons {};
};

}  // namespace orvanta
