#pragma once

// frmInput, the main window. How data flows through it:
// - In: the texts of txtDiameter and txtDepth and the segment setting N of hscSegments.
//   The calculation run, btnCalculate_Click, reads them; Calculate starts it, so do Enter
//   in a dimension box (CheckEnterKey) and the Change of a bar once a run has enabled it.
// - The run checks the two texts, writes the whole numbers back through hscDepth and
//   hscDiameter (their Change handlers copy them into the boxes; Calculating stops them
//   from starting a run), computes the dish into the DishCalculation m_calc, draws it on
//   Picture1 and writes the listing into Text1, sample by sample.
// - Out: the hover readout reads m_calc's samples under the pointer over Picture1; the
//   File menu's two messages read m_calc's fit and total length; Save writes the text of
//   Text1. Every box and every hand-off to the desktop goes through the Desktop.
// - A failure inside a handler ends in the error box (CatchHandlerError, ShowError).
//
// Construction (the layout table, menus, orders, wiring) is in frmInputLayout.cpp; the
// handlers are in frmInput.cpp.

#include "app/about/frmAbout.h"
#include "app/build-window/frmBuild.h"

#include "dish/DishCalculation.h"
#include "plot/HoverReadout.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <array>

class QAction;
class QMenu;
class QPlainTextEdit;

namespace orvanta {

class CommandButton;
class Desktop;
class DrawingSurface;
class Frame;
class HScrollBar;
class Label;
class TextBox;

// The program's main window: input panel, plot, chart/listing area, the hidden links
// panel and the menu bar. Every control carries its design name as objectName
// (control arrays as "Label1_0", "lblParabolaSites_12").
class frmInput : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kSiteCount = 42;

    explicit frmInput(Desktop& desktop, QWidget* parent = nullptr);
    ~frmInput() override;

    // Controls.
    DrawingSurface* Picture1() const { return m_picture1; }
    DrawingSurface* Picture2() const { return m_picture2; }
    DrawingSurface* Picture3() const { return m_picture3; }
    QPlainTextEdit* Text1() const { return m_text1; }
    Frame* Frame1() const { return m_frame1; }
    Frame* Frame2() const { return m_frame2; }
    Label* Label1(int index) const { return m_label1.at(static_cast<std::size_t>(index)); }
    Label* Label2() const { return m_label2; }
    Label* Label3() const { return m_label3; }
    Label* Label4() const { return m_label4; }
    Label* Label5() const { return m_label5; }
    TextBox* txtDiameter() const { return m_txtDiameter; }
    TextBox* txtDepth() const { return m_txtDepth; }
    HScrollBar* hscDiameter() const { return m_hscDiameter; }
    HScrollBar* hscDepth() const { return m_hscDepth; }
    HScrollBar* hscSegments() const { return m_hscSegments; }
    Label* lblFocalLength() const { return m_lblFocalLength; }
    Label* lblPoints() const { return m_lblPoints; }
    CommandButton* btnCalculate() const { return m_btnCalculate; }
    CommandButton* btnSave() const { return m_btnSave; }
    CommandButton* btnExit() const { return m_btnExit; }
    Label* Label6(int index) const { return m_label6.at(static_cast<std::size_t>(index)); }
    Label* lblParabolaSites(int index) const { return m_sites.at(static_cast<std::size_t>(index)); }
    CommandButton* btnDone() const { return m_btnDone; }
    QMenu* mnuFile() const { return m_mnuFile; }
    QAction* mnuFileView() const { return m_mnuFileView; }
    QAction* mnuFileLinearDistanceTotal() const { return m_mnuFileLinearDistanceTotal; }
    QAction* mnuFileWebsites() const { return m_mnuFileWebsites; }
    QAction* mnuExit() const { return m_mnuExit; }
    QMenu* mnuBuild() const { return m_mnuBuild; }
    QAction* mnuBuildProperties() const { return m_mnuBuildItems[0]; }
    QAction* mnuBuildRibs() const { return m_mnuBuildItems[1]; }
    QAction* mnuBuildRings() const { return m_mnuBuildItems[2]; }
    QAction* mnuBuildPetal() const { return m_mnuBuildItems[3]; }
    QAction* mnuBuildTemplates() const { return m_mnuBuildItems[4]; }
    QAction* mnuBuildPerformance() const { return m_mnuBuildItems[5]; }
    QMenu* mnuAbout() const { return m_mnuAbout; }
    QAction* mnuAboutAbout() const { return m_mnuAboutAbout; }

