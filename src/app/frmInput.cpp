/*
 * Builds the main window in code and runs the dish calculation from it. The constructor creates
 * the widgets, fixes their stacking and tab order, connects the calculation and calls load() last,
 * so the later steps can rely on the pointers set by the earlier ones. A run reads the two
 * dimension boxes, fills m_calc, then draws the plot and writes the listing from the same samples.
 * m_calculating keeps the scroll bars from starting a run inside a run; m_calcDone is set when a
 * run ends well and cleared when one fails. Closing goes through unload(), which acts only once.
 */
#include "frmInput.h"

#include "CommandButton.h"
#include "Frame.h"
#include "HScrollBar.h"
#include "InterfaceFonts.h"
#include "Label.h"
#include "Module1.h"
#include "ScreenPointer.h"
#include "ScrollBarStyle.h"
#include "SvgPicture.h"
#include "TextBox.h"
#include "frmAbout.h"

#include "dish/CoordinateListing.h"
#include "dish/DishComputation.h"
#include "dish/InputChecks.h"
#include "dish/NumberFormat.h"
#include "dish/ResultMessages.h"
#include "fit/RuntimeError.h"
#include "plot/Colours.h"
#include "plot/DishPlot.h"
#include "plot/DrawingSurface.h"
#include "plot/Twips.h"
#include "services/Desktop.h"
#include "services/SaveListing.h"
#include "services/WebSites.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFontMetricsF>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>

#include <new>

namespace orvanta {

namespace {

// Size of the client area alone; the constructor adds the menu bar's height on top of it.
constexpr int kClientWidthTwips = 11220;
constexpr int kClientHeightTwips = 4935;

// Codes with the top bit set name a system colour by index. The others hold blue, green and red
// from high byte to low, so 0x000000FF is pure red and 0x00FF0000 pure blue, the reverse of the
// usual RGB order.
constexpr std::uint32_t kActiveBorder = 0x8000000Au;
constexpr std::uint32_t kButtonFace = 0x8000000Fu;
constexpr std::uint32_t kMenuColour = 0x80000004u;
constexpr std::uint32_t kWindowBackground = 0x80000005u;
constexpr std::uint32_t kCaptionText = 0x80000009u;
constexpr std::uint32_t kWhite = 0x00FFFFFFu;
constexpr std::uint32_t kDarkRed = 0x00000080u;
constexpr std::uint32_t kBlue = 0x00FF0000u;
constexpr std::uint32_t kRed = 0x000000FFu;

const QString kFocalLengthTip = QStringLiteral("This is where the Sun's Rays will be Focused by your Solar Collector");

// The last two values are a width and a height, not a right and bottom edge, and each of the four
// is converted by itself.
QRect twips(int left, int top, int width, int height)
{
    return {twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height)};
}

// Changes only the Window role and keeps the rest of the widget's palette. Without
// autoFillBackground a plain child widget would let its parent's colour show through.
void setBackground(QWidget* widget, std::uint32_t code)
{
    QPalette p = widget->palette();
    p.setColor(QPalette::Window, colourFromCode(code));
    widget->setPalette(p);
    widget->setAutoFillBackground(true);
}

// Asks the application, not a screen or window, so it works before the window is shown but needs
// the QApplication to exist.
qreal pixelRatio()
{
    return qApp->devicePixelRatio();
}

// The parent owns the label through Qt's object tree, so callers keep a plain pointer and never
// delete it.
Label* makeLabel(QWidget* parent, const QString& name, const QString& caption, const QRect& place)
{
    auto* label = new Label(caption, parent);
    label->setObjectName(name);
    label->setGeometry(place);
    return label;
}

// The range goes in before the value, so the starting value is set against the final limits. Bars
// start disabled until a run has passed its input checks. Change is connected later, in
// connectCalculation(), so this first value neither fills a box nor starts a run.
HScrollBar* makeScrollBar(QWidget* parent, const QString& name, const QRect& place, int max, int value)
{
    auto* bar = new HScrollBar(parent);
    bar->setObjectName(name);
    bar->setGeometry(place);
    bar->setMin(1);
    bar->setMax(max);
    bar->setLargeChange(10);
    bar->setValue(value);
    bar->setEnabled(false);
    return bar;
}

// Only builds the button; the caller connects its Click.
CommandButton* makeButton(QWidget* parent, const QString& name, const QString& caption, const QRect& place,
                          const QString& tip)
{
    auto* button = new CommandButton(caption, parent);
    button->setObjectName(name);
    button->setGeometry(place);
    button->setToolTip(tip);
    return button;
}

}  // namespace

