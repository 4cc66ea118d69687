#include "frmBuild.h"

#include "BuildPreview.h"
#include "BuildTable.h"
#include "InterfaceFonts.h"
#include "Module1.h"
#include "SvgPicture.h"

#include "sheets/DrawingSet.h"
#include "tables/TableFormat.h"
#include "tables/TableModel.h"
#include "drawing/DrawingFile.h"
#include "drawing/PagePainter.h"
#include "files/SafeFile.h"
#include "plot/Twips.h"
#include "services/Desktop.h"

#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>
#include <optional>
#include <stdexcept>

namespace orvanta {

using tables::BuildSettings;
using tables::OptionInfo;
using tables::OptionKind;
using tables::TableKind;

namespace {

// The settings row, in reading order, and the properties page's power fields: the option
// of the table each control edits, its caption with one access key, its name.
struct FieldRow {
    const char* key;
    const char* caption;
    const char* name;  // "Spokes": lblSpokes with txtSpokes (cboUnit for a list)
};

// clang-format off
constexpr FieldRow kSettingsRow[] = {
    {"unit",      "&Unit",            "Unit"},
    {"ribs",      "Spo&kes",          "Spokes"},
    {"pieces",    "Pieces per rin&g", "Pieces"},
    {"petals",    "Peta&ls",          "Petals"},
    {"stations",  "St&ations",        "Stations"},
    {"hole",      "Central &hole",    "Hole"},
    {"thickness", "Sheet &thickness", "Thickness"},
    {"seam",      "Seam allo&wance",  "Seam"},
    {"paper",     "Pape&r",           "Paper"},
    {"overlap",   "Page o&verlap",    "Overlap"},
};
constexpr int kSettingsColumns = 5;

constexpr FieldRow kPowerFields[] = {
    {"irradiance",  "&Irradiance",  "Irradiance"},
    {"reflectance", "Re&flectance", "Reflectance"},
};

// The pages: tab caption, objectName.
struct PageRow {
    const char* caption;
    const char* name;
};
constexpr PageRow kPages[] = {
    {"Pr&operties",        "pageProperties"},
    {"Ri&b and Hoops",     "pageRibAndHoops"},
    {"Ri&ngs",             "pageRings"},
    {"P&etal",             "pagePetal"},
    {"Te&mplates",         "pageTemplates"},
};

// The tables: the library's table, the view's name.
struct TableRow {
    TableKind kind;
    const char* name;
};
constexpr TableRow kTables[] = {
    {TableKind::Properties, "grdProperties"},
    {TableKind::Ribs,       "grdRibs"},
    {TableKind::Hoops,      "grdHoops"},
    {TableKind::Rings,      "grdRings"},
    {TableKind::Petals,     "grdPetals"},
};

// The files of the Templates page: button, caption, extension, dialog filter.
struct SaveRow {
    const char* name;
    const char* caption;
    const char* extension;
    const char* filter;
};
constexpr SaveRow kSaves[] = {
    {"btnSavePdf", "Save P&DF...", "pdf", "PDF files (*.pdf)"},
    {"btnSaveSvg", "Save &SVG...", "svg", "SVG files (*.svg)"},
    {"btnSaveDxf", "Save D&XF...", "dxf", "DXF files (*.dxf)"},
    {"btnSaveCsv", "Save &CSV...", "csv", "CSV files (*.csv)"},
};
// clang-format on

constexpr int kCsvFormat = 3;
constexpr int kMinimumHeight = 480;
// The main window's input panel ends where its plot begins.
constexpr int kMainPanelTwips = 2700;

QString fromView(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Decimals shown for a length: about a hundredth of a millimetre in every unit.
int lengthDecimals(tables::LengthUnit unit)
{
    switch (unit) {
    case tables::LengthUnit::Millimetre:
        return 1;
    case tables::LengthUnit::Centimetre:
        return 2;
    case tables::LengthUnit::Inch:
        return 3;
    case tables::LengthUnit::Metre:
    case tables::LengthUnit::Foot:
        return 4;
    }
    return 3;
}

bool isLength(const OptionInfo& o)
{
    return o.scale != tables::RangeScale::Fixed;
}

int decimalsFor(const OptionInfo& o, tables::LengthUnit unit)
{
    if (isLength(o)) return lengthDecimals(unit);
    return o.key == "irradiance" ? 1 : 3;
}

// A range a box with this many decimals can hold without leaving it: the ends rounded
// inwards, an open end one step inside.
std::pair<double, double> boxRange(const tables::Range& r, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    const double step = 1 / scale;
    double lo = std::ceil(r.min * scale - 1e-9) / scale;
    double hi = std::floor(r.max * scale + 1e-9) / scale;
    if (!r.minIncluded && lo <= r.min) lo += step;
    if (!r.maxIncluded && hi >= r.max) hi -= step;
    return {lo, std::max(lo, hi)};
}

QString dishNumber(double v)
{
    return QString::fromStdString(tables::ExactNumber(v));
}

QString capitalised(std::string_view text)
{
    QString t = fromView(text);
    if (!t.isEmpty()) t[0] = t[0].toUpper();
    return t;
}

QString paperName(tables::Paper paper)
{
    return capitalised(tables::PaperKey(paper));
}

}  // namespace

struct frmBuild::Field {
    const OptionInfo* option = nullptr;
    QLabel* label = nullptr;
    QComboBox* list = nullptr;
    QSpinBox* whole = nullptr;
    QDoubleSpinBox* number = nullptr;

