/*
 * The build window: tabs of tables, previews and files for one dish, kept in step with the
 * settings the user edits. An edit goes through recompute(), which derives m_built from m_settings
 * and marks every page stale, and then through refreshPage(), which redraws only the page in
 * front; the others wait until their tab is chosen. Choosing ring pieces can take long, so after
 * an edit it runs in m_choosing and replaces m_built when it is delivered. Saving and printing of
 * drawings therefore call settlePieces() before they read m_built. A tab's index, its place in
 * m_pages and its Page value are one and the same number throughout.
 */
#include "frmBuild.h"

#include "BuildCrossSection.h"
#include "BuildHelp.h"
#include "BuildPageWidget.h"
#include "BuildOptionFields.h"
#include "BuildPreview.h"
#include "BuildTable.h"
#include "PerformancePage.h"

#include "app/toolkit/CommandButton.h"
#include "app/toolkit/InterfaceFonts.h"
#include "app/toolkit/Locale.h"
#include "app/toolkit/SvgPicture.h"
#include "app/toolkit/ViewText.h"

#include "sheets/DrawingSet.h"
#include "tables/TableFormat.h"
#include "tables/TableModel.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

namespace orvanta {

using tables::BuildSettings;
using tables::TableKind;

namespace {

constexpr int kMinimumHeight = 480;
constexpr int kLeastPreviewWidth = 240;

QString dishNumber(double v)
{
    return QString::fromStdString(tables::ExactNumber(v));
}

}  // namespace

frmBuild::frmBuild(Desktop& desktop, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_desktop(desktop)
    , m_sep(DecimalSeparator())
    , m_fields(std::make_unique<BuildOptionFields>(m_settings))
    , m_files(desktop, *this)
{
    setObjectName(QStringLiteral("frmBuild"));
    setWindowIcon(programIcon());
    setFont(interfaceFont());

    auto* layout = new QVBoxLayout(this);
    createMenus();
    layout->setMenuBar(m_menuBar);
    layout->addWidget(m_fields->createSettingsRow(this));

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabPages"));
    const std::vector<PageRecord>& records = BuildPages();
    // Sized once, before any page is made: createPage() connects a lambda that keeps a reference
    // to its element, which a later reallocation would leave dangling.
    m_pages.resize(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        // currentPage() casts the tab's index to a Page and that value indexes m_pages, so a
        // record out of place would show one page and refresh another. The window refuses to be
        // built instead.
        if (records[i].page != static_cast<Page>(i)) throw std::logic_error("the page table is out of order");
        m_pages[i].record = &records[i];
        QWidget* page = createPage(m_pages[i]);
        page->setObjectName(QString::fromUtf8(records[i].name));
        m_tabs->addTab(page, QString::fromUtf8(records[i].caption));
    }
    layout->addWidget(m_tabs, 1);

    m_lblStatus = new QLabel(this);
    m_lblStatus->setObjectName(QStringLiteral("lblStatus"));
    m_lblStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_lblStatus);

    // The choice replaces the provisional settings that recompute() showed, so pages already
    // redrawn since the edit are out of date again.
    connect(&m_choosing, &BackgroundJobs::delivered, this,
            [this](int, const std::shared_ptr<const void>& result) {
                m_built = *std::static_pointer_cast<const tables::BuildSettings>(result);
                for (PageParts& p : m_pages) p.stale = true;
                refreshPage(currentPage());
            });
    connect(&m_choosing, &BackgroundJobs::finished, this, &frmBuild::piecesChosen);
    connect(m_fields.get(), &BuildOptionFields::settingsChanged, this, [this] {
        // Read before recompute() replaces m_built, to tell afterwards whether a new unit took the
        // paper with it. The notice is given only when the status line is empty, so it does not
        // cover a refusal or an error that the refresh has just put there.
        const tables::Paper paper = m_built.effectivePaper();
        const tables::LengthUnit unit = m_built.unit;
        recompute(true);
        updateMinimumSize();
        // A paper left to the unit follows it; the change is said, as it changes the pages.
        if (m_built.unit != unit && m_built.effectivePaper() != paper && m_lblStatus->text().isEmpty())
            setStatus(
                QStringLiteral("The paper follows the unit: %1 instead of %2 (choose Paper to keep %2).")
                    .arg(PaperName(m_built.effectivePaper()), PaperName(paper)));
    });
    connect(m_fields.get(), &BuildOptionFields::refused, this, &frmBuild::setStatus);
    // Connected after the pages are added, because the first addTab() makes its tab current and
    // would call the slot while the window is half made.
    connect(m_tabs, &QTabWidget::currentChanged, this, &frmBuild::tabPages_Change);
    // Below this the tables and previews have no room left to be read.
    setMinimumSize(layout->minimumSize().expandedTo(QSize(0, kMinimumHeight)));
    resize(1000, 660);
    // The fields' focus and keys are watched where they arrive: every page's fields, those
    // of a page of its own included.
    qApp->installEventFilter(this);
}

// Defaulted here, where BuildOptionFields is a complete type, as the unique_ptr that owns it needs
// for the deletion.
frmBuild::~frmBuild() = default;

// One window serves call after call. The QPointer turns null when the window is deleted, and the
// next call then makes a new one; a window that still exists takes the new dish and page but is
// not placed again.
void frmBuild::open(QPointer<frmBuild>& instance, QWidget& mainWindow, const MainPanel& panel,
                    Desktop& desktop, double diameter, double depth, int segments, Page page)
{
    const bool placing = !instance;
    if (!instance) instance = new frmBuild(desktop, &mainWindow);
    instance->setDish(diameter, depth, segments);
    // Placed once its controls show the dish, so its least size is known.
    if (placing) instance->placeBeside(mainWindow, panel);
    instance->showPage(page);
    // A minimised or closed window comes back to the front, as it was.
    instance->setWindowState((instance->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    instance->show();
    instance->raise();
    instance->activateWindow();
}

void frmBuild::placeBeside(const QWidget& mainWindow, const MainPanel& panel)
{
    // Without a screen there is nothing to measure against, and the window is left where the
    // window system puts it.
    const QScreen* screen = mainWindow.screen();
    if (!screen) return;
    // The window manager's frame, as it framed the main window.
    const QRect mainFrame = mainWindow.frameGeometry();
    // Qt's size() and resize() leave the frame out, while the room on the screen has to hold it.
    // With borders of 1 at the sides and bottom and a title of 30, the framing is 2 by 31, so a
    // window of 1000 by 660 asks for 1002 by 691.
    const QMargins frame(mainWindow.geometry().left() - mainFrame.left(),
                         mainWindow.geometry().top() - mainFrame.top(),
                         mainFrame.right() - mainWindow.geometry().right(),
                         mainFrame.bottom() - mainWindow.geometry().bottom());
    const QSize framing(frame.left() + frame.right(), frame.top() + frame.bottom());
    const QRect at = PlaceBuildWindow(screen->availableGeometry(), mainFrame, panel, size() + framing,
                                      minimumSize() + framing);
    // The framing comes off again for resize(), which sets the inner size. move() takes the
    // frame's corner, so the position is used as it is.
    resize(at.size() - framing);
    move(at.topLeft());
}

// Makes a menu entry that the window owns under the given object name, by which action() finds it
// again. The caller connects the returned action.
QAction* frmBuild::addAction(QMenu* menu, const char* name, const QString& text,
                             const QList<QKeySequence>& keys)
{
    auto* action = new QAction(text, this);
    action->setObjectName(QString::fromUtf8(name));
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    menu->addAction(action);
    // Also for a window whose menu bar is hidden by the desktop's global menu.
    QWidget::addAction(action);
    return action;
}

void frmBuild::createMenus()
{
    m_menuBar = new QMenuBar(this);
    m_menuBar->setObjectName(QStringLiteral("mnuBuild"));
    // Access keys as in every desktop program; the pages' controls keep clear of them.
    QMenu* file = m_menuBar->addMenu(QStringLiteral("&File"));
    connect(addAction(file, "actSave", QStringLiteral("&Save drawing"), {QKeySequence::Save}),
            &QAction::triggered, this, &frmBuild::saveCurrent);
    connect(addAction(file, "actSaveAs", QStringLiteral("Save drawing &as..."),
                      {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)}),
            &QAction::triggered, this, &frmBuild::saveCurrentAs);
    connect(addAction(file, "actPrint", QStringLiteral("&Print template..."), {QKeySequence::Print}),
            &QAction::triggered, this, &frmBuild::btnPrint_Click);
    file->addSeparator();
    // Escape closes the window only when no field wants it: eventFilter() claims the key first
    // while a field holds a changed text.
    connect(addAction(file, "actClose", QStringLiteral("&Close"),
                      {QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::Key_Escape)}),
            &QAction::triggered, this, &QWidget::close);

    QMenu* view = m_menuBar->addMenu(QStringLiteral("&View"));
    // The count is added before the remainder is taken because % keeps the sign in C++: from the
    // first of five pages, a step of -1 gives (0 - 1 + 5) % 5 = 4, the last page.
    const auto turn = [this](int by) {
        const int count = m_tabs->count();
        m_tabs->setCurrentIndex((m_tabs->currentIndex() + by + count) % count);
    };
    connect(addAction(view, "actNextPage", QStringLiteral("&Next page"),
                      {QKeySequence(Qt::CTRL | Qt::Key_PageDown)}),
            &QAction::triggered, this, [turn] { turn(1); });
    connect(addAction(view, "actPreviousPage", QStringLiteral("&Previous page"),
                      {QKeySequence(Qt::CTRL | Qt::Key_PageUp)}),
            &QAction::triggered, this, [turn] { turn(-1); });

    view->addSeparator();
    // The page is looked up when the action is triggered, so one set of zoom actions serves all
    // the pages. On a page without a BuildPreview they do nothing.
    const auto onPreview = [this](void (BuildPreview::*act)()) {
        if (BuildPreview* p = m_pages.at(static_cast<std::size_t>(currentPage())).preview) (p->*act)();
    };
    connect(addAction(view, "actZoomIn", QStringLiteral("Zoom &in"),
                      {QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal)}),
            &QAction::triggered, this, [onPreview] { onPreview(&BuildPreview::zoomIn); });
    connect(addAction(view, "actZoomOut", QStringLiteral("Zoom &out"), {QKeySequence::ZoomOut}),
            &QAction::triggered, this, [onPreview] { onPreview(&BuildPreview::zoomOut); });
    connect(
        addAction(view, "actFit", QStringLiteral("&Fit the drawing"), {QKeySequence(Qt::CTRL | Qt::Key_0)}),
        &QAction::triggered, this, [onPreview] { onPreview(&BuildPreview::fitView); });

