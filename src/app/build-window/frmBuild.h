#pragma once

// frmBuild, the Build window: what a builder cuts, bends and prints, for the dish of the
// main window's last run. How data flows through it:
// - In: D, d and the segment count from each successful run of the main window (setDish),
//   and the option controls (BuildOptionFields), which edit m_settings through the one
//   option table of the build library (ranges, defaults, labels' keys).
// - The pages are built from the page table (BuildPages): each page's tables, preview and
//   fields. Every change recomputes the page in view at once; the other pages are
//   recomputed when they come into view.
// - Out: the tables (a model on the library's rows), the previews and the assembly map
//   (painted by the drawings' own routine), and the files and prints (BuildFiles), made by
//   the same functions as orvanta-build's, so the bytes are the same. Every dialog goes
//   through the Desktop.

#include "BackgroundJobs.h"
#include "BuildFiles.h"
#include "BuildPages.h"
#include "BuildPlacement.h"

#include "services/Desktop.h"
#include "sheets/PagedDocument.h"
#include "tables/BuildSettings.h"

#include <QDialog>
#include <QKeySequence>
#include <QVariant>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class QAction;
class QKeyEvent;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class QSplitter;
class QTabWidget;

namespace orvanta {

class BuildAssemblyMap;
class BuildCrossSection;
class PerformancePage;
class BuildOptionFields;
class BuildPreview;
class BuildTableModel;
class BuildTableView;

class frmBuild : public QWidget {
    Q_OBJECT
public:
    using Page = BuildPage;
    static constexpr int kPageCount = 6;  // every page, each an item of the Build menu
    static constexpr int kProgressPages = BuildFiles::kProgressPages;

    explicit frmBuild(Desktop& desktop, QWidget* parent = nullptr);
    ~frmBuild() override;

    // Loads the window into instance if needed (a window of its own, owned by mainWindow,
    // placed clear of its input panel where the screen allows), gives it the dish and shows
    // it on page.
    static void open(QPointer<frmBuild>& instance, QWidget& mainWindow, const MainPanel& panel,
                     Desktop& desktop, double diameter, double depth, int segments, Page page);

    // The dish of a successful run: the title and every page follow it at once.
    void setDish(double diameter, double depth, int segments);
    void showPage(Page page);
    Page currentPage() const;

    // The settings every page, save and print is made from: ring pieces left to the paper
    // are the count chosen for it.
    const tables::BuildSettings& settings() const { return m_built; }
    // The ring pieces left to the paper, after an edit, are being chosen off the GUI thread;
    // until then each ring is shown in its own count. piecesChosen() follows.
    bool choosingPieces() const { return m_choosing.running(); }
    // The control that edits an option of the table ("unit", "ribs", ...), or nullptr.
    QWidget* field(std::string_view key) const;
    // What is shown beside that control about a value not taken; empty when nothing.
    QString refusalText(std::string_view key) const;

    QTabWidget* tabPages() const { return m_tabs; }
    // The view of a table, the preview of a drawing; nullptr when no page has it.
    BuildTableView* tableView(tables::TableKind kind) const;
    BuildPreview* preview(PreviewKind kind) const;
    BuildTableView* grdProperties() const { return tableView(tables::TableKind::Properties); }
    BuildTableView* grdRibs() const { return tableView(tables::TableKind::Ribs); }
    BuildTableView* grdHoops() const { return tableView(tables::TableKind::Hoops); }
    BuildTableView* grdRings() const { return tableView(tables::TableKind::Rings); }
    BuildTableView* grdPetals() const { return tableView(tables::TableKind::Petals); }
    BuildTableView* grdOffset() const { return tableView(tables::TableKind::Offset); }
    BuildPreview* picRib() const { return preview(PreviewKind::Rib); }
    BuildPreview* picRings() const { return preview(PreviewKind::Rings); }
    BuildPreview* picPetal() const { return preview(PreviewKind::Petal); }
    BuildAssemblyMap* picAssembly() const { return m_assembly; }
    BuildCrossSection* picSection() const;
    PerformancePage* performancePage() const;
    QLabel* lblPages() const { return m_lblPages; }
    QLabel* lblStatus() const { return m_lblStatus; }
    QPushButton* btnPrint() const { return m_btnPrint; }
    QPushButton* btnSavePdf() const { return m_saveButtons[0]; }
    QPushButton* btnSaveSvg() const { return m_saveButtons[1]; }
    QPushButton* btnSaveDxf() const { return m_saveButtons[2]; }
    QPushButton* btnSaveCsv() const { return m_saveButtons[3]; }