    QWidget* widget() const
    {
        if (list) return list;
        if (whole) return whole;
        return number;
    }
};

frmBuild::frmBuild(Desktop& desktop, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_desktop(desktop)
    , m_sep(DecimalSeparator())
    , m_lastFolder(QDir::homePath())
{
    setObjectName(QStringLiteral("frmBuild"));
    setWindowIcon(programIcon());
    setFont(interfaceFont());
    m_stale.fill(true);
    m_fields.reserve(std::size(kSettingsRow) + std::size(kPowerFields));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(createSettingsRow());

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabPages"));
    m_tabs->addTab(createPropertiesPage(), QString());
    m_tabs->addTab(createTablePage({1, 2}, {QStringLiteral("Rib &pieces"), QStringLiteral("Hoop&s")}, 0),
                   QString());
    m_tabs->addTab(createTablePage({3}, {QStringLiteral("Ring &sectors")}, 1), QString());
    m_tabs->addTab(createTablePage({4}, {QStringLiteral("Petal &stations")}, 2), QString());
    m_tabs->addTab(createTemplatesPage(), QString());
    for (int i = 0; i < kPageCount; ++i) {
        m_tabs->setTabText(i, QString::fromUtf8(kPages[i].caption));
        m_tabs->widget(i)->setObjectName(QString::fromUtf8(kPages[i].name));
    }
    layout->addWidget(m_tabs, 1);

    m_lblStatus = new QLabel(this);
    m_lblStatus->setObjectName(QStringLiteral("lblStatus"));
    m_lblStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_lblStatus);

    connect(m_tabs, &QTabWidget::currentChanged, this, &frmBuild::tabPages_Change);
    // Below this the tables and previews have no room left to be read.
    setMinimumSize(layout->minimumSize().expandedTo(QSize(0, kMinimumHeight)));
    resize(1000, 660);
}

frmBuild::~frmBuild() = default;

void frmBuild::open(QPointer<frmBuild>& instance, QWidget& mainWindow, Desktop& desktop, double diameter,
                    double depth, int segments, Page page)
{
    if (!instance) {
        instance = new frmBuild(desktop, &mainWindow);
        instance->placeBeside(mainWindow);
    }
    instance->setDish(diameter, depth, segments);
    instance->showPage(page);
    instance->show();
    instance->raise();
    instance->activateWindow();
}

void frmBuild::placeBeside(const QWidget& mainWindow)
{
    // Right of the main window's input panel and menus, so its boxes, bars and the Build
    // menu stay in view; kept on the screen.
    const QRect main = mainWindow.frameGeometry();
    QPoint at(main.left() + twipsToPixels(kMainPanelTwips), main.top());
    if (const QScreen* screen = mainWindow.screen()) {
        const QRect room = screen->availableGeometry();
        at.setX(
            std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - frameGeometry().width())));
        at.setY(
            std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() - frameGeometry().height())));
    }
    move(at);
}