    QMenu* help = m_menuBar->addMenu(QStringLiteral("&Help"));
    connect(addAction(help, "actHelp", QStringLiteral("Build window &help"), {QKeySequence::HelpContents}),
            &QAction::triggered, this, &frmBuild::showHelp);
}

QAction* frmBuild::action(const char* name) const
{
    return findChild<QAction*>(QString::fromUtf8(name));
}

// Builds a page in one of three ways: by the record's own create function, as the templates page
// when the preview is the assembly map, or from the record's fields, tables and preview. Each way
// sets parts.widget, on which refreshPage() and performancePage() rely.
QWidget* frmBuild::createPage(PageParts& parts)
{
    const PageRecord& record = *parts.record;
    if (record.create) {
        BuildPageWidget* own = record.create(m_tabs, m_desktop);
        parts.widget = own;
        // The section on the Properties page draws the receiver this page traces.
        connect(own, &BuildPageWidget::saveRequested, this, &frmBuild::savePageFile);
        if (auto* performance = qobject_cast<PerformancePage*>(own))
            connect(performance, &PerformancePage::receiverEdited, this, [this, performance] {
                // Looked up when the signal arrives and not when it is connected, as the page with
                // the section may be made after this one.
                if (BuildCrossSection* section = picSection())
                    section->setReceiver(performance->receiverFor(m_built));
            });
        return own;
    }
    if (record.preview == PreviewKind::AssemblyMap) return parts.widget = createTemplatesPage(m_tabs);

    auto* page = new QWidget(m_tabs);
    parts.widget = page;
    auto* layout = new QVBoxLayout(page);
    if (!record.fields.empty()) {
        auto* row = new QHBoxLayout;
        m_fields->addFields(row, record.fields, page);
        row->addStretch(1);
        layout->addLayout(row);
    }
    QWidget* tables = createTables(parts, page);
    if (record.preview == PreviewKind::None) {
        // A table alone keeps its width; the page's room goes to the right.
        auto* row = new QHBoxLayout;
        row->addWidget(tables);
        row->addStretch(1);
        layout->addLayout(row, 1);
    } else {
        auto* splitter = new QSplitter(Qt::Horizontal, page);
        splitter->setChildrenCollapsible(false);
        tables->setParent(splitter);
        splitter->addWidget(tables);
        splitter->addWidget(createPreview(parts, splitter));
        // The table keeps its width; the preview takes what is left.
        splitter->setStretchFactor(0, 0);
        splitter->setStretchFactor(1, 1);
        parts.splitter = splitter;
        // Once the user drags the handle, fitSplitter() leaves this page's split alone. setSizes()
        // does not emit this signal, so the window's own fitting does not count as a drag.
        connect(splitter, &QSplitter::splitterMoved, this, [&parts] { parts.splitByUser = true; });
        layout->addWidget(splitter, 1);
    }
    // The note belongs under the table of properties, so only a page that has that table gets the
    // label; refreshPage() fills it in.
    for (const TableParts& t : parts.tables)
        if (t.slot->kind == TableKind::Properties) {
            m_lblNote = new QLabel(page);
            m_lblNote->setObjectName(QStringLiteral("lblNote"));
            m_lblNote->setWordWrap(true);
            layout->addWidget(m_lblNote);
        }
    return page;
}