    // Program state.
    bool Calculating() const { return m_calculating; }
    bool CalcDone() const { return m_calcDone; }
    const QString& LastFolder() const { return m_lastFolder; }
    void setLastFolder(const QString& folder) { m_lastFolder = folder; }
    DishCalculation& calculation() { return m_calc; }
    const DishCalculation& calculation() const { return m_calc; }
    Desktop& desktop() const { return m_desktop; }
    const HoverReadout& hoverReadout() const { return m_hover; }

    // The About window, once it was loaded; unloaded together with this window.
    frmAbout* aboutWindow() const { return m_about; }
    void setAboutWindow(frmAbout* about) { m_about = about; }
    // The Build window, once a Build item opened it; it follows each successful run.
    frmBuild* buildWindow() const { return m_build; }

    // The application's error box, owned by this window.
    void ShowError(const QString& context, const QString& numberText, const QString& description);

    // Fills the link labels' captions from the built-in table.
    void LoadWebSites();

    // The text of Text1 with its lines joined by CR LF: the listing byte for byte, or
    // whatever the user made of it.
    QString Text1Contents() const;

public slots:
    // Ends the program: releases the last fit, unloads both windows.
    void btnExit_Click();

protected:
    void showEvent(QShowEvent* event) override;
    // Moves over the surfaces around the plot remove the hover marks.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Tab and Backtab pass over controls the user cannot see: hidden, or covered by a
    // control in front (the listing behind the focus chart, the window behind the links
    // panel).
    bool focusNextPrevChild(bool next) override;

private slots:
    void btnCalculate_Click();
    void btnSave_Click();
    void mnuExit_Click();
    void mnuFileView_Click();
    void mnuFileLinearDistanceTotal_Click();
    void mnuFileWebsites_Click();
    void btnDone_Click();
    void lblParabolaSites_Click(int index);
    void mnuAboutAbout_Click();
    void mnuBuild_Click(frmBuild::Page page);
    void txtDiameter_KeyPress(int& keyAscii);
    void txtDepth_KeyPress(int& keyAscii);
    void hscDiameter_Change();
    void hscDepth_Change();
    void hscSegments_Change();
    void Picture1_MouseMove(float x, float y);

private:
    void createControls(QWidget* client);
    void createMenus();
    void setStackingOrder();
    void setTabOrder();
    void connectHandlers();
    bool isCovered(const QWidget* control) const;
    // Where the input panel and its buttons are on the screen, for the Build window to
    // keep clear of.
    MainPanel inputPanel() const;
    // Shows the listing (lines joined by CR LF) in Text1.
    void setListing(const std::string& listing);
    void load();
    void unload();

    Desktop& m_desktop;

    DrawingSurface* m_picture1 = nullptr;
    DrawingSurface* m_picture2 = nullptr;
    DrawingSurface* m_picture3 = nullptr;
    QPlainTextEdit* m_text1 = nullptr;
    Frame* m_frame1 = nullptr;
    Frame* m_frame2 = nullptr;
    std::array<Label*, 4> m_label1 {};
    Label* m_label2 = nullptr;
    Label* m_label3 = nullptr;
    Label* m_label4 = nullptr;
    Label* m_label5 = nullptr;
    TextBox* m_txtDiameter = nullptr;
    TextBox* m_txtDepth = nullptr;
    HScrollBar* m_hscDiameter = nullptr;
    HScrollBar* m_hscDepth = nullptr;
    HScrollBar* m_hscSegments = nullptr;
    Label* m_lblFocalLength = nullptr;
    Label* m_lblPoints = nullptr;
    CommandButton* m_btnCalculate = nullptr;
    CommandButton* m_btnSave = nullptr;
    CommandButton* m_btnExit = nullptr;
    std::array<Label*, 2> m_label6 {};
    std::array<Label*, kSiteCount> m_sites {};
    CommandButton* m_btnDone = nullptr;
    QMenu* m_mnuFile = nullptr;
    QAction* m_mnuFileView = nullptr;
    QAction* m_mnuFileLinearDistanceTotal = nullptr;
    QAction* m_mnuFileWebsites = nullptr;
    QAction* m_mnuExit = nullptr;
    QMenu* m_mnuBuild = nullptr;
    std::array<QAction*, frmBuild::kPageCount> m_mnuBuildItems {};
    QMenu* m_mnuAbout = nullptr;
    QAction* m_mnuAboutAbout = nullptr;

    QPointer<frmAbout> m_about;
    QPointer<frmBuild> m_build;
    struct {
        double diameter = 0;
        double depth = 0;
        int segments = 0;  // S, twice the bar's N
    } m_lastRun;  // the dish of the last completed run, for the Build window
    DishCalculation m_calc;
    HoverReadout m_hover;
    QString m_lastFolder;
    bool m_calculating = false;
    bool m_calcDone = false;
    bool m_centred = false;
    bool m_unloaded = false;
};

}  // namespace orvanta