QWidget* frmBuild::createSettingsRow()
{
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("fraSettings"));
    auto* grid = new QGridLayout(row);
    grid->setContentsMargins(0, 0, 0, 0);
    int i = 0;
    for (const FieldRow& f : kSettingsRow) {
        createField(f.key, f.caption, f.name, row);
        const int r = i / kSettingsColumns;
        const int c = 2 * (i % kSettingsColumns);
        grid->addWidget(m_fields.back().label, r, c, Qt::AlignRight);
        grid->addWidget(m_fields.back().widget(), r, c + 1);
        grid->setColumnStretch(c + 1, 1);
        ++i;
    }
    return row;
}

void frmBuild::createField(const char* key, const char* caption, const char* name, QWidget* parent)
{
    Field f;
    f.option = tables::FindOption(key);
    if (!f.option) throw std::logic_error(std::string("no build option ") + key);
    f.label = new QLabel(QString::fromUtf8(caption), parent);
    f.label->setObjectName(QStringLiteral("lbl") + QString::fromUtf8(name));
    switch (f.option->kind) {
    case OptionKind::Unit:
        f.list = new QComboBox(parent);
        for (tables::LengthUnit u : tables::kLengthUnits) f.list->addItem(fromView(tables::UnitName(u)));
        break;
    case OptionKind::Paper:
        f.list = new QComboBox(parent);
        for (tables::Paper p : tables::kPapers) f.list->addItem(paperName(p));
        break;
    case OptionKind::Integer:
    case OptionKind::EvenInteger:
        f.whole = new QSpinBox(parent);
        break;
    case OptionKind::Number:
        f.number = new QDoubleSpinBox(parent);
        if (f.option->key == "irradiance") f.number->setSuffix(QStringLiteral(" W/m²"));
        break;
    }
    QWidget* w = f.widget();
    w->setObjectName((f.list ? QStringLiteral("cbo") : QStringLiteral("txt")) + QString::fromUtf8(name));
    w->setToolTip(capitalised(f.option->help));
    f.label->setBuddy(w);
    m_fields.push_back(f);
    const std::size_t index = m_fields.size() - 1;
    const auto edited = [this, index] { fieldEdited(m_fields[index]); };
    if (f.list)
        connect(f.list, &QComboBox::currentIndexChanged, this, edited);
    else if (f.whole)
        connect(f.whole, &QSpinBox::valueChanged, this, edited);
    else
        connect(f.number, &QDoubleSpinBox::valueChanged, this, edited);
}

QWidget* frmBuild::createPropertiesPage()
{
    auto* page = new QWidget(m_tabs);
    auto* layout = new QVBoxLayout(page);
    auto* power = new QHBoxLayout;
    for (const FieldRow& f : kPowerFields) {
        createField(f.key, f.caption, f.name, page);
        power->addWidget(m_fields.back().label);
        power->addWidget(m_fields.back().widget());
        power->addSpacing(16);
    }
    power->addStretch(1);
    layout->addLayout(power);

    auto* caption = new QLabel(QStringLiteral("&Dish properties"), page);
    layout->addWidget(caption);
    m_models[0] = new BuildTableModel(this);
    m_views[0] = new BuildTableView(page);
    m_views[0]->setObjectName(QString::fromUtf8(kTables[0].name));
    m_views[0]->setModel(m_models[0]);
    caption->setBuddy(m_views[0]);
    m_views[0]->horizontalHeader()->setStretchLastSection(false);
    auto* table = new QHBoxLayout;
    table->addWidget(m_views[0]);
    table->addStretch(1);
    layout->addLayout(table, 1);

    m_lblNote = new QLabel(page);
    m_lblNote->setObjectName(QStringLiteral("lblNote"));
    m_lblNote->setWordWrap(true);
    layout->addWidget(m_lblNote);
    return page;
}