// Makes a caption, a model and a view for each table slot of the record and notes them in
// parts.tables, where refreshPage() finds them to fill or hide.
QWidget* frmBuild::createTables(PageParts& parts, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    for (const TableSlot& slot : parts.record->tables) {
        TableParts t;
        // This points into the page record, which therefore has to outlive the window.
        t.slot = &slot;
        t.caption = new QLabel(QString::fromUtf8(slot.caption), box);
        layout->addWidget(t.caption);
        t.model = new BuildTableModel(this);
        t.view = new BuildTableView(box);
        t.view->setObjectName(QString::fromUtf8(slot.name));
        t.view->setModel(t.model);
        t.caption->setBuddy(t.view);
        const tables::TableKind kind = slot.kind;
        // The kind and the model are captured by value because t is local to this turn of the
        // loop. The file's name is the template's with its last word exchanged: "... template"
        // becomes "..." followed by the table's key and ".csv".
        connect(t.view, &BuildTableView::saveCsvRequested, this, [this, kind, model = t.model] {
            afterSave(m_files.saveTable(
                model->table(), baseFileName(sheets::DrawingKind::Template)
                                        .replace(QLatin1String("template"), FromView(tables::TableKey(kind)))
                                    + QStringLiteral(".csv")));
        });
        if (parts.record->preview == PreviewKind::None)
            t.view->horizontalHeader()->setStretchLastSection(false);
        layout->addWidget(t.view, 1);
        parts.tables.push_back(t);
    }
    return box;
}

