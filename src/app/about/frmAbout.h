#pragma once

#include <QDialog>
#include <QPointer>

#include <array>

namespace orvanta {

class CommandButton;
class Desktop;
class DrawingSurface;
class Label;

// The About window: what the program is, that it is free, and the author's address as a
// mail link. Controls carry their design names as objectName ("Label1_0", "Label2_1",
// "Command1", "Picture1").
//
// OK only hides the window, so it keeps its place and state for the next opening; the
// title bar's close button unloads it (it deletes itself and the holder's QPointer
// clears). Neither Enter nor Escape closes it.
class frmAbout : public QDialog {
    Q_OBJECT
public:
    // Distance of the window's corner from the main window's corner, on both axes.
    static constexpr int kOffsetTwips = 1000;

    explicit frmAbout(Desktop& desktop, QWidget* parent = nullptr);
    ~frmAbout() override;

    // Loads the window into instance if it is not loaded (owned by mainWindow), places it
    // relative to mainWindow and shows it modally through the desktop. The instance is
    // stored before the modal show, so a close during the show clears it.
    static void open(QPointer<frmAbout>& instance, QWidget& mainWindow, Desktop& desktop);

    // Moves the window's corner kOffsetTwips right of and below mainWindow's corner and
    // shows it modally.
    void showFrom(QWidget& mainWindow);

    Label* Label1(int index) const { return m_label1.at(static_cast<std::size_t>(index)); }
    Label* Label2(int index) const { return m_label2.at(static_cast<std::size_t>(index)); }
    CommandButton* Command1() const { return m_command1; }
    DrawingSurface* Picture1() const { return m_picture1; }

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private slots:
    void Command1_Click();
    void Label2_Click();

private:
    void Form_Activate();
    void keepFocus();

    Desktop& m_desktop;
    std::array<Label*, 3> m_label1 {};
    std::array<Label*, 2> m_label2 {};
    CommandButton* m_command1 = nullptr;
    DrawingSurface* m_picture1 = nullptr;
};

}  // namespace orvanta