// The order of the calls below matters: stacking, tab order and connections use the widgets from
// the create functions, and load() fills in the site labels. Connecting last also keeps the
// starting values from triggering a calculation.
frmInput::frmInput(Desktop& desktop, QWidget* parent) : QMainWindow(parent), m_desktop(desktop)
{
    setObjectName(QStringLiteral("frmInput"));
    setWindowTitle(QStringLiteral("Orvanta v1.0"));
    setWindowIcon(svgIcon(QStringLiteral(":/images/orvanta-icon.svg")));
    // Sizable border with a minimise button but no maximise button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    client->setFont(interfaceFont());
    setBackground(client, kActiveBorder);
    setCentralWidget(client);

    createPictures(client);
    createInputFrame(client);
    createButtonFrame(client);
    createLinksPanel(client);
    createMenus();
    setStackingOrder();
    setTabOrder();
    connectCalculation();

    // The menu bar takes its height out of the main window, so it is added here to leave the
    // client area its full 4935 twips.
    resize(twipsToPixels(kClientWidthTwips), twipsToPixels(kClientHeightTwips) + menuBar()->sizeHint().height());
    // Asked for before the window is shown; Qt remembers it and gives the box the focus once the
    // window becomes active.
    m_txtDiameter->setFocus();

    load();
}

// closeEvent() normally has done this work already, and then m_unloaded turns the call into a
// no-op. It matters when the window is destroyed without having been closed.
frmInput::~frmInput()
{
    unload();
}

// Creates the two pictures and the listing box. Picture2 and Text1 share one rectangle: the chart
// is seen until the first successful run, which hides it and shows the listing in its place.
void frmInput::createPictures(QWidget* client)
{
    m_picture1 = new DrawingSurface(client);
    m_picture1->setObjectName(QStringLiteral("Picture1"));
    m_picture1->setGeometry(twips(2700, 60, 5130, 4830));
    m_picture1->setBackColor(kCaptionText);
    m_picture1->setPicture(renderSvg(QStringLiteral(":/images/terms-diagram.svg"), QSize(338, 318), pixelRatio()));
    m_picture1->setToolTip(QStringLiteral("Defining the Terms Used in this Program"));
    m_picture1->setAutoRedraw(false);

    m_picture2 = new DrawingSurface(client);
    m_picture2->setObjectName(QStringLiteral("Picture2"));
    m_picture2->setGeometry(twips(7860, 60, 3315, 4830));
    m_picture2->setPicture(renderSvg(QStringLiteral(":/images/focus-chart.svg"), QSize(215, 317), pixelRatio()));
    m_picture2->setToolTip(QStringLiteral("How a Parabola Focuse the Sun's Rays"));

    m_text1 = new QPlainTextEdit(client);
    m_text1->setObjectName(QStringLiteral("Text1"));
    m_text1->setGeometry(twips(7860, 60, 3315, 4830));
    m_text1->setFont(fixedPitchFont(8.25));
    // Tab stops every eight characters, as in a classic edit box: the listing's header
    // values then stand in one column and fit the box's width.
    m_text1->setTabStopDistance(8 * QFontMetricsF(m_text1->font()).horizontalAdvance(QLatin1Char(' ')));
    // A bar that is always present keeps the text width constant, so lines wrap alike for short
    // and long listings.
    m_text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_text1->verticalScrollBar()->setStyle(scrollBarStyle());
    m_text1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_text1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Tab moves on to the next control, so the keyboard never gets stuck in the listing.
    m_text1->setTabChangesFocus(true);
    QPalette p = m_text1->palette();
    p.setColor(QPalette::Base, colourFromCode(kWhite));
    p.setColor(QPalette::Text, Qt::black);
    m_text1->setPalette(p);
    m_text1->setPlainText(QStringLiteral("Text1"));
    m_text1->hide();
}