QWidget* frmBuild::createPreview(PageParts& parts, QWidget* parent)
{
    // The section goes into parts.section and parts.preview stays unset, so the zoom actions pass
    // this page by and refreshPage() feeds the section settings in place of a drawing.
    if (parts.record->preview == PreviewKind::CrossSection) {
        parts.section = new BuildCrossSection(parent);
        parts.section->setObjectName(QString::fromUtf8(parts.record->previewName));
        connect(parts.section, &BuildPicture::saveRequested, this, &frmBuild::saveCurrent);
        return parts.section;
    }
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    const QString name = QString::fromUtf8(parts.record->previewName);
    parts.preview = new BuildPreview(box);
    parts.preview->setObjectName(name);
    layout->addWidget(parts.preview, 1);
    parts.pointer = new QLabel(box);
    // The first three letters of the preview's name are exchanged, so a name such as "picRib"
    // would give "lblRibPointer".
    parts.pointer->setObjectName(QString(name).replace(0, 3, QStringLiteral("lbl"))
                                 + QStringLiteral("Pointer"));
    // One line always, so the preview does not jump when the readout comes and goes.
    parts.pointer->setMinimumHeight(parts.pointer->fontMetrics().height());
    layout->addWidget(parts.pointer);
    connect(parts.preview, &BuildPreview::pointerMoved, parts.pointer, &QLabel::setText);
    connect(parts.preview, &BuildPicture::saveRequested, this, &frmBuild::saveCurrent);
    return box;
}

QWidget* frmBuild::createTemplatesPage(QWidget* parent)
{
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    m_assembly = new BuildAssemblyMap(page);
    m_assembly->setObjectName(QStringLiteral("picAssembly"));
    connect(m_assembly, &BuildPicture::saveRequested, this, &frmBuild::saveCurrent);
    layout->addWidget(m_assembly, 1);
    m_lblPages = new QLabel(page);
    m_lblPages->setObjectName(QStringLiteral("lblPages"));
    m_lblPages->setWordWrap(true);
    layout->addWidget(m_lblPages);

    auto* buttons = new QHBoxLayout;
    // Buttons that Return presses when they have the focus, as in the main window.
    m_btnPrint = new CommandButton(QStringLiteral("&Print..."), page);
    m_btnPrint->setObjectName(QStringLiteral("btnPrint"));
    m_btnPrint->setToolTip(QStringLiteral("Print the template at 100 % (Ctrl+P)"));
    buttons->addWidget(m_btnPrint);
    connect(m_btnPrint, &QPushButton::clicked, this, &frmBuild::btnPrint_Click);
    for (const SaveFormatInfo& f : SaveFormats()) {
        auto* button = new CommandButton(QString::fromUtf8(f.caption), page);
        button->setObjectName(QString::fromUtf8(f.button));
        button->setToolTip(QStringLiteral("Save the template as %1 (Ctrl+S saves the page's drawing in the "
                                          "format last chosen)")
                               .arg(QString::fromUtf8(f.extension).toUpper()));
        buttons->addWidget(button);
        // A copy for the lambda, which runs long after the loop's reference has gone.
        const SaveFormat format = f.format;
        connect(button, &QPushButton::clicked, this, [this, format] { btnSave_Click(format); });
        // Kept in the order of SaveFormats(), because refreshTemplates() reaches the first button
        // by its index.
        m_saveButtons.push_back(button);
    }
    buttons->addStretch(1);
    layout->addLayout(buttons);
    return page;
}

QWidget* frmBuild::field(std::string_view key) const
{
    return m_fields->field(key);
}

QString frmBuild::refusalText(std::string_view key) const
{
    return m_fields->refusalText(key);
}

// Returns null when no page has a table of this kind. Pages made by their own create function are
// not searched inside, as their parts list no tables.
BuildTableView* frmBuild::tableView(TableKind kind) const
{
    for (const PageParts& p : m_pages)
        for (const TableParts& t : p.tables)
            if (t.slot->kind == kind) return t.view;
    return nullptr;
}

PerformancePage* frmBuild::performancePage() const
{
    for (const PageParts& p : m_pages)
        if (auto* page = qobject_cast<PerformancePage*>(p.widget)) return page;
    return nullptr;
}

BuildCrossSection* frmBuild::picSection() const
{
    for (const PageParts& p : m_pages)
        if (p.section) return p.section;
    return nullptr;
}

// Both tests are needed: a record can name a kind of preview, such as the cross-section, for which
// no BuildPreview was made. The result is then null.
BuildPreview* frmBuild::preview(PreviewKind kind) const
{
    for (const PageParts& p : m_pages)
        if (p.record->preview == kind && p.preview) return p.preview;
    return nullptr;
}

// Takes over a dish from outside. The numbers are compared exactly, so the smallest change counts
// as a new dish, while the same dish again costs nothing and leaves the status line as it was.
void frmBuild::setDish(double diameter, double depth, int segments)
{
    if (diameter == m_settings.diameter && depth == m_settings.depth && segments == m_settings.segments)
        return;  // the same dish again: every page already shows it
    m_settings.diameter = diameter;
    m_settings.depth = depth;
    m_settings.segments = segments;
    setWindowTitle(
        QStringLiteral("Orvanta Build — Diameter %1 Depth %2").arg(dishNumber(diameter), dishNumber(depth)));
    // The settings are clamped before they are shown and built from, so the fields and the pages
    // work from the same values.
    m_fields->clampSettings();
    m_fields->showSettings();
    recompute();
    updateMinimumSize();
}