QWidget* frmBuild::createTablePage(const std::vector<int>& tables, const std::vector<QString>& captions,
                                   int preview)
{
    auto* splitter = new QSplitter(Qt::Horizontal, m_tabs);
    splitter->setChildrenCollapsible(false);
    splitter->setContentsMargins(6, 6, 6, 6);
    auto* left = new QWidget(splitter);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    for (std::size_t i = 0; i < tables.size(); ++i) {
        const auto t = static_cast<std::size_t>(tables[i]);
        auto* caption = new QLabel(captions[i], left);
        leftLayout->addWidget(caption);
        m_models[t] = new BuildTableModel(this);
        m_views[t] = new BuildTableView(left);
        m_views[t]->setObjectName(QString::fromUtf8(kTables[t].name));
        m_views[t]->setModel(m_models[t]);
        caption->setBuddy(m_views[t]);
        leftLayout->addWidget(m_views[t], 1);
    }

    auto* right = new QWidget(splitter);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    const auto p = static_cast<std::size_t>(preview);
    m_previews[p] = new BuildPreview(right);
    static const char* const names[] = {"picRib", "picRings", "picPetal"};
    m_previews[p]->setObjectName(QString::fromUtf8(names[p]));
    rightLayout->addWidget(m_previews[p], 1);
    m_pointerLabels[p] = new QLabel(right);
    m_pointerLabels[p]->setObjectName(QString::fromUtf8(names[p]).replace(0, 3, QStringLiteral("lbl"))
                                      + QStringLiteral("Pointer"));
    // One line always, so the preview does not jump when the readout comes and goes.
    m_pointerLabels[p]->setMinimumHeight(m_pointerLabels[p]->fontMetrics().height());
    rightLayout->addWidget(m_pointerLabels[p]);
    connect(m_previews[p], &BuildPreview::pointerMoved, m_pointerLabels[p], &QLabel::setText);

    // The table keeps its width; the preview takes what is left.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    m_splitters[p] = splitter;
    connect(splitter, &QSplitter::splitterMoved, this, [this, p] { m_splitByUser[p] = true; });
    return splitter;
}

QWidget* frmBuild::createTemplatesPage()
{
    auto* page = new QWidget(m_tabs);
    auto* layout = new QVBoxLayout(page);
    m_assembly = new BuildAssemblyMap(page);
    m_assembly->setObjectName(QStringLiteral("picAssembly"));
    layout->addWidget(m_assembly, 1);
    m_lblPages = new QLabel(page);
    m_lblPages->setObjectName(QStringLiteral("lblPages"));
    m_lblPages->setWordWrap(true);
    layout->addWidget(m_lblPages);

    auto* buttons = new QHBoxLayout;
    m_btnPrint = new QPushButton(QStringLiteral("&Print..."), page);
    m_btnPrint->setObjectName(QStringLiteral("btnPrint"));
    buttons->addWidget(m_btnPrint);
    connect(m_btnPrint, &QPushButton::clicked, this, &frmBuild::btnPrint_Click);
    for (std::size_t i = 0; i < std::size(kSaves); ++i) {
        m_saveButtons[i] = new QPushButton(QString::fromUtf8(kSaves[i].caption), page);
        m_saveButtons[i]->setObjectName(QString::fromUtf8(kSaves[i].name));
        buttons->addWidget(m_saveButtons[i]);
        connect(m_saveButtons[i], &QPushButton::clicked, this,
                [this, i] { btnSave_Click(static_cast<int>(i)); });
    }
    buttons->addStretch(1);
    layout->addLayout(buttons);
    return page;
}

QWidget* frmBuild::findField(std::string_view key) const
{
    for (const Field& f : m_fields)
        if (f.option->key == key) return f.widget();
    return nullptr;
}

QWidget* frmBuild::field(std::string_view key) const
{
    return findField(key);
}

void frmBuild::setDish(double diameter, double depth, int segments)
{
    if (diameter == m_settings.diameter && depth == m_settings.depth && segments == m_settings.segments)
        return;  // the same dish again: every page already shows it
    m_settings.diameter = diameter;
    m_settings.depth = depth;
    m_settings.segments = segments;
    setWindowTitle(
        QStringLiteral("Orvanta Build — Diameter %1 Depth %2").arg(dishNumber(diameter), dishNumber(depth)));
    clampSettings();
    showSettings();
    recompute();
}

