#include "frmAbout.h"

#include "app/toolkit/CommandButton.h"
#include "app/toolkit/ErrorBox.h"
#include "app/toolkit/FormLayout.h"
#include "app/toolkit/InterfaceFonts.h"
#include "app/toolkit/Label.h"
#include "app/toolkit/SvgPicture.h"
#include "plot/Colours.h"
#include "plot/DrawingSurface.h"
#include "plot/Twips.h"
#include "services/AuthorContact.h"
#include "services/Desktop.h"

#include <QCloseEvent>
#include <QEvent>
#include <QKeyEvent>

namespace orvanta {

namespace {

using namespace layout;
using K = layout::Kind;
using colours::kCaptionText;
using colours::kDarkBlue;

// clang-format off
// Kind, name, container, left, top, width, height (twips), caption, flags, tooltip,
// text colour, background.
const std::initializer_list<Row> kControls = {
    {K::Label, "Label1_0", nullptr, 60, 90, 4815, 225, "Orvanta was written in C++.", Centred, nullptr,
     kDarkBlue, kCaptionText},
    {K::Label, "Label1_2", nullptr, 60, 390, 4815, 225, "This program is given away free of charge.", Centred,
     nullptr, kDarkBlue, kCaptionText},
    {K::Label, "Label1_1", nullptr, 60, 690, 4815, 225,
     "Feel free to pass it on to others and to use it as you wish.", Centred, nullptr, kDarkBlue, kCaptionText},
    {K::Label, "Label2_0", nullptr, 630, 990, 1965, 195, "You can email the author at", Centred | FitText, nullptr,
     kDarkBlue, kCaptionText},
    {K::Label, "Label2_1", nullptr, 2700, 990, 1395, 195, kAuthorContactAddress, Centred | FitText, nullptr,
     kDarkBlue, kCaptionText},
    // Only holds the focus, so no control shows a focus mark; the button covers it.
    {K::Picture, "Picture1", nullptr, 4410, 1050, 315, 165, nullptr},
    {K::Button, "Command1", nullptr, 4230, 990, 645, 255, "OK"},
};
// clang-format on

}  // namespace

frmAbout::frmAbout(Desktop& desktop, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , m_desktop(desktop)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About This Program"));
    setWindowIcon(programIcon());
    setFont(interfaceFont());
    setSizeGripEnabled(false);
    setFixedSize(twipsToPixels(4950), twipsToPixels(1275));

    setBackground(this, kCaptionText);

    const Controls c = build(this, kControls);
    m_label1 = {c.get<Label>("Label1_0"), c.get<Label>("Label1_1"), c.get<Label>("Label1_2")};
    m_label2 = {c.get<Label>("Label2_0"), c.get<Label>("Label2_1")};
    m_picture1 = c.get<DrawingSurface>("Picture1");
    m_command1 = c.get<CommandButton>("Command1");

    for (Label* label : m_label2) connect(label, &Label::Click, this, &frmAbout::Label2_Click);
    // The two read as one sentence. Where the desktop font sets the lead-in wider than
    // designed, it grows to the left so it does not run into the address.
    const int leadInRight = twipsToPixels(630 + 1965);
    if (m_label2[0]->geometry().right() + 1 > leadInRight)
        m_label2[0]->move(leadInRight - m_label2[0]->width(), m_label2[0]->y());
    m_label2[1]->setPointingHand(true);
    m_picture1->setFocusPolicy(Qt::StrongFocus);
    connect(m_command1, &CommandButton::Click, this, &frmAbout::Command1_Click);

    m_picture1->stackUnder(m_command1);
    setTabOrder(m_picture1, m_command1);

    // Load: not visible yet, so this changes nothing.
    keepFocus();
}

frmAbout::~frmAbout() = default;

void frmAbout::open(QPointer<frmAbout>& instance, QWidget& mainWindow, Desktop& desktop)
{
    if (!instance) instance = new frmAbout(desktop, &mainWindow);
    instance->showFrom(mainWindow);
}

void frmAbout::showFrom(QWidget& mainWindow)
{
    // Both corners are frame corners: move() on a window places its frame.
    const int offset = twipsToPixels(kOffsetTwips);
    move(mainWindow.frameGeometry().topLeft() + QPoint(offset, offset));
    m_desktop.showModal(*this);
}

bool frmAbout::event(QEvent* event)
{
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::WindowActivate) Form_Activate();
    return handled;
}

void frmAbout::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    keepFocus();
}

void frmAbout::focusInEvent(QFocusEvent* event)
{
    QDialog::focusInEvent(event);
    keepFocus();
}

void frmAbout::keyPressEvent(QKeyEvent* event)
{
    // OK is neither the default nor the cancel button: these keys do nothing here.
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void frmAbout::closeEvent(QCloseEvent* event)
{
    QDialog::closeEvent(event);
    // The close box unloads the window; OK only hides it and never gets here. Not through
    // WA_DeleteOnClose, because exec() would then delete the window after a hide too.
    if (event->isAccepted()) deleteLater();
}

void frmAbout::Command1_Click()
{
    hide();
}

void frmAbout::Label2_Click()
{
    RunWithErrorBox(m_desktop, this, QStringLiteral("Navigate"), [this] { Navigate(m_desktop, MailLink()); });
}

void frmAbout::Form_Activate()
{
    // From the first activation on, visible or not.
    m_label2[1]->setUnderline(true);
    keepFocus();
}

void frmAbout::keepFocus()
{
    if (isVisible() && m_picture1 && focusWidget() != m_picture1) m_picture1->setFocus(Qt::OtherFocusReason);
}

}  // namespace orvanta