void frmBuild::showPage(Page page)
{
    m_tabs->setCurrentIndex(static_cast<int>(page));
}

frmBuild::Page frmBuild::currentPage() const
{
    return static_cast<Page>(m_tabs->currentIndex());
}

void frmBuild::setStatus(const QString& text)
{
    m_lblStatus->setText(text);
}

// Shares the width between tables and preview until the user has dragged the handle. With 1000 to
// share and tables that want 600, the limit is max(400, 760) = 760 and they get their 600. With
// 500 the limit is max(200, 260) = 260. Below 400 the two fifths win, and the preview falls under
// its 240.
void frmBuild::fitSplitter(PageParts& parts)
{
    QSplitter* splitter = parts.splitter;
    if (!splitter || parts.splitByUser) return;
    // The window's width less 40 is used while the splitter is still narrower than that, as it can
    // be before its page has been laid out.
    const int total = std::max(splitter->width(), width() - 40) - splitter->handleWidth();
    // The tables as wide as their columns while the preview keeps a readable width.
    const int tables = std::min(splitter->widget(0)->sizeHint().width(),
                                std::max(total * 2 / 5, total - kLeastPreviewWidth));
    splitter->setSizes({tables, total - tables});
}

void frmBuild::updateMinimumSize()
{
    // The controls' texts (a unit's suffix, a refusal) change their room: below the
    // layout's least size labels would be cut, below this height the pages cannot be read.
    setMinimumSize(layout()->minimumSize().expandedTo(QSize(0, kMinimumHeight)));
}

// Tells whether the key opened a menu. Because the filter sits on the application, keys meant for
// other windows pass here too and are turned away first, as are keys with any modifier other than
// Alt alone.
bool frmBuild::openMenuByKey(QKeyEvent& key, QObject* receiver)
{
    // Alt and a menu's key open that menu, before a tab or a caption with the same letter.
    auto* widget = qobject_cast<QWidget*>(receiver);
    if (!widget || widget->window() != this || key.modifiers() != Qt::AltModifier || key.text().isEmpty())
        return false;
    for (QAction* title : m_menuBar->actions()) {
        // For "&File" the mnemonic is Alt+F. Only its key, F, is compared, since Alt was checked
        // above.
        const QKeySequence mnemonic = QKeySequence::mnemonic(title->text());
        if (mnemonic.isEmpty() || mnemonic[0].key() != key.key()) continue;
        m_menuBar->setActiveAction(title);
        key.accept();
        return true;
    }
    return false;
}

// Remembers the field with its value and text, as the state to which Escape returns. A spin box
// has both properties; a plain line edit has no "value", which leaves an invalid QVariant that
// eventFilter() tests for.
void frmBuild::beginEdit(QWidget* field)
{
    m_edit = {field, field->property("value"), field->property("text").toString()};
}

// Sees the events of the whole application and does two jobs for this window: it opens menus by
// Alt and a letter, and it lets Escape take back an edit in a field. Returning true keeps the
// event from its receiver; events of no interest leave at once, as this runs for each event there
// is.
bool frmBuild::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::FocusIn && type != QEvent::ShortcutOverride && type != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    if (type == QEvent::ShortcutOverride && openMenuByKey(*static_cast<QKeyEvent*>(event), watched)) {
        // Qt sends ShortcutOverride before the KeyPress of the same stroke. The key is kept so
        // that the KeyPress that follows can be recognised and dropped below.
        m_menuKey = static_cast<QKeyEvent*>(event)->key();
        return true;
    }
    // The key that opened a menu types nothing into the field it came from.
    if (type == QEvent::KeyPress && m_menuKey && static_cast<QKeyEvent*>(event)->key() == m_menuKey) {
        // Forgotten after one KeyPress, so the same key types normally the next time.
        m_menuKey = 0;
        return true;
    }
    auto* field = qobject_cast<QWidget*>(watched);
    // A spin box's own line edit reports through its box.
    if (!field || field->window() != this
        || !(qobject_cast<QAbstractSpinBox*>(field)
             || (qobject_cast<QLineEdit*>(field) && !qobject_cast<QAbstractSpinBox*>(field->parentWidget()))))
        return QWidget::eventFilter(watched, event);
    if (type == QEvent::FocusIn) {
        beginEdit(field);
        // Return and leaving the field take the value: the next edit starts from it.
        if (!field->property("orvantaEditWatched").toBool()) {
            // The mark on the field makes the connection happen once. Without it each return of
            // the focus would add another.
            field->setProperty("orvantaEditWatched", true);
            const auto taken = [this, field] {
                // A field that finishes after the edit has moved to another one must not overwrite
                // what was remembered for that other field.
                if (m_edit.field == field) beginEdit(field);
            };
            if (auto* box = qobject_cast<QAbstractSpinBox*>(field))
                connect(box, &QAbstractSpinBox::editingFinished, this, taken);
            else
                connect(static_cast<QLineEdit*>(field), &QLineEdit::editingFinished, this, taken);
        }
        return false;
    }
    // The cast holds because only ShortcutOverride and KeyPress get this far, and both are key
    // events.
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier || m_edit.field != field)
        return false;
    // After Escape has restored a field on ShortcutOverride, its KeyPress still follows. By then
    // the text is back at its start, so the equal texts mark a key already used, and it is
    // swallowed.
    if (type == QEvent::KeyPress) return field->property("text").toString() == m_edit.text;
    if (field->property("text").toString() == m_edit.text) return false;  // nothing under way: Close
    // The value the edit began from, and the text that showed it.
    if (m_edit.value.isValid()) field->setProperty("value", m_edit.value);
    // Only a plain line edit has its text set directly; the text property of a spin box is
    // read-only.
    if (!qobject_cast<QAbstractSpinBox*>(field)) field->setProperty("text", m_edit.text);
    m_fields->forgetRefusal(field);
    if (auto* box = qobject_cast<QAbstractSpinBox*>(field)) box->selectAll();
    // Starts the next edit from the restored state, so a second Escape finds nothing changed and
    // reaches Close.
    beginEdit(field);
    event->accept();  // the key goes to the field, not to Close
    return true;
}