void frmBuild::showPage(Page page)
{
    m_tabs->setCurrentIndex(static_cast<int>(page));
}

frmBuild::Page frmBuild::currentPage() const
{
    return static_cast<Page>(m_tabs->currentIndex());
}

void frmBuild::clampSettings()
{
    for (const Field& f : m_fields) {
        if (!f.number) continue;
        const OptionInfo& o = *f.option;
        // An overlap left to its default follows the unit.
        if (o.key == "overlap" && !m_settings.overlap) continue;
        const auto [lo, hi] = boxRange(tables::ResolveRange(o, m_settings), decimalsFor(o, m_settings.unit));
        const double v = tables::OptionValue(m_settings, o);
        if (v < lo || v > hi)
            tables::SetOption(
                m_settings, o,
                QString::number(std::clamp(v, lo, hi), 'f', decimalsFor(o, m_settings.unit)).toStdString());
    }
}

void frmBuild::showSettings()
{
    m_showing = true;
    const QString unit = QLatin1Char(' ') + fromView(tables::UnitKey(m_settings.unit));
    for (const Field& f : m_fields) {
        const OptionInfo& o = *f.option;
        if (f.list) {
            int index = 0;
            if (o.kind == OptionKind::Unit) {
                for (std::size_t i = 0; i < tables::kLengthUnits.size(); ++i)
                    if (tables::kLengthUnits[i] == m_settings.unit) index = static_cast<int>(i);
            } else {
                for (std::size_t i = 0; i < tables::kPapers.size(); ++i)
                    if (tables::kPapers[i] == m_settings.effectivePaper()) index = static_cast<int>(i);
            }
            f.list->setCurrentIndex(index);
            continue;
        }
        const tables::Range r = tables::ResolveRange(o, m_settings);
        if (f.whole) {
            f.whole->setRange(static_cast<int>(std::ceil(r.min)), static_cast<int>(std::floor(r.max)));
            f.whole->setValue(static_cast<int>(tables::OptionValue(m_settings, o)));
            continue;
        }
        const int decimals = decimalsFor(o, m_settings.unit);
        const auto [lo, hi] = boxRange(r, decimals);
        f.number->setDecimals(decimals);
        f.number->setSingleStep(isLength(o)             ? std::pow(10.0, -std::min(decimals, 2))
                                : o.key == "irradiance" ? 50
                                                        : 0.01);
        f.number->setRange(lo, hi);
        if (isLength(o)) f.number->setSuffix(unit);
        f.number->setValue(tables::OptionValue(m_settings, o));
    }
    m_showing = false;
}

void frmBuild::fieldEdited(const Field& f)
{
    if (m_showing) return;
    const OptionInfo& o = *f.option;
    std::string text;
    if (f.list && o.kind == OptionKind::Unit)
        text = tables::UnitKey(tables::kLengthUnits.at(static_cast<std::size_t>(f.list->currentIndex())));
    else if (f.list)
        text = tables::PaperKey(tables::kPapers.at(static_cast<std::size_t>(f.list->currentIndex())));
    else if (f.whole)
        text = std::to_string(f.whole->value());
    else
        text = QString::number(f.number->value(), 'f', f.number->decimals()).toStdString();
    if (const auto refused = tables::SetOption(m_settings, o, text)) {
        setStatus(QString::fromStdString(refused->key + " " + refused->message));
        return;
    }
    if (o.kind == OptionKind::Unit) {
        clampSettings();
        showSettings();
    }
    recompute();
}

void frmBuild::setStatus(const QString& text)
{
    m_lblStatus->setText(text);
}

void frmBuild::fitSplitter(std::size_t preview)
{
    QSplitter* splitter = m_splitters[preview];
    if (m_splitByUser[preview]) return;
    const int total = std::max(splitter->width(), width() - 40) - splitter->handleWidth();
    const int tables = std::min(splitter->widget(0)->sizeHint().width(), total * 3 / 5);
    splitter->setSizes({tables, total - tables});
}