// Fills the upper left frame with the dimension boxes, their bars and the result labels. What
// depends on a run starts disabled and is enabled in btnCalculate_Click().
void frmInput::createInputFrame(QWidget* client)
{
    m_frame1 = new Frame(client);
    m_frame1->setObjectName(QStringLiteral("Frame1"));
    // The frame ends at -30 + 3525 = 3495 twips while Frame2 starts at 3180, so the two overlap by
    // 315 twips. setStackingOrder() puts this one in front, and Frame2's first button starts below
    // the overlap, at 3180 + 420 = 3600.
    m_frame1->setGeometry(twips(30, -30, 2625, 3525));
    setBackground(m_frame1, kButtonFace);

    m_label1[0] = makeLabel(m_frame1, QStringLiteral("Label1_0"), QStringLiteral("Enter the Parabola Dimensions"),
                            twips(120, 180, 2415, 540));
    m_label1[0]->setFont(interfaceFont(9.75, true));
    m_label1[0]->setWordWrap(true);
    m_label1[0]->setCentred(true);

    // The array index is not the order on screen: Label1_2 stands at 750 twips, above Label1_1 at
    // 990.
    m_label1[2] = makeLabel(m_frame1, QStringLiteral("Label1_2"), QStringLiteral("Use any units you like."),
                            twips(120, 750, 2415, 195));
    m_label1[1] = makeLabel(m_frame1, QStringLiteral("Label1_1"), QStringLiteral("I recommend using Inches."),
                            twips(120, 990, 2415, 195));
    for (Label* label : {m_label1[2], m_label1[1]}) {
        label->setCentred(true);
        label->setAutoSize(Label::AutoSize::FitHeight);
    }
    m_label1[3] = makeLabel(m_frame1, QStringLiteral("Label1_3"),
                            QStringLiteral("Both dimensions must use the same units (integers only)."),
                            twips(120, 1230, 2415, 405));
    m_label1[3]->setWordWrap(true);
    m_label1[3]->setCentred(true);

    m_label2 = makeLabel(m_frame1, QStringLiteral("Label2"), QStringLiteral("Diameter"), twips(150, 1950, 750, 195));
    m_label2->setAutoSize(Label::AutoSize::FitText);

    m_txtDiameter = new TextBox(m_frame1);
    m_txtDiameter->setObjectName(QStringLiteral("txtDiameter"));
    m_txtDiameter->setGeometry(twips(900, 1890, 750, 285));
    m_txtDiameter->setToolTip(QStringLiteral("Enter the Parabola Diameter"));

    m_hscDiameter = makeScrollBar(m_frame1, QStringLiteral("hscDiameter"), twips(1770, 1920, 705, 225), 32766, 4);

    m_label3 = makeLabel(m_frame1, QStringLiteral("Label3"), QStringLiteral("Depth: "), twips(150, 2250, 750, 195));
    m_label3->setAutoSize(Label::AutoSize::FitText);

    m_txtDepth = new TextBox(m_frame1);
    m_txtDepth->setObjectName(QStringLiteral("txtDepth"));
    m_txtDepth->setGeometry(twips(900, 2190, 750, 285));
    m_txtDepth->setToolTip(QStringLiteral("Enter the Parabola Depth"));

    m_hscDepth = makeScrollBar(m_frame1, QStringLiteral("hscDepth"), twips(1770, 2220, 705, 225), 32766, 4);

    m_label5 = makeLabel(m_frame1, QStringLiteral("Label5"), QStringLiteral("Focal Length"), twips(150, 2670, 1035, 195));
    m_label5->setEnabled(false);

    m_lblFocalLength = makeLabel(m_frame1, QStringLiteral("lblFocalLength"), QString(), twips(1230, 2640, 1215, 255));
    m_lblFocalLength->setCentred(true);
    m_lblFocalLength->setBorder(true);
    m_lblFocalLength->setBackColor(kMenuColour);
    m_lblFocalLength->setToolTip(kFocalLengthTip);

    m_label4 = makeLabel(m_frame1, QStringLiteral("Label4"), QStringLiteral("Segments"), twips(150, 3060, 705, 195));
    m_label4->setAutoSize(Label::AutoSize::FitText);
    m_label4->setEnabled(false);
    m_label4->setToolTip(
        QStringLiteral("The Number of Straight Line Segments you will use to build your Curved Parabolic Reflector"));

    m_hscSegments = makeScrollBar(m_frame1, QStringLiteral("hscSegments"), twips(930, 3060, 795, 225), 500, 8);

    // The caption must agree with the bar's starting value, as no Change has run yet: 2 * 8 = 16.
    // Afterwards hscSegments_Change() keeps the two in step.
    m_lblPoints = makeLabel(m_frame1, QStringLiteral("lblPoints"), QStringLiteral("16"), twips(1800, 3030, 645, 255));
    m_lblPoints->setCentred(true);
    m_lblPoints->setBorder(true);
    m_lblPoints->setBackColor(kMenuColour);
    m_lblPoints->setEnabled(false);
}

// Fills the lower left frame. Save stays disabled until a run has produced a listing to write.
void frmInput::createButtonFrame(QWidget* client)
{
    m_frame2 = new Frame(client);
    m_frame2->setObjectName(QStringLiteral("Frame2"));
    m_frame2->setGeometry(twips(30, 3180, 2625, 1695));
    setBackground(m_frame2, kButtonFace);

    m_btnCalculate = makeButton(m_frame2, QStringLiteral("btnCalculate"), QStringLiteral("&Calculate"),
                                twips(120, 420, 2400, 385),
                                QStringLiteral("Calculate using the Diameter, Depth and Segments above"));
    m_btnSave = makeButton(m_frame2, QStringLiteral("btnSave"), QStringLiteral("&Save to File"),
                           twips(120, 810, 2400, 385),
                           QStringLiteral("Save the Calculated (x, y) coordinates to a text file"));
    m_btnSave->setEnabled(false);
    m_btnExit = makeButton(m_frame2, QStringLiteral("btnExit"), QStringLiteral("E&xit"), twips(120, 1200, 2400, 385),
                           QStringLiteral("Exit this program"));

    connect(m_btnCalculate, &CommandButton::Click, this, &frmInput::btnCalculate_Click);
    connect(m_btnSave, &CommandButton::Click, this, &frmInput::btnSave_Click);
    connect(m_btnExit, &CommandButton::Click, this, &frmInput::btnExit_Click);
}