void frmBuild::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Only the page in front is fitted, as tabPages_Change() fits the others when they come up.
    // Before there is a tab the index is -1 and there is nothing to fit.
    if (m_tabs && m_tabs->currentIndex() >= 0)
        fitSplitter(m_pages.at(static_cast<std::size_t>(m_tabs->currentIndex())));
}

// Takes the settings by value and returns them ready to draw, leaving the members alone, so
// callers can also try another paper with it. Settings without a dish, or that CheckSettings()
// refuses, come back unchanged, and refreshPage() then deals with them.
tables::BuildSettings frmBuild::built(BuildSettings settings) const
{
    // Pieces left to the paper are chosen as the tool's `--pieces auto` chooses them.
    if (m_fields->autoPieces() && settings.diameter > 0 && !tables::CheckSettings(settings))
        settings = sheets::WithRingPiecesChosen(settings);
    return settings;
}

// Derives m_built from m_settings and redraws the page in front. With choose set, pieces left to
// the paper are chosen in the background and a provisional layout is shown meanwhile; otherwise
// they are chosen here, and the caller waits.
void frmBuild::recompute(bool choose)
{
    const bool chosen =
        m_fields->autoPieces() && m_settings.diameter > 0 && !tables::CheckSettings(m_settings);
    if (choose && chosen) {
        // Choosing lays the rings out many times (a second on a large dish): the edit shows
        // at once with each ring in its own count, the choice when it is made.
        m_built = sheets::WithEachRingsOwnPieces(m_settings);
        // The step works on its own copy of the settings, as the fields may change m_settings
        // while it runs. A newer edit starts a new choice in place of this one.
        m_choosing.start(
            {[settings = m_settings](const optics::TraceControl&) -> std::shared_ptr<const void> {
                return std::make_shared<const tables::BuildSettings>(sheets::WithRingPiecesChosen(settings));
            }});
    } else {
        // Given up before m_built is set, so that a choice made for older settings does not arrive
        // later and overwrite it.
        m_choosing.cancel();
        m_built = built(m_settings);
    }
    for (PageParts& p : m_pages) p.stale = true;
    refreshPage(currentPage());
}

// Called before saving or printing, so that the file does not get the provisional pieces. If a
// choice is still under way, recompute() gives it up and makes it again at once, and m_built is
// final on return.
void frmBuild::settlePieces()
{
    if (m_choosing.running()) recompute();
}

// Fits the page's split on each visit but redraws the page only when it is stale, so going back
// and forth between unchanged pages stays quick. An index of -1, when there is no tab, is ignored.
void frmBuild::tabPages_Change(int index)
{
    if (index >= 0 && index < static_cast<int>(m_pages.size()))
        fitSplitter(m_pages[static_cast<std::size_t>(index)]);
    if (index >= 0 && index < static_cast<int>(m_pages.size())
        && m_pages[static_cast<std::size_t>(index)].stale)
        refreshPage(static_cast<Page>(index));
}