void frmBuild::recompute()
{
    m_stale.fill(true);
    refreshPage(currentPage());
}

void frmBuild::tabPages_Change(int index)
{
    if (index >= 0 && index < kPageCount && m_stale[static_cast<std::size_t>(index)])
        refreshPage(static_cast<Page>(index));
}

void frmBuild::refreshPage(Page page)
{
    if (m_settings.diameter <= 0) return;  // no dish yet
    const auto index = static_cast<std::size_t>(page);
    if (const auto refused = tables::CheckSettings(m_settings)) {
        setStatus(QString::fromStdString(refused->key + " " + refused->message));
        return;
    }
    try {
        const auto fill = [this](std::size_t t) {
            m_models[t]->setTable(tables::MakeTable(kTables[t].kind, m_settings), m_sep);
        };
        const auto preview = [this](std::size_t p, sheets::Drawing drawing) {
            m_previews[p]->setDrawing(std::make_shared<const sheets::Drawing>(std::move(drawing)));
            m_pointerLabels[p]->clear();
        };
        switch (page) {
        case Page::Properties:
            fill(0);
            m_lblNote->setText(QStringLiteral("* ") + QString::fromUtf8(tables::kIdealLimitsNote));
            break;
        case Page::RibAndHoops:
            fill(1);
            fill(2);
            fitSplitter(0);
            preview(0, sheets::MakeRibDrawing(m_settings, m_sep));
            break;
        case Page::Rings:
            fill(3);
            fitSplitter(1);
            preview(1, sheets::MakeRingsDrawing(m_settings, m_sep));
            break;
        case Page::Petal:
            fill(4);
            fitSplitter(2);
            preview(2, sheets::MakePetalDrawing(m_settings, m_sep));
            break;
        case Page::Templates: {
            m_document = std::make_shared<const sheets::PagedDocument>(
                sheets::MakeDocument(sheets::DrawingKind::Template, m_settings, m_sep));
            m_assembly->setDocument(m_document);
            const bool printable = m_document->valid && !m_document->tooManyPages();
            const tables::Paper paper = m_settings.effectivePaper();
            if (!m_document->valid)
                m_lblPages->setText(
                    QStringLiteral("The page overlap leaves no room on %1 paper: choose a smaller overlap.")
                        .arg(paperName(paper)));
            else if (!printable)
                m_lblPages->setText(capitalised(sheets::TooManyPagesText(*m_document, m_settings))
                                    + QLatin1Char('.'));
            else
                m_lblPages->setText(
                    QStringLiteral("The template takes %1 pages of %2 paper, printed at 100 %, "
                                   "each with a %3 calibration square to check before cutting.")
                        .arg(m_document->pageCount)
                        .arg(paperName(paper), m_settings.unit == tables::LengthUnit::Inch
                                                       || m_settings.unit == tables::LengthUnit::Foot
                                                   ? QStringLiteral("2 in")
                                                   : QStringLiteral("50 mm")));
            m_btnPrint->setEnabled(printable);
            m_saveButtons[0]->setEnabled(printable);
            break;
        }
        }
        m_stale[index] = false;
        setStatus(QString());
    } catch (const std::exception& e) {
        setStatus(QString::fromUtf8(e.what()));
    }
}

QString frmBuild::proposedFileName(const QString& extension) const
{
    return QStringLiteral("Parabola Diameter %1 Depth %2 template.%3")
        .arg(dishNumber(m_settings.diameter), dishNumber(m_settings.depth), extension);
}

