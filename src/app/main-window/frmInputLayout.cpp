// How frmInput is put together: its controls as a layout table, the menus, the stacking
// and tab orders and the wiring of the handlers. The handlers live in frmInput.cpp.

#include "frmInput.h"

#include "app/toolkit/CommandButton.h"
#include "app/toolkit/FormLayout.h"
#include "app/toolkit/Frame.h"
#include "app/toolkit/HScrollBar.h"
#include "app/toolkit/InterfaceFonts.h"
#include "app/toolkit/Label.h"
#include "app/toolkit/ScrollBarStyle.h"
#include "app/toolkit/SvgPicture.h"
#include "app/toolkit/TextBox.h"

#include "plot/Colours.h"
#include "plot/DrawingSurface.h"
#include "plot/Twips.h"
#include "services/WebSites.h"

#include <QAction>
#include <QApplication>
#include <QFontMetricsF>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScrollBar>

namespace orvanta {

namespace {

constexpr int kClientWidthTwips = 11220;
constexpr int kClientHeightTwips = 4935;

using namespace layout;
using K = layout::Kind;
using namespace colours;

// clang-format off
// Kind, name, container, left, top, width, height (twips), caption, flags, tooltip,
// text colour, background, font size.
const std::initializer_list<Row> kControls = {
    {K::Picture, "Picture1", nullptr, 2700, 60, 5130, 4830, nullptr, None,
     "Defining the Terms Used in this Program", kInherit, kCaptionText},
    {K::Picture, "Picture2", nullptr, 7860, 60, 3315, 4830, nullptr, None, "How a Parabola Focuse the Sun's Rays"},
    {K::Listing, "Text1", nullptr, 7860, 60, 3315, 4830, "Text1", Hidden},

    {K::Frame, "Frame1", nullptr, 30, -30, 2625, 3525, nullptr, None, nullptr, kInherit, kButtonFace},
    {K::Label, "Label1_0", "Frame1", 120, 180, 2415, 540, "Enter the Parabola Dimensions",
     Centred | WordWrap | Bold, nullptr, kInherit, kInherit, 9.75},
    {K::Label, "Label1_2", "Frame1", 120, 750, 2415, 195, "Use any units you like.", Centred | FitHeight},
    {K::Label, "Label1_1", "Frame1", 120, 990, 2415, 195, "I recommend using Inches.", Centred | FitHeight},
    {K::Label, "Label1_3", "Frame1", 120, 1230, 2415, 405,
     "Both dimensions must use the same units (integers only).", Centred | WordWrap},
    {K::Label, "Label2", "Frame1", 150, 1950, 750, 195, "Diameter", FitText},
    {K::TextBox, "txtDiameter", "Frame1", 900, 1890, 750, 285, nullptr, None, "Enter the Parabola Diameter"},
    {K::ScrollBar, "hscDiameter", "Frame1", 1770, 1920, 705, 225, nullptr, Disabled},
    {K::Label, "Label3", "Frame1", 150, 2250, 750, 195, "Depth: ", FitText},
    {K::TextBox, "txtDepth", "Frame1", 900, 2190, 750, 285, nullptr, None, "Enter the Parabola Depth"},
    {K::ScrollBar, "hscDepth", "Frame1", 1770, 2220, 705, 225, nullptr, Disabled},
    {K::Label, "Label5", "Frame1", 150, 2670, 1035, 195, "Focal Length", Disabled},
    {K::Label, "lblFocalLength", "Frame1", 1230, 2640, 1215, 255, "", Centred | Border,
     "This is where the Sun's Rays will be Focused by your Solar Collector", kInherit, kMenu},
    {K::Label, "Label4", "Frame1", 150, 3060, 705, 195, "Segments", FitText | Disabled,
     "The Number of Straight Line Segments you will use to build your Curved Parabolic Reflector"},
    {K::ScrollBar, "hscSegments", "Frame1", 930, 3060, 795, 225, nullptr, Disabled},
    {K::Label, "lblPoints", "Frame1", 1800, 3030, 645, 255, "16", Centred | Border | Disabled, nullptr, kInherit, kMenu},

    {K::Frame, "Frame2", nullptr, 30, 3180, 2625, 1695, nullptr, None, nullptr, kInherit, kButtonFace},
    {K::Button, "btnCalculate", "Frame2", 120, 420, 2400, 385, "&Calculate", None,
     "Calculate using the Diameter, Depth and Segments above"},
    {K::Button, "btnSave", "Frame2", 120, 810, 2400, 385, "&Save to File", Disabled,
     "Save the Calculated (x, y) coordinates to a text file"},
    {K::Button, "btnExit", "Frame2", 120, 1200, 2400, 385, "E&xit", None, "Exit this program"},

    // The links panel; its 42 link labels follow the WebSites table.
    {K::Picture, "Picture3", nullptr, 10830, 4530, 11190, 4905, nullptr, Hidden, nullptr, kInherit, kWindowBackground},
    {K::Label, "Label6_0", "Picture3", 270, 150, 2235, 195, "Websites about Parabolas", FitText | Bold, nullptr,
     kDarkRed, kCaptionText},
    {K::Label, "Label6_1", "Picture3", 2970, 150, 5655, 195,
     "Websites about Solar Projects: Solar Collectors and Solar Cooking", FitText | Bold, nullptr, kDarkRed, kCaptionText},
    {K::Button, "btnDone", "Picture3", 270, 4470, 2235, 315, "&Hide"},
};
// clang-format on

// Limits of a bar; every bar steps 10 on a trough click.
void setUpBar(HScrollBar* bar, int max, int value)
{
    bar->setMin(1);
    bar->setMax(max);
    bar->setLargeChange(10);
    bar->setValue(value);
}

}  // namespace

frmInput::frmInput(Desktop& desktop, QWidget* parent)
    : QMainWindow(parent)
    , m_desktop(desktop)
{
    setObjectName(QStringLiteral("frmInput"));
    setWindowTitle(QStringLiteral("Orvanta v1.0"));
    setWindowIcon(programIcon());
    // Sizable border with a minimise button but no maximise button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    client->setFont(interfaceFont());
    setBackground(client, kActiveBorder);
    setCentralWidget(client);

    createControls(client);
    createMenus();
    setStackingOrder();
    setTabOrder();
    connectHandlers();

    resize(twipsToPixels(kClientWidthTwips),
           twipsToPixels(kClientHeightTwips) + menuBar()->sizeHint().height());
    m_txtDiameter->setFocus();

    load();
}

void frmInput::createControls(QWidget* client)
{
    const Controls c = layout::build(client, kControls);
    m_picture1 = c.get<DrawingSurface>("Picture1");
    m_picture2 = c.get<DrawingSurface>("Picture2");
    m_text1 = c.get<QPlainTextEdit>("Text1");
    m_frame1 = c.get<Frame>("Frame1");
    m_label1 = {c.get<Label>("Label1_0"), c.get<Label>("Label1_1"), c.get<Label>("Label1_2"),
                c.get<Label>("Label1_3")};
    m_label2 = c.get<Label>("Label2");
    m_txtDiameter = c.get<TextBox>("txtDiameter");
    m_hscDiameter = c.get<HScrollBar>("hscDiameter");
    m_label3 = c.get<Label>("Label3");
    m_txtDepth = c.get<TextBox>("txtDepth");
    m_hscDepth = c.get<HScrollBar>("hscDepth");
    m_label5 = c.get<Label>("Label5");
    m_lblFocalLength = c.get<Label>("lblFocalLength");
    m_label4 = c.get<Label>("Label4");
    m_hscSegments = c.get<HScrollBar>("hscSegments");
    m_lblPoints = c.get<Label>("lblPoints");
    m_frame2 = c.get<Frame>("Frame2");
    m_btnCalculate = c.get<CommandButton>("btnCalculate");
    m_btnSave = c.get<CommandButton>("btnSave");
    m_btnExit = c.get<CommandButton>("btnExit");
    m_picture3 = c.get<DrawingSurface>("Picture3");
    m_label6 = {c.get<Label>("Label6_0"), c.get<Label>("Label6_1")};
    m_btnDone = c.get<CommandButton>("btnDone");

    const qreal ratio = qApp->devicePixelRatio();
    m_picture1->setPicture(picture(QStringLiteral("terms-diagram"), QSize(338, 318), ratio));
    m_picture1->setAutoRedraw(false);
    m_picture2->setPicture(picture(QStringLiteral("focus-chart"), QSize(215, 317), ratio));
    // The links panel's photograph is rendered when the panel first opens.

    setUpBar(m_hscDiameter, 32766, 4);
    setUpBar(m_hscDepth, 32766, 4);
    setUpBar(m_hscSegments, 500, 8);

    m_text1->setFont(fixedPitchFont(8.25));
    // Tab stops every eight characters, as in a classic edit box: the listing's header
    // values then stand in one column and fit the box's width.
    m_text1->setTabStopDistance(8 * QFontMetricsF(m_text1->font()).horizontalAdvance(QLatin1Char(' ')));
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

    // The captions come at load; left empty until then, each link is sized to its text once.
    // Underlined from the start, so the load's underline is no second font change.
    const auto& sites = WebSites();
    for (int i = 0; i < kSiteCount; ++i) {
        const WebSite& site = sites.at(static_cast<std::size_t>(i));
        m_sites.at(static_cast<std::size_t>(i)) =
            createLabel(m_picture3, QStringLiteral("lblParabolaSites_%1").arg(i),
                        twipsRect(site.left, site.top, 1125, 195), QString(), FitText | Underline,
                        site.highlighted ? kRed : kBlue, kCaptionText);
    }
}

void frmInput::createMenus()
{
    m_mnuFile = menuBar()->addMenu(QStringLiteral("&File"));
    m_mnuFile->setObjectName(QStringLiteral("mnuFile"));
    m_mnuFile->menuAction()->setObjectName(QStringLiteral("mnuFileAction"));

    m_mnuFileView = m_mnuFile->addAction(QStringLiteral("View the &Coefficients"));
    m_mnuFileView->setObjectName(QStringLiteral("mnuFileView"));
    m_mnuFile->addSeparator();
    m_mnuFileLinearDistanceTotal =
        m_mnuFile->addAction(QStringLiteral("View Linear Distance of Parabola Segments"));
    m_mnuFileLinearDistanceTotal->setObjectName(QStringLiteral("mnuFileLinearDistanceTotal"));
    m_mnuFileLinearDistanceTotal->setEnabled(false);
    m_mnuFile->addSeparator();
    m_mnuFileWebsites = m_mnuFile->addAction(QStringLiteral("Parabola and Solar Project Websites"));
    m_mnuFileWebsites->setObjectName(QStringLiteral("mnuFileWebsites"));
    m_mnuFile->addSeparator();
    m_mnuExit = m_mnuFile->addAction(QStringLiteral("E&xit"));
    m_mnuExit->setObjectName(QStringLiteral("mnuExit"));

    // Build: one item per page of the Build window, usable once a run has succeeded.
    m_mnuBuild = menuBar()->addMenu(QStringLiteral("&Build"));
    m_mnuBuild->setObjectName(QStringLiteral("mnuBuild"));
    m_mnuBuild->menuAction()->setObjectName(QStringLiteral("mnuBuildAction"));
    const struct {
        const char* caption;
        const char* name;
    } buildItems[frmBuild::kPageCount] = {
        {"Dish &Properties...", "mnuBuildProperties"},
        {"&Rib and Hoops...", "mnuBuildRibs"},
        {"R&ings...", "mnuBuildRings"},
        {"P&etal...", "mnuBuildPetal"},
        {"&Templates...", "mnuBuildTemplates"},
        {"Perfor&mance...", "mnuBuildPerformance"},
    };
    for (std::size_t i = 0; i < m_mnuBuildItems.size(); ++i) {
        // The pages that are made, then those that print and trace them.
        if (i == static_cast<std::size_t>(frmBuild::Page::Templates)) m_mnuBuild->addSeparator();
        m_mnuBuildItems[i] = m_mnuBuild->addAction(QString::fromUtf8(buildItems[i].caption));
        m_mnuBuildItems[i]->setObjectName(QString::fromUtf8(buildItems[i].name));
        m_mnuBuildItems[i]->setEnabled(false);
    }

    m_mnuAbout = menuBar()->addMenu(QStringLiteral("&About"));
    m_mnuAbout->setObjectName(QStringLiteral("mnuAbout"));
    m_mnuAbout->menuAction()->setObjectName(QStringLiteral("mnuAboutAction"));
    m_mnuAboutAbout = m_mnuAbout->addAction(QStringLiteral("&About this Program"));
    m_mnuAboutAbout->setObjectName(QStringLiteral("mnuAboutAbout"));
}

void frmInput::setStackingOrder()
{
    // Back to front; raising a widget puts it in front of its siblings.
    for (QWidget* w :
         std::initializer_list<QWidget*> {m_text1, m_frame2, m_frame1, m_picture2, m_picture3, m_picture1})
        w->raise();
}

void frmInput::setTabOrder()
{
    // Hscrollbars and the listing follow the six input controls; the pictures take no focus.
    const std::initializer_list<QWidget*> chain {m_btnDone,      m_txtDiameter, m_txtDepth, m_hscSegments,
                                                 m_btnCalculate, m_btnSave,     m_btnExit,  m_text1,
                                                 m_hscDepth,     m_hscDiameter};
    QWidget* previous = nullptr;
    for (QWidget* w : chain) {
        if (previous) QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

void frmInput::connectHandlers()
{
    connect(m_btnCalculate, &CommandButton::Click, this, &frmInput::btnCalculate_Click);
    connect(m_btnSave, &CommandButton::Click, this, &frmInput::btnSave_Click);
    connect(m_btnExit, &CommandButton::Click, this, &frmInput::btnExit_Click);
    connect(m_btnDone, &CommandButton::Click, this, &frmInput::btnDone_Click);
    for (int i = 0; i < kSiteCount; ++i)
        connect(m_sites.at(static_cast<std::size_t>(i)), &Label::Click, this,
                [this, i] { lblParabolaSites_Click(i); });

    connect(m_mnuFileView, &QAction::triggered, this, &frmInput::mnuFileView_Click);
    connect(m_mnuFileLinearDistanceTotal, &QAction::triggered, this,
            &frmInput::mnuFileLinearDistanceTotal_Click);
    connect(m_mnuFileWebsites, &QAction::triggered, this, &frmInput::mnuFileWebsites_Click);
    connect(m_mnuExit, &QAction::triggered, this, &frmInput::mnuExit_Click);
    connect(m_mnuAboutAbout, &QAction::triggered, this, &frmInput::mnuAboutAbout_Click);
    for (std::size_t i = 0; i < m_mnuBuildItems.size(); ++i)
        connect(m_mnuBuildItems[i], &QAction::triggered, this,
                [this, i] { mnuBuild_Click(static_cast<frmBuild::Page>(i)); });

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
    for (QWidget* w : std::initializer_list<QWidget*> {m_text1, m_text1->viewport(), m_frame1, m_frame2,
                                                       centralWidget()}) {
        w->setMouseTracking(true);
        w->installEventFilter(this);
    }
}

}  // namespace orvanta