// Brings one page up to date with m_built. The stale mark is cleared only at the end, so a page
// whose settings were refused or whose drawing threw is tried again on its next visit, with the
// reason in the status line until then.
void frmBuild::refreshPage(Page page)
{
    if (m_built.diameter <= 0) return;  // no dish yet
    PageParts& parts = m_pages.at(static_cast<std::size_t>(page));
    if (const auto refused = tables::CheckSettings(m_built)) {
        setStatus(QString::fromStdString(refused->key + " " + refused->message));
        return;
    }
    try {
        if (parts.record->create) {
            // The cast is sound because createPage() filled parts.widget from this same create
            // function.
            static_cast<BuildPageWidget*>(parts.widget)->setSettings(m_built, m_sep);
        } else {
            for (TableParts& t : parts.tables) {
                // A slot without a test is shown for all settings. A hidden table is not computed
                // and keeps its old contents until it is shown again.
                const bool shown = !t.slot->shown || t.slot->shown(m_built);
                t.caption->setVisible(shown);
                t.view->setVisible(shown);
                if (shown) t.model->setTable(tables::MakeTable(t.slot->kind, m_built), m_sep);
            }
            if (m_lblNote && page == Page::Properties)
                m_lblNote->setText(QStringLiteral("* ") + QString::fromUtf8(tables::kIdealLimitsNote));
            // Fitted after the tables are filled, since the width they ask for follows their
            // columns.
            fitSplitter(parts);
            // Stays empty for the kinds that update a widget of their own below; only rib, rings
            // and petal hand a drawing to the preview.
            std::optional<sheets::Drawing> drawing;
            switch (parts.record->preview) {
            case PreviewKind::Rib:
                drawing = sheets::MakeRibDrawing(m_built, m_sep);
                break;
            case PreviewKind::Rings:
                drawing = sheets::MakeRingsDrawing(m_built, m_sep);
                break;
            case PreviewKind::Petal:
                drawing = sheets::MakePetalDrawing(m_built, m_sep);
                break;
            case PreviewKind::AssemblyMap:
                refreshTemplates();
                break;
            case PreviewKind::CrossSection:
                if (parts.section) {
                    parts.section->setSettings(m_built, m_sep);
                    // The receiver is worked out by the performance page, so without that page the
                    // section keeps the receiver it has.
                    if (const PerformancePage* performance = performancePage())
                        parts.section->setReceiver(performance->receiverFor(m_built));
                }
                break;
            case PreviewKind::None:
                break;
            }
            if (drawing && parts.preview) {
                parts.preview->setDrawing(std::make_shared<const sheets::Drawing>(std::move(*drawing)));
                // The readout described a point on the drawing just replaced.
                parts.pointer->clear();
            }
        }
        parts.stale = false;
        // Success empties the status line, so a caller with something to say has to say it after
        // the refresh.
        setStatus(QString());
    } catch (const std::exception& e) {
        setStatus(QString::fromUtf8(e.what()));
    }
}

// Lays out the template's pages, shows them on the map and words the line below it. The document
// stays in m_document, from which btnPrint_Click() prints, so what is printed is what the map
// shows.
void frmBuild::refreshTemplates()
{
    m_document = std::make_shared<const sheets::PagedDocument>(
        sheets::MakeDocument(sheets::DrawingKind::Template, m_built, m_sep));
    m_assembly->setDocument(m_document);
    const bool printable = m_document->valid && !m_document->tooManyPages();
    const tables::Paper paper = m_built.effectivePaper();
    const QLocale locale;
    if (!m_document->valid) {
        m_lblPages->setText(
            QStringLiteral("The page overlap leaves no room on %1 paper: choose a smaller overlap.")
                .arg(PaperName(paper)));
    } else if (!printable) {
        // Larger paper is advised only when the largest would hold the template.
        BuildSettings largest = m_settings;
        largest.paper = tables::kPapers.back();
        largest = built(largest);
        const bool fitsLargest =
            paper != tables::kPapers.back()
            && !sheets::MakeDocument(sheets::DrawingKind::Template, largest, m_sep).tooManyPages();
        m_lblPages->setText(
            fitsLargest
                ? QStringLiteral("The template would need %1 pages of %2 paper, more than %3: choose larger "
                                 "paper, or save SVG or DXF.")
                      .arg(locale.toString(static_cast<qlonglong>(m_document->pageCount)), PaperName(paper),
                           locale.toString(static_cast<qlonglong>(sheets::kMaxPages)))
                : QStringLiteral("The dish is too large to print at true size even on %1: save SVG or DXF.")
                      .arg(PaperName(tables::kPapers.back())));
    } else {
        m_lblPages->setText(QStringLiteral("The template takes %1 pages of %2 paper, printed at 100 %, "
                                           "each with a %3 calibration square to check before cutting.")
                                .arg(locale.toString(static_cast<qlonglong>(m_document->pageCount)))
                                .arg(PaperName(paper), m_built.unit == tables::LengthUnit::Inch
                                                               || m_built.unit == tables::LengthUnit::Foot
                                                           ? QStringLiteral("2 in")
                                                           : QStringLiteral("50 mm")));
    }
    // Printing and the first save format need a valid document within the page limit. The other
    // formats stay open, so a dish too large for paper can still be saved.
    m_btnPrint->setEnabled(printable);
    m_saveButtons[0]->setEnabled(printable);
}

QString frmBuild::baseFileName(sheets::DrawingKind kind) const
{
    // Indexed by the value of DrawingKind, so the names must stand in the order of that enum, and
    // a new kind needs its name in the same place.
    static constexpr const char* names[] = {"ribs", "rings", "petals", "template"};
    return dishFileName() + QLatin1Char(' ') + QString::fromUtf8(names[static_cast<int>(kind)]);
}

QString frmBuild::dishFileName() const
{
    return QStringLiteral("Parabola Diameter %1 Depth %2")
        .arg(dishNumber(m_built.diameter), dishNumber(m_built.depth));
}

void frmBuild::savePageFile(const std::vector<PageFile>& files)
{
    settlePieces();
    // The outcome goes to the status line directly and not through afterSave(), so a page's own
    // file does not change the format that Ctrl+S uses for drawings.
    if (m_built.diameter > 0) setStatus(m_files.savePageFile(files, dishFileName()).status);
}