void frmBuild::btnSave_Click(int format)
{
    const SaveRow& row = kSaves[format];
    const QString extension = QString::fromUtf8(row.extension);
    const QString title =
        QString(QString::fromUtf8(row.caption)).remove(QLatin1Char('&')).remove(QStringLiteral("..."));
    QString path = m_desktop.saveFileName(
        this, title, QDir(m_lastFolder).filePath(proposedFileName(extension)), QString::fromUtf8(row.filter));
    if (path.isEmpty()) return;
    if (QFileInfo(path).suffix().isEmpty()) path += QLatin1Char('.') + extension;
    m_lastFolder = QFileInfo(path).absolutePath();

    QByteArray bytes;
    try {
        if (format == kCsvFormat) {
            bytes = QByteArray::fromStdString(tables::FormatCsvAll(tables::AllTables(m_settings)));
        } else {
            static constexpr drawing::FileKind kinds[] = {drawing::FileKind::Pdf, drawing::FileKind::Svg,
                                                          drawing::FileKind::Dxf};
            std::unique_ptr<Desktop::Progress> progress;
            const std::optional<QByteArray> made = drawing::DrawingFileBytes(
                kinds[format], sheets::DrawingKind::Template, m_settings, m_sep,
                progressFor(progress, QStringLiteral("Writing %1...").arg(QFileInfo(path).fileName())));
            if (!made) return;  // cancelled: nothing was written
            bytes = *made;
        }
    } catch (const std::exception& e) {
        m_desktop.messageBox(this, QStringLiteral("The file was not saved:\n%1").arg(capitalised(e.what())),
                             title);
        return;
    }
    const std::string reason = drawing::WriteDrawingFile(QFile::encodeName(path).toStdString(), bytes);
    if (!reason.empty()) {
        m_desktop.messageBox(this,
                             QStringLiteral("The file could not be saved:\n%1\n\n%2")
                                 .arg(path, QString::fromStdString(reason)),
                             title);
        return;
    }
    setStatus(QStringLiteral("Saved %1").arg(path));
}

drawing::PageProgress frmBuild::progressFor(std::unique_ptr<Desktop::Progress>& dialog, const QString& text)
{
    return [this, &dialog, text](int done, int total) {
        if (total <= kProgressPages) return true;
        if (!dialog) dialog = m_desktop.progressDialog(this, text, total);
        return dialog->advance(done);
    };
}

void frmBuild::btnPrint_Click()
{
    if (!m_document || m_stale[static_cast<std::size_t>(Page::Templates)]) refreshPage(Page::Templates);
    if (!m_document || !m_document->valid || m_document->tooManyPages()) return;
    const QString title = QStringLiteral("Print");
    const std::shared_ptr<const sheets::PagedDocument> document = m_document;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(proposedFileName(QStringLiteral("pdf")).chopped(4));
    printer.setFullPage(true);
    if (!m_desktop.printDialog(this, printer)) return;

    // A print to a file is painted into a scratch file and then written as a save is, so a
    // cancelled or failed print leaves no file behind and never half of an old one.
    const QString target =
        printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName() : QString();
    QTemporaryDir scratch;
    if (!target.isEmpty()) {
        if (!scratch.isValid()) {
            m_desktop.messageBox(
                this, QStringLiteral("The template could not be printed:\n%1").arg(scratch.errorString()),
                title);
            return;
        }
        printer.setOutputFileName(scratch.filePath(QStringLiteral("print.pdf")));
    }
    std::unique_ptr<Desktop::Progress> progress;
    const drawing::PageProgress onPage = progressFor(progress, QStringLiteral("Printing the template..."));
    bool cancelled = false;
    const bool painted = drawing::PaintDocument(printer, *document, [&](int done, int total) {
        if (onPage(done, total)) return true;
        cancelled = true;
        printer.abort();
        return false;
    });
    progress.reset();
    if (cancelled) return;
    if (!painted) {
        m_desktop.messageBox(this, QStringLiteral("The template could not be printed."), title);
        return;
    }
    if (!target.isEmpty()) {
        QFile file(printer.outputFileName());
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        const std::string reason =
            bytes.isEmpty() ? file.errorString().toStdString()
                            : drawing::WriteDrawingFile(QFile::encodeName(target).toStdString(), bytes);
        if (!reason.empty()) {
            m_desktop.messageBox(this,
                                 QStringLiteral("The file could not be saved:\n%1\n\n%2")
                                     .arg(target, QString::fromStdString(reason)),
                                 title);
            return;
        }
    }
    setStatus(QStringLiteral("Printed %1 pages.").arg(document->pageCount));
}

}  // namespace orvanta