// Builds the panel of web links, which covers the client area while it is open. Its children are
// created with it, but their captions come later from LoadWebSites().
void frmInput::createLinksPanel(QWidget* client)
{
    m_picture3 = new DrawingSurface(client);
    m_picture3->setObjectName(QStringLiteral("Picture3"));
    // A parking place at the lower right corner: only 11220 - 10830 = 390 by 4935 - 4530 = 405
    // twips of it would lie inside the client area. mnuFileWebsites_Click() moves the panel into
    // view before showing it.
    m_picture3->setGeometry(twips(10830, 4530, 11190, 4905));
    m_picture3->setBackColor(kWindowBackground);
    m_picture3->setPicture(renderSvg(QStringLiteral(":/images/dish-antenna.svg"), QSize(458, 326), pixelRatio()));
    m_picture3->hide();

    const QFont headingFont = interfaceFont(8.25, true);
    m_label6[0] = makeLabel(m_picture3, QStringLiteral("Label6_0"), QStringLiteral("Websites about Parabolas"),
                            twips(270, 150, 2235, 195));
    m_label6[1] = makeLabel(m_picture3, QStringLiteral("Label6_1"),
                            QStringLiteral("Websites about Solar Projects: Solar Collectors and Solar Cooking"),
                            twips(2970, 150, 5655, 195));
    for (Label* heading : m_label6) {
        heading->setFont(headingFont);
        heading->setForeColor(kDarkRed);
        heading->setBackColor(kCaptionText);
        heading->setAutoSize(Label::AutoSize::FitText);
    }

    const auto& sites = WebSites();
    // Label i belongs to entry i of WebSites(). LoadWebSites() and the click handler use the same
    // index, so the positions in m_sites must not be rearranged.
    for (int i = 0; i < kSiteCount; ++i) {
        const WebSite& site = sites.at(static_cast<std::size_t>(i));
        Label* label = makeLabel(m_picture3, QStringLiteral("lblParabolaSites_%1").arg(i),
                                 QStringLiteral("lblParabolaSites"), twips(site.left, site.top, 1125, 195));
        label->setForeColor(site.highlighted ? kRed : kBlue);
        label->setBackColor(kCaptionText);
        label->setAutoSize(Label::AutoSize::FitText);
        // The index is captured by value, so each label keeps its own number after the loop has
        // moved on.
        connect(label, &Label::Click, this, [this, i] { lblParabolaSites_Click(i); });
        m_sites.at(static_cast<std::size_t>(i)) = label;
    }

    m_btnDone = makeButton(m_picture3, QStringLiteral("btnDone"), QStringLiteral("&Hide"), twips(270, 4470, 2235, 315),
                           QString());
    connect(m_btnDone, &CommandButton::Click, this, &frmInput::btnDone_Click);
}

// The length item is disabled here and the coefficients item in load(); a successful run enables
// both. Each menu's action gets an object name of its own, because it is a separate object from
// the menu.
void frmInput::createMenus()
{
    m_mnuFile = menuBar()->addMenu(QStringLiteral("&File"));
    m_mnuFile->setObjectName(QStringLiteral("mnuFile"));
    m_mnuFile->menuAction()->setObjectName(QStringLiteral("mnuFileAction"));

    m_mnuFileView = m_mnuFile->addAction(QStringLiteral("View the &Coefficients"));
    m_mnuFileView->setObjectName(QStringLiteral("mnuFileView"));
    m_mnuFile->addSeparator();
    m_mnuFileLinearDistanceTotal = m_mnuFile->addAction(QStringLiteral("View Linear Distance of Parabola Segments"));
    m_mnuFileLinearDistanceTotal->setObjectName(QStringLiteral("mnuFileLinearDistanceTotal"));
    m_mnuFileLinearDistanceTotal->setEnabled(false);
    m_mnuFile->addSeparator();
    m_mnuFileWebsites = m_mnuFile->addAction(QStringLiteral("Parabola and Solar Project Websites"));
    m_mnuFileWebsites->setObjectName(QStringLiteral("mnuFileWebsites"));
    m_mnuFile->addSeparator();
    m_mnuExit = m_mnuFile->addAction(QStringLiteral("E&xit"));
    m_mnuExit->setObjectName(QStringLiteral("mnuExit"));

    m_mnuAbout = menuBar()->addMenu(QStringLiteral("&About"));
    m_mnuAbout->setObjectName(QStringLiteral("mnuAbout"));
    m_mnuAbout->menuAction()->setObjectName(QStringLiteral("mnuAboutAction"));
    m_mnuAboutAbout = m_mnuAbout->addAction(QStringLiteral("&About this Program"));
    m_mnuAboutAbout->setObjectName(QStringLiteral("mnuAboutAbout"));

    connect(m_mnuFileView, &QAction::triggered, this, &frmInput::mnuFileView_Click);
    connect(m_mnuFileLinearDistanceTotal, &QAction::triggered, this, &frmInput::mnuFileLinearDistanceTotal_Click);
    connect(m_mnuFileWebsites, &QAction::triggered, this, &frmInput::mnuFileWebsites_Click);
    connect(m_mnuExit, &QAction::triggered, this, &frmInput::mnuExit_Click);
    connect(m_mnuAboutAbout, &QAction::triggered, this, &frmInput::mnuAboutAbout_Click);
}