std::vector<PageFile> frmBuild::currentPageFiles() const
{
    // The cast gives null for the pages put together in this window. The empty list then tells the
    // callers to save the page's drawing instead.
    const auto* own = qobject_cast<const BuildPageWidget*>(m_tabs->currentWidget());
    return own ? own->pageFiles() : std::vector<PageFile> {};
}

QString frmBuild::proposedFileName(const QString& extension) const
{
    return baseFileName(sheets::DrawingKind::Template) + QLatin1Char('.') + extension;
}

void frmBuild::afterSave(const FileOutcome& done)
{
    // A cancelled or failed save leaves no "Saved ..." of an earlier one standing.
    setStatus(done.status);
    // Only a completed save changes the format that saveCurrent() uses next; after a cancelled or
    // failed one the earlier format stays.
    if (done.result == FileOutcome::Done) m_lastFormat = done.format;
}

void frmBuild::btnSave_Click(SaveFormat format)
{
    // Settled first, because both the drawing and the proposed name are read from m_built.
    settlePieces();
    afterSave(m_files.save(format, sheets::DrawingKind::Template, m_built, m_sep,
                           proposedFileName(QString::fromUtf8(SaveFormatOf(format).extension))));
}

void frmBuild::saveCurrent()
{
    settlePieces();
    if (m_built.diameter <= 0) return;
    // The page's own files come before any drawing. Otherwise the record says which drawing the
    // page saves, and it is written in the format last used.
    if (const std::vector<PageFile> files = currentPageFiles(); !files.empty()) return savePageFile(files);
    const sheets::DrawingKind kind = m_pages.at(static_cast<std::size_t>(currentPage())).record->saves;
    afterSave(m_files.save(m_lastFormat, kind, m_built, m_sep,
                           baseFileName(kind) + QLatin1Char('.')
                               + QString::fromUtf8(SaveFormatOf(m_lastFormat).extension)));
}

void frmBuild::saveCurrentAs()
{
    settlePieces();
    if (m_built.diameter <= 0) return;
    if (const std::vector<PageFile> files = currentPageFiles(); !files.empty()) return savePageFile(files);
    const sheets::DrawingKind kind = m_pages.at(static_cast<std::size_t>(currentPage())).record->saves;
    // Unlike in saveCurrent(), the proposed name has no extension. The format that comes back with
    // the outcome becomes the one for the next Ctrl+S.
    afterSave(m_files.saveAs(m_lastFormat, kind, m_built, m_sep, baseFileName(kind)));
}

void frmBuild::showHelp()
{
    // Made on the first call and kept: closing only hides it, so the next call shows the same
    // window again. As a child of this window it is deleted along with it.
    if (!m_help) {
        // A window of its own, not modal: the help stays open beside the pages it explains.
        m_help = new QWidget(this, Qt::Window);
        m_help->setObjectName(QStringLiteral("dlgHelp"));
        m_help->setWindowTitle(QStringLiteral("Orvanta Build — Help"));
        auto* layout = new QVBoxLayout(m_help);
        auto* text = new QPlainTextEdit(BuildHelpText(), m_help);
        text->setObjectName(QStringLiteral("txtHelp"));
        text->setReadOnly(true);
        text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        layout->addWidget(text);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, m_help);
        connect(buttons, &QDialogButtonBox::rejected, m_help, &QWidget::close);
        layout->addWidget(buttons);
        // This window's Close action answers only in its own window, so the help needs an action
        // of its own for the same keys. It works only once added to the widget.
        auto* close = new QAction(m_help);
        close->setShortcuts({QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)});
        connect(close, &QAction::triggered, m_help, &QWidget::close);
        m_help->addAction(close);
        m_help->resize(640, 520);
    }
    m_help->show();
    m_help->raise();
    m_help->activateWindow();
}

void frmBuild::btnPrint_Click()
{
    settlePieces();
    if (m_built.diameter <= 0) return;
    PageParts& templates = m_pages[static_cast<std::size_t>(Page::Templates)];
    // The templates page may not have been shown since the last edit, so it is refreshed here even
    // when another page is in front.
    if (!m_document || templates.stale) refreshPage(Page::Templates);
    if (!m_document || !m_document->valid || m_document->tooManyPages()) return;
    // A second owner keeps this document alive for the whole print, even if refreshTemplates()
    // replaces m_document meanwhile.
    const std::shared_ptr<const sheets::PagedDocument> document = m_document;
    const FileOutcome done =
        m_files.print(*document, proposedFileName(QStringLiteral("pdf")).chopped(4),
                      [this](tables::Paper paper) -> std::optional<sheets::PagedDocument> {
                          // Lays the template out again for another paper. It starts from
                          // m_settings, so the pieces are chosen for that paper and not carried
                          // over from the present one, and the window's own paper does not change.
                          BuildSettings other = m_settings;
                          other.paper = paper;
                          return sheets::MakeDocument(sheets::DrawingKind::Template, built(other), m_sep);
                      });
    // A cancelled print leaves no "Printed ..." of an earlier one standing.
    setStatus(done.status);
}

}  // namespace orvanta