    // The window's commands by object name ("actPrint", "actSave", "actSaveAs", "actClose",
    // "actNextPage", "actPreviousPage", "actHelp", ...), in its menus with their keys.
    QAction* action(const char* name) const;
    QMenuBar* menuBar() const { return m_menuBar; }
    // The help shown at F1, once opened: a window of its own beside this one.
    QWidget* helpWindow() const { return m_help; }

    // The name a Save proposes: "Parabola Diameter 36 Depth 9 template.pdf".
    QString proposedFileName(const QString& extension) const;

protected:
    // The tables take back their width when the window grows.
    void resizeEvent(QResizeEvent* event) override;
    // Escape in a field being edited puts back the value it had; only with no edit under
    // way does it close the window.
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void btnPrint_Click();
    void btnSave_Click(SaveFormat format);
    void tabPages_Change(int index);
    // Ctrl+S: the current page's drawing in the format last chosen; Ctrl+Shift+S: any.
    void saveCurrent();
    void saveCurrentAs();
    void showHelp();

signals:
    // The ring pieces chosen after an edit are in settings(), and the page in view shows them.
    void piecesChosen();

private:
    // What the window made of one record of the page table.
    struct TableParts {
        const TableSlot* slot = nullptr;
        QLabel* caption = nullptr;
        BuildTableModel* model = nullptr;
        BuildTableView* view = nullptr;
    };
    struct PageParts {
        const PageRecord* record = nullptr;
        QWidget* widget = nullptr;
        std::vector<TableParts> tables;
        BuildPreview* preview = nullptr;
        BuildCrossSection* section = nullptr;
        QLabel* pointer = nullptr;
        QSplitter* splitter = nullptr;
        bool splitByUser = false;
        bool stale = true;
    };

    void placeBeside(const QWidget& mainWindow, const MainPanel& panel);
    void createMenus();
    QAction* addAction(QMenu* menu, const char* name, const QString& text, const QList<QKeySequence>& keys);
    void afterSave(const FileOutcome& done);
    // "Parabola Diameter 36 Depth 9 ribs": a drawing's file name without extension.
    QString baseFileName(sheets::DrawingKind kind) const;
    QString dishFileName() const;  // "Parabola Diameter 36 Depth 9"
    // A page's own files (its pictures, its rows) rather than a drawing.
    void savePageFile(const std::vector<PageFile>& files);
    std::vector<PageFile> currentPageFiles() const;
    QWidget* createPage(PageParts& parts);
    QWidget* createTables(PageParts& parts, QWidget* parent);
    QWidget* createPreview(PageParts& parts, QWidget* parent);
    QWidget* createTemplatesPage(QWidget* parent);

    tables::BuildSettings built(tables::BuildSettings settings) const;
    // An edit leaves the ring pieces to the worker (`choose`); a new dish, a save and a print
    // wait for them.
    void recompute(bool choose = false);
    void settlePieces();
    void updateMinimumSize();
    void refreshPage(Page page);
    void refreshTemplates();
    void setStatus(const QString& text);
    void beginEdit(QWidget* field);
    bool openMenuByKey(QKeyEvent& key, QObject* receiver);
    // Gives a table page's tables their width, until the user moves the divider.
    void fitSplitter(PageParts& parts);

    Desktop& m_desktop;
    tables::BuildSettings m_settings;  // as the controls edit them
    tables::BuildSettings m_built;  // as made: see settings()
    std::string m_sep;
    std::unique_ptr<BuildOptionFields> m_fields;
    BuildFiles m_files;

    SaveFormat m_lastFormat = SaveFormat::Pdf;
    QMenuBar* m_menuBar = nullptr;
    QPointer<QWidget> m_help;
    // The field being edited and its value and text when the edit began.
    struct Edit {
        QPointer<QWidget> field;
        QVariant value;
        QString text;
    } m_edit;
    int m_menuKey = 0;  // the key of Alt+key that opened a menu, until its key press is seen
    QTabWidget* m_tabs = nullptr;
    std::vector<PageParts> m_pages;
    BuildAssemblyMap* m_assembly = nullptr;
    std::shared_ptr<const sheets::PagedDocument> m_document;
    QLabel* m_lblNote = nullptr;
    QLabel* m_lblPages = nullptr;
    QLabel* m_lblStatus = nullptr;
    QPushButton* m_btnPrint = nullptr;
    std::vector<QPushButton*> m_saveButtons;
    BackgroundJobs m_choosing;  // last: it stops before the rest goes
};

}  // namespace orvanta