// Decides what is seen where rectangles overlap: Picture2 covers Text1, and Frame1 covers the top
// of Frame2. raise() also moves a widget to the end of its parent's child list, which is the order
// isCovered() reads.
void frmInput::setStackingOrder()
{
    // Back to front; raising a widget puts it in front of its siblings.
    for (QWidget* w : std::initializer_list<QWidget*>{m_text1, m_frame2, m_frame1, m_picture2, m_picture3, m_picture1})
        w->raise();
}

// QWidget::setTabOrder links two widgets at a time, so the ten entries are joined as nine
// overlapping pairs. An entry added to the chain is linked to its neighbours without further code.
void frmInput::setTabOrder()
{
    // Hscrollbars and the listing follow the six input controls; the pictures take no focus.
    const std::initializer_list<QWidget*> chain{m_btnDone,  m_txtDiameter, m_txtDepth, m_hscSegments, m_btnCalculate,
                                                m_btnSave,  m_btnExit,     m_text1,    m_hscDepth,    m_hscDiameter};
    QWidget* previous = nullptr;
    for (QWidget* w : chain) {
        if (previous)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

// Tells whether another widget hides the control, judged by the control's centre point alone. Qt's
// isVisible() does not answer this, as it stays true for a widget that lies behind a sibling. With
// the links panel open, for example, the Diameter box is visible to Qt but covered here.
bool frmInput::isCovered(const QWidget* control) const
{
    // The control's top-level ancestor on the client area, and the siblings stacked above it.
    const QWidget* client = centralWidget();
    const QWidget* top = control;
    // Climbs until top is a direct child of the client area, because only such children can be
    // compared by stacking order.
    while (top && top->parentWidget() != client)
        top = top->parentWidget();
    // The control is not inside the client area, as with the menu bar, so nothing there can cover
    // it. This also guards mapTo() below, which needs client to be an ancestor of the control.
    if (!top)
        return false;
    const QPoint centre = control->mapTo(client, control->rect().center());
    const QObjectList& siblings = client->children();
    // Children are listed back to front, so walking backwards meets the frontmost first. Stopping
    // at top leaves out whatever lies behind the control.
    for (auto it = siblings.rbegin(); it != siblings.rend() && *it != top; ++it) {
        // The child list may hold objects that are not widgets; the cast gives null for those and
        // they are passed over.
        const auto* sibling = qobject_cast<const QWidget*>(*it);
        if (sibling && sibling->isVisible() && sibling->geometry().contains(centre))
            return true;
    }
    return false;
}

// Replaces Qt's own Tab step, which would also stop at controls hidden behind the links panel. It
// follows the chain set up in setTabOrder() and takes the first control that accepts Tab and can
// really be seen.
bool frmInput::focusNextPrevChild(bool next)
{
    QWidget* start = focusWidget();
    if (!start)
        return QMainWindow::focusNextPrevChild(next);
    // The focus chain is circular, so the walk ends at the latest when it comes back to start.
    // Returning true even then leaves the focus where it is and reports the key as handled.
    for (QWidget* w = start;;) {
        w = next ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == start)
            return true;  // nothing else the user can see takes the focus
        // A control that takes focus by click only lacks the TabFocus bit and is skipped. So is
        // one with a focus proxy, since setting the focus on it would land on another widget.
        const bool takesTab = (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !w->focusProxy();
        if (takesTab && w->window() == this && w->isVisible() && w->isEnabled() && !isCovered(w)) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
}

// Must run after the create functions, both for the pointers and because the bars have been given
// their starting values by then.
void frmInput::connectCalculation()
{
    // Direct connections: the handlers write the key code back, and a bar's Change must run
    // inside the assignment that caused it.
    connect(m_txtDiameter, &TextBox::KeyPress, this, &frmInput::txtDiameter_KeyPress, Qt::DirectConnection);
    connect(m_txtDepth, &TextBox::KeyPress, this, &frmInput::txtDepth_KeyPress, Qt::DirectConnection);
    connect(m_hscDiameter, &HScrollBar::Change, this, &frmInput::hscDiameter_Change, Qt::DirectConnection);
    connect(m_hscDepth, &HScrollBar::Change, this, &frmInput::hscDepth_Change, Qt::DirectConnection);
    connect(m_hscSegments, &HScrollBar::Change, this, &frmInput::hscSegments_Change, Qt::DirectConnection);

    connect(m_picture1, &DrawingSurface::MouseMove, this, &frmInput::Picture1_MouseMove);
    connect(m_picture2, &DrawingSurface::MouseMove, this, [this] { m_hover.clear(*m_picture1); });
    // Moves without a button reach a widget only with tracking on; children without it
    // swallow their own moves, so only the bare surfaces below count.
    for (QWidget* w : std::initializer_list<QWidget*>{m_text1, m_text1->viewport(), m_frame1, m_frame2,
                                                      centralWidget()}) {
        w->setMouseTracking(true);
        w->installEventFilter(this);
    }
}

// Sets the starting state once the widgets exist. Without a finished run there are no coefficients
// to view and nothing for the hover code to read.
void frmInput::load()
{
    m_picture1->move(twipsToPixels(2700), twipsToPixels(60));
    m_picture1->raise();
#ifdef Q_OS_WIN
    m_lastFolder = QStringLiteral("c:\\");
#else
    // No drive letters here: the home folder is where a user would look first.
    m_lastFolder = QDir::homePath();
#endif
    m_calculating = false;
    m_mnuFileView->setEnabled(false);
    m_calcDone = false;
    LoadWebSites();
}

// Gives the link labels their real captions and look. It runs inside the constructor, so a failure
// is shown in a message box and the window still opens, with the remaining labels keeping their
// placeholder text.
void frmInput::LoadWebSites()
{
    try {
        const auto& sites = WebSites();
        for (int i = 0; i < kSiteCount; ++i) {
            Label* label = m_sites.at(static_cast<std::size_t>(i));
            label->setCaption(QString::fromUtf8(sites.at(static_cast<std::size_t>(i)).title));
            label->setUnderline(true);
            label->setPointingHand(true);
        }
    } catch (const RuntimeError& e) {
        ShowError(QStringLiteral("Sub LoadWebSites"), QString::number(e.number()),
                  QString::fromStdString(e.description()));
    } catch (const std::exception& e) {
        // A RuntimeError carries a number of its own; other standard exceptions have none and are
        // reported under 51.
        ShowError(QStringLiteral("Sub LoadWebSites"), QString::number(51), QString::fromUtf8(e.what()));
    }
}

void frmInput::ShowError(const QString& context, const QString& numberText, const QString& description)
{
    // The qualification is required: inside the class the plain name finds this member and hides
    // the free function.
    orvanta::ShowError(m_desktop, this, context, numberText, description);
}

// Centres the window on its first showing only, so a later show leaves it where the user has put
// it.
void frmInput::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (m_centred)
        return;
    m_centred = true;
    // If no screen is found at all, the window keeps the position it was given. Centring uses the
    // frame, with title bar and borders, and the area left free by the task bar.
    if (QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

// close() sends the close event, so Exit and the close box both end up in closeEvent().
void frmInput::btnExit_Click()
{
    close();
}

void frmInput::mnuExit_Click()
{
    btnExit_Click();
}

void frmInput::closeEvent(QCloseEvent* event)
{
    // The close box ends the program just like Exit.
    unload();
    event->accept();
}

// Lets go of the fit and the About window. It can be reached from closeEvent() and again from the
// destructor, hence the flag, which is set before any work is done.
void frmInput::unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    m_calc.Regression.reset();
    if (m_about) {
        QWidget* about = m_about;
        // The member is cleared before close(), so code that runs during the closing no longer
        // finds the window through it. deleteLater() leaves the deletion to the event loop, after
        // pending events are dealt with.
        m_about = nullptr;
        about->close();
        about->deleteLater();
    }
}

// Runs one complete calculation: check the input, set the controls, compute the fit, then plot and
// list the samples. Both early returns come before anything is changed, so refused input leaves
// the previous results on screen and usable. Later failures go through calculationFailed(), which
// undoes the busy state.
void frmInput::btnCalculate_Click()
{
    // Fetched once, so that parsing the boxes and formatting the results use the same decimal
    // separator throughout the run.
    const std::string sep = DecimalSeparator();
    // Declared outside the try block because the handlers below still need the partial listing.
    // The flag tells them whether the header was written; without it, a failure before that point
    // would replace the old listing with an empty one.
    std::string listing;
    bool listingStarted = false;
    try {
        const std::string diameterText = m_txtDiameter->text().toStdString();
        const std::string depthText = m_txtDepth->text().toStdString();
        if (!IsNumber(diameterText, sep) || !IsNumber(depthText, sep)) {
            m_desktop.messageBox(this, QString::fromUtf8(kMissingDataMessage), QString::fromUtf8(kMissingDataTitle));
            return;
        }
        // Converted only after both texts have passed IsNumber, so one bad box stops the run
        // before either value is used.
        const std::int32_t diameter = ToWholeNumber(diameterText, sep);
        const std::int32_t depth = ToWholeNumber(depthText, sep);
        if (!WithinUpperLimit(diameter) || !WithinUpperLimit(depth)) {
            m_desktop.messageBox(this, QString::fromUtf8(kUpperLimitMessage), QString());
            return;
        }

        m_calculating = true;
        m_picture1->setToolTipText(QString());
        ScreenPointer::setHourglass();
        m_calc.Diameter = diameter;
        m_calc.Depth = depth;
        // The bars' Change handlers copy the values into the boxes; Calculating keeps them
        // from starting another run.
        m_hscDepth->setValue(depth);
        m_hscDiameter->setValue(diameter);

        m_hscDepth->setEnabled(true);
        m_hscDiameter->setEnabled(true);
        m_hscSegments->setEnabled(true);
        m_label5->setEnabled(true);
        m_label4->setEnabled(true);
        m_lblPoints->setBackColor(kWhite);
        m_lblPoints->setEnabled(true);

        // Hidden while filled, so nothing repaints half-way.
        m_text1->hide();
        m_picture1->hide();
        preparePlot(*m_picture1);

        // The order follows the data: the scale needs MaxDimension, and the caption and the
        // printed text need FocalLength, so each value is computed just before its first use.
        CreateFit(m_calc);
        ComputeMaxDimension(m_calc);
        setPlotScale(*m_picture1, m_calc.MaxDimension);
        ComputeFocalLength(m_calc);
        m_lblFocalLength->setCaption(QString::fromStdString(Format0_00(m_calc.FocalLength, sep)));
        m_lblFocalLength->setBackColor(kWhite);
        printFocalLength(*m_picture1, m_calc.FocalLength, sep);

        // The column width comes from the box texts as the bars left them.
        const int width = ColumnWidth(m_txtDiameter->text().toStdString(), m_txtDepth->text().toStdString());
        listing = ListingHeader(m_calc, sep);
        listingStarted = true;

        // The bar's maximum of 500 is well inside the range of a 16-bit integer, so the cast loses
        // nothing.
        const auto segments = static_cast<std::int16_t>(m_hscSegments->Value());
        ComputeXStep(m_calc, segments);
        // 2N + 2 rows at most, and room for the total line put in front at the end.
        listing.reserve(listing.size() + (2 * static_cast<std::size_t>(segments) + 2) * (2 * width + 8) + 64);
        drawFocusAndFitPoints(*m_picture1, m_calc);
        startDishPolyline(*m_picture1, m_calc);
        // Each sample goes to the plot and to the listing in the same callback, so both show the
        // same points. The polyline has to be started before the first call.
        SampleCurve(m_calc, [&](float x, double y) {
            extendDishPolyline(*m_picture1, x, y);
            AppendListingRow(listing, x, y, width, sep);
        });
        // The total is known only after the last sample, yet it is to stand first, so its line is
        // inserted in front of the finished header and rows.
        SumSegmentLengths(m_calc);
        listing.insert(0, TotalLengthLine(m_calc.TotalLength, sep));
        setListing(listing);

        m_btnSave->setEnabled(true);
        finishPlot(*m_picture1);
        m_mnuFileView->setEnabled(true);
        m_mnuFileLinearDistanceTotal->setEnabled(true);
        m_calculating = false;
        // Picture2 and Text1 occupy the same rectangle with Picture2 in front, so the chart has to
        // go for the listing to be seen.
        m_picture2->hide();
        m_text1->show();
        m_calcDone = true;
        ScreenPointer::setDefault();
    } catch (const RuntimeError& e) {
        // Text1 keeps what was written of the listing, as the plot keeps what was drawn.
        if (listingStarted)
            setListing(listing);
        calculationFailed(e.number(), QString::fromStdString(e.description()));
    } catch (const std::bad_alloc&) {
        if (listingStarted)
            setListing(listing);
        calculationFailed(err::OutOfMemory, QString::fromStdString(standardDescription(err::OutOfMemory)));
    }
}

void frmInput::setListing(const std::string& listing)
{
    // The editor keeps lines, not line ends; Text1Contents joins them with CR LF again.
    QString text = QString::fromStdString(listing);
    text.remove(QLatin1Char('\r'));
    m_text1->setPlainText(text);
}

// Brings the window back from a run that broke off. The pointer, the hidden widgets and the flags
// are restored before the error box opens, so the window behind it is already in order. Left set,
// m_calculating would stop the bars from ever starting a run again.
void frmInput::calculationFailed(int number, const QString& description)
{
    ScreenPointer::setDefault();
    m_text1->show();
    m_picture1->show();
    m_calcDone = false;
    m_calculating = false;
    ShowError(QStringLiteral("btnCalculate_Click"), QString::number(number), description);
}

// The Enter check needs the original key code, so the code is cleared only afterwards. Writing 0
// through the reference hands the change back to the sender, which works because the connection is
// direct.
void frmInput::txtDiameter_KeyPress(int& keyAscii)
{
    CheckEnterKey(*this, keyAscii);
    if (keyAscii == 13)
        keyAscii = 0;
}

void frmInput::txtDepth_KeyPress(int& keyAscii)
{
    CheckEnterKey(*this, keyAscii);
    if (keyAscii == 13)
        keyAscii = 0;
}

// The box always follows the bar. When the user moves the bar this also starts a run; when a run
// sets the bar, m_calculating is true and only the text is copied.
void frmInput::hscDiameter_Change()
{
    m_txtDiameter->setText(QString::number(m_hscDiameter->Value()));
    if (!m_calculating)
        btnCalculate_Click();
}

void frmInput::hscDepth_Change()
{
    m_txtDepth->setText(QString::number(m_hscDepth->Value()));
    if (!m_calculating)
        btnCalculate_Click();
}

// Shows twice the bar's value, so 8 gives 16. With an empty box only this number changes and no
// run starts, which spares the user a missing-data message while dragging the bar.
void frmInput::hscSegments_Change()
{
    m_lblPoints->setCaption(QString::number(2 * m_hscSegments->Value()));
    if (!m_txtDiameter->text().isEmpty() && !m_txtDepth->text().isEmpty() && !m_calculating)
        btnCalculate_Click();
}

// Only x matters for the readout. m_calcDone goes along so that the hover code can tell whether
// m_calc comes from a completed run.
void frmInput::Picture1_MouseMove(float x, float /*y*/)
{
    m_hover.onMouseMove(*m_picture1, m_calc, m_calcDone, x, DecimalSeparator());
}

// Clears the hover display once the mouse moves over one of the surfaces around the plot. The
// event is only observed: it goes on to the base class, so the watched widgets still react as
// usual.
bool frmInput::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseMove
        && (watched == m_text1 || watched == m_text1->viewport() || watched == m_frame1 || watched == m_frame2
            || watched == centralWidget()))
        m_hover.clear(*m_picture1);
    return QMainWindow::eventFilter(watched, event);
}

// Turns the editor's lines back into text with CR LF ends: two lines held as "a\nb" come out as
// "a\r\nb". setListing() removed the carriage returns, so none are doubled here.
QString frmInput::Text1Contents() const
{
    QString text = m_text1->toPlainText();
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

// Failures in saving are reported under this handler's name and leave the listing as it is, so the
// user can try again.
void frmInput::btnSave_Click()
{
    try {
        SaveListing(m_desktop, this, m_txtDiameter->text(), m_txtDepth->text(), Text1Contents(),
                    m_lastFolder);
    } catch (const RuntimeError& error) {
        ShowError(QStringLiteral("btnSave_Click"), QString::number(error.number()),
                  QString::fromStdString(error.description()));
    } catch (const std::bad_alloc&) {
        ShowError(QStringLiteral("btnSave_Click"), QString::number(err::OutOfMemory),
                  QString::fromStdString(standardDescription(err::OutOfMemory)));
    }
}

void frmInput::mnuFileView_Click()
{
    // The menu item is enabled only once a run has created the fit.
    if (!m_calc.Regression)
        return;
    RegressionObject& fit = *m_calc.Regression;
    const std::string sep = DecimalSeparator();
    m_desktop.messageBox(this, QString::fromStdString(CoefficientsMessage(fit.Coeff(2), fit.Coeff(1), fit.Coeff(0), sep)),
                         QString());
}

// The segment count is taken from the label, which already holds the doubled number, so it must
// not be doubled again.
void frmInput::mnuFileLinearDistanceTotal_Click()
{
    m_desktop.messageBox(
        this,
        QString::fromStdString(LengthMessage(m_lblPoints->Caption().toStdString(), m_calc.TotalLength, DecimalSeparator())),
        QString());
}

// Picture1 is normally the frontmost widget, so the panel has to be raised above it. At its new
// place it reaches 30 + 11190 = 11220 twips, exactly the client width.
void frmInput::mnuFileWebsites_Click()
{
    m_picture3->raise();
    m_picture3->move(twipsToPixels(30), twipsToPixels(60));
    m_picture3->show();
}

// Hiding is enough to give the controls behind back to the Tab key, since isCovered() counts
// visible siblings only.
void frmInput::btnDone_Click()
{
    m_picture3->hide();
}

void frmInput::lblParabolaSites_Click(int index)
{
    // The index comes from the label's own connection and so lies below kSiteCount; at() would
    // throw on a number outside the list.
    OpenUrlInBrowser(m_desktop, QString::fromUtf8(WebSites().at(static_cast<std::size_t>(index)).address));
}

// m_about is handed over along with the owner window; unload() later closes the window it points
// to.
void frmInput::mnuAboutAbout_Click()
{
    frmAbout::open(m_about, *this, m_desktop);
}

}  // namespace orvanta
