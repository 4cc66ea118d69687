#include "services/FolderChooserDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTreeView>
#include <QVBoxLayout>

namespace orvanta {

namespace {

// Dot-folders come from the model too; the tree decides which rows show.
constexpr QDir::Filters kFolders = QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives | QDir::Hidden;

const QStringList kKernelFolders = {QStringLiteral("/proc"), QStringLiteral("/sys"), QStringLiteral("/dev"),
                                    QStringLiteral("/run")};

bool isSameOrBelow(const QString& path, const QString& folder)
{
    if (folder == QLatin1String("/")) return path.startsWith(QLatin1Char('/'));
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

QString cleanAbsolute(const QString& path)
{
    return QDir::cleanPath(QFileInfo(QDir::fromNativeSeparators(path)).absoluteFilePath());
}

}  // namespace

FolderChooserDialog::FolderChooserDialog(QWidget* parent, const QString& title, const QString& startFolder)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FolderChooserDialog"));
    setWindowTitle(title);
    setModal(true);
    setSizeGripEnabled(true);

    m_heading = new QLabel(title, this);
    m_heading->setObjectName(QStringLiteral("heading"));
    m_heading->setWordWrap(true);

    // Created in the order Tab goes through them.
    m_places = new QListWidget(this);
    m_places->setObjectName(QStringLiteral("placesList"));
    m_places->setSelectionMode(QAbstractItemView::SingleSelection);
    m_places->setUniformItemSizes(true);

    m_model = new QFileSystemModel(this);
    m_model->setFilter(kFolders);
    m_model->setReadOnly(true);
    m_tree = new QTreeView(this);
    m_tree->setObjectName(QStringLiteral("folderTree"));
    m_tree->setModel(m_model);
    // Rows arrive from a background reader, each checked as it comes.
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &FolderChooserDialog::applyRowRules);
    m_model->setRootPath(QDir::rootPath());
    m_tree->setHeaderHidden(true);
    for (int column = 1; column < m_model->columnCount(); ++column) m_tree->hideColumn(column);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_tree->header()->setStretchLastSection(false);

    m_showHidden = new QCheckBox(QStringLiteral("Show &hidden folders"), this);
    m_showHidden->setObjectName(QStringLiteral("chkShowHidden"));

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setTextFormat(Qt::PlainText);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_status->setWordWrap(true);

    m_pathEdit = new QLineEdit(this);
    m_pathEdit->setObjectName(QStringLiteral("pathEdit"));
    m_pathEdit->setClearButtonEnabled(true);

    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_buttons->setObjectName(QStringLiteral("buttons"));
    m_buttons->button(QDialogButtonBox::Ok)->setDefault(true);

    createPlaces();

    auto* browse = new QHBoxLayout;
    browse->addWidget(m_places);
    browse->addWidget(m_tree, 1);
    auto* pathRow = new QFormLayout;
    pathRow->addRow(QStringLiteral("&Folder:"), m_pathEdit);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_heading);
    layout->addLayout(browse, 1);
    layout->addWidget(m_showHidden);
    layout->addWidget(m_status);
    layout->addLayout(pathRow);
    layout->addWidget(m_buttons);

    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) { onCurrentChanged(current); });
    // The model reads folders in the background, and every folder read above the selection
    // moves it: until the user takes over the tree, the selection is kept in view.
    const auto follow = [this] {
        if (m_followSelection) showSelection();
    };
    connect(m_model, &QAbstractItemModel::rowsInserted, this, follow);
    connect(m_model, &QAbstractItemModel::layoutChanged, this, follow);
    connect(m_tree->verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
            [this] { m_followSelection = false; });
    connect(m_tree, &QAbstractItemView::pressed, this, [this] { m_followSelection = false; });
    connect(m_places, &QListWidget::itemClicked, this, &FolderChooserDialog::onPlaceChosen);
    connect(m_places, &QListWidget::itemActivated, this, &FolderChooserDialog::onPlaceChosen);
    connect(m_showHidden, &QCheckBox::toggled, this, &FolderChooserDialog::onShowHiddenToggled);
    connect(m_pathEdit, &QLineEdit::textEdited, this, &FolderChooserDialog::onPathEdited);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &FolderChooserDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &FolderChooserDialog::reject);

    resize(680, 480);
    selectFolder(resolveStartFolder(startFolder));
    m_tree->setFocus();
}

FolderChooserDialog::~FolderChooserDialog() = default;

void FolderChooserDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    showSelection();
}

void FolderChooserDialog::showSelection()
{
    const QModelIndex index = m_tree->currentIndex();
    if (index.isValid()) m_tree->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

// Leaves out the kernel's virtual folders and, unless asked for, dot-folders; a pinned
// folder (a mounted medium, or one the user typed or started in) stays in with every
// folder on the way to it.
void FolderChooserDialog::applyRowRules(const QModelIndex& parent, int first, int last)
{
    const bool showHidden = m_showHidden && m_showHidden->isChecked();
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = m_model->index(row, 0, parent);
        const QString path = m_model->filePath(index);
        bool onTheWay = false;
        bool belowPinned = false;
        for (const QString& pinned : m_pinned) {
            onTheWay = onTheWay || isSameOrBelow(pinned, path);
            belowPinned = belowPinned || isSameOrBelow(path, pinned);
        }
        const bool dotFolder = m_model->fileName(index).startsWith(QLatin1Char('.'));
        const bool leftOut =
            !onTheWay && ((isKernelFolder(path) && !belowPinned) || (dotFolder && !showHidden));
        m_tree->setRowHidden(row, parent, leftOut);
    }
}

void FolderChooserDialog::applyRowRulesBelow(const QModelIndex& parent)
{
    const int rows = m_model->rowCount(parent);
    if (rows == 0) return;
    applyRowRules(parent, 0, rows - 1);
    for (int row = 0; row < rows; ++row) applyRowRulesBelow(m_model->index(row, 0, parent));
}

void FolderChooserDialog::pin(const QString& path)
{
    if (m_pinned.contains(path)) return;
    m_pinned << path;
    for (QString way = path;; way = QFileInfo(way).path()) {
        const QModelIndex index = m_model->index(way);
        if (index.isValid()) m_tree->setRowHidden(index.row(), index.parent(), false);
        if (way == QDir::rootPath()) break;
    }
}

bool FolderChooserDialog::isInHiddenFolder(const QString& path)
{
    const QStringList parts = QDir::cleanPath(path).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        if (part.startsWith(QLatin1Char('.'))) return true;
    }
    return false;
}

void FolderChooserDialog::createPlaces()
{
    QFileIconProvider icons;
    for (const Place& place : standardPlaces()) {
        QIcon icon = icons.icon(QFileIconProvider::Folder);
        if (place.path == QDir::rootPath())
            icon = icons.icon(QFileIconProvider::Computer);
        else if (place.path == QDir::cleanPath(QDir::homePath()))
            icon = icons.icon(QFileInfo(place.path));
        else if (!isSameOrBelow(place.path, QDir::cleanPath(QDir::homePath())))
            icon = icons.icon(QFileIconProvider::Drive);
        auto* item = new QListWidgetItem(icon, place.label, m_places);
        item->setData(Qt::UserRole, place.path);
        item->setToolTip(displayPath(place.path));
        // A medium may be mounted under a folder the tree leaves out (/run/media/...).
        if (isKernelFolder(place.path)) pin(place.path);
    }
    m_places->setFixedWidth(m_places->sizeHintForColumn(0) + 2 * m_places->frameWidth() + 16);
}

QVector<FolderChooserDialog::Place> FolderChooserDialog::standardPlaces()
{
    const QString home = QDir::cleanPath(QDir::homePath());
    QVector<Place> places {{QStringLiteral("Home"), home}};
    const auto addStandard = [&](const QString& label, QStandardPaths::StandardLocation location) {
        const QString path = QDir::cleanPath(QStandardPaths::writableLocation(location));
        if (!path.isEmpty() && path != home && QFileInfo(path).isDir()) places.push_back({label, path});
    };
    addStandard(QStringLiteral("Desktop"), QStandardPaths::DesktopLocation);
    addStandard(QStringLiteral("Documents"), QStandardPaths::DocumentsLocation);
    for (const QString& medium : mountedMedia(mediaFolders()))
        places.push_back({QFileInfo(medium).fileName(), medium});
    places.push_back({QStringLiteral("Computer"), QDir::rootPath()});
    return places;
}

QStringList FolderChooserDialog::mediaFolders()
{
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty()) user = QDir::home().dirName();
    return {QStringLiteral("/media/") + user, QStringLiteral("/run/media/") + user, QStringLiteral("/media"),
            QStringLiteral("/mnt")};
}

QStringList FolderChooserDialog::mountedMedia(const QStringList& mediaFolders)
{
    QStringList media;
    for (const QString& folder : mediaFolders) {
        const QFileInfoList entries =
            QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo& entry : entries) {
            const QString path = QDir::cleanPath(entry.absoluteFilePath());
            const QStorageInfo storage(path);
            if (storage.isValid() && QDir::cleanPath(storage.rootPath()) == path && !media.contains(path))
                media << path;
        }
    }
    return media;
}

bool FolderChooserDialog::isKernelFolder(const QString& path)
{
    const QString clean = QDir::cleanPath(QDir::fromNativeSeparators(path));
    for (const QString& folder : kKernelFolders) {
        if (isSameOrBelow(clean, folder)) return true;
    }
    return false;
}

QString FolderChooserDialog::resolveStartFolder(const QString& startFolder)
{
    if (!startFolder.isEmpty()) {
        const QFileInfo info(startFolder);
        if (info.isDir()) return displayPath(info.absoluteFilePath());
    }
    return displayPath(QDir::homePath());
}

QString FolderChooserDialog::displayPath(const QString& path)
{
    return QDir::toNativeSeparators(QDir::cleanPath(QDir::fromNativeSeparators(path)));
}

QString FolderChooserDialog::selectedFolder() const
{
    return m_selected;
}

QString FolderChooserDialog::statusText() const
{
    return m_status->text();
}

bool FolderChooserDialog::selectFolder(const QString& path)
{
    if (path.isEmpty()) return false;
    const QFileInfo info(QDir::fromNativeSeparators(path));
    if (!info.isDir()) return false;
    const QString absolute = cleanAbsolute(path);

    if (isKernelFolder(absolute) || isInHiddenFolder(absolute)) pin(absolute);
    const QModelIndex index = m_model->index(absolute);
    if (index.isValid()) {
        m_tree->setCurrentIndex(index);
        showSelection();
    } else {
        m_tree->selectionModel()->clear();
    }
    // The model may not report a change when the folder is already current.
    setSelection(absolute, !m_typing);
    return true;
}

void FolderChooserDialog::accept()
{
    const QString typed = m_pathEdit->text();
    if (!typed.isEmpty() && displayPath(expandTyped(typed)) != m_selected) {
        if (!selectFolder(expandTyped(typed)) && !selectFolder(expandTyped(typed.trimmed()))) {
            // Only existing folders can be confirmed; the status line says why not.
            showStatus(whyNotAFolder(typed), true);
            m_pathEdit->setFocus();
            m_pathEdit->selectAll();
            return;
        }
    }
    if (m_selected.isEmpty()) return;
    QDialog::accept();
}

void FolderChooserDialog::onCurrentChanged(const QModelIndex& current)
{
    if (!current.isValid()) return;
    setSelection(m_model->filePath(current), !m_typing);
}

void FolderChooserDialog::onPathEdited(const QString& text)
{
    m_typing = true;
    if (!selectFolder(expandTyped(text))) selectFolder(expandTyped(text.trimmed()));
    m_typing = false;
}

void FolderChooserDialog::onPlaceChosen()
{
    if (const QListWidgetItem* item = m_places->currentItem())
        selectFolder(item->data(Qt::UserRole).toString());
}

void FolderChooserDialog::onShowHiddenToggled()
{
    // Only the folders read so far have rows; later ones are checked as they come.
    applyRowRulesBelow(QModelIndex());
    showSelection();
}

void FolderChooserDialog::setSelection(const QString& path, bool updateEdit)
{
    m_selected = displayPath(path);
    showStatus(m_selected, false);
    if (updateEdit) m_pathEdit->setText(m_selected);
    markPlace();
}

void FolderChooserDialog::showStatus(const QString& text, bool problem)
{
    QPalette colours = palette();
    if (problem) colours.setColor(QPalette::WindowText, QColor(0xA0, 0x00, 0x00));
    m_status->setPalette(colours);
    m_status->setText(text);
}

// The places list highlights the place that is selected, and nothing otherwise.
void FolderChooserDialog::markPlace()
{
    const QString selected = QDir::cleanPath(QDir::fromNativeSeparators(m_selected));
    for (int row = 0; row < m_places->count(); ++row) {
        QListWidgetItem* item = m_places->item(row);
        if (item->data(Qt::UserRole).toString() == selected) {
            m_places->setCurrentItem(item);
            return;
        }
    }
    m_places->clearSelection();
    m_places->setCurrentItem(nullptr);
}

QString FolderChooserDialog::expandTyped(const QString& text)
{
    QString path = QDir::fromNativeSeparators(text);
    if (path == QLatin1String("~"))
        path = QDir::homePath();
    else if (path.startsWith(QLatin1String("~/")))
        path = QDir::homePath() + path.mid(1);
    // A relative text would resolve against the program's working folder, which the
    // user cannot see; only whole paths are taken.
    return QDir::isAbsolutePath(path) ? path : QString();
}

QString FolderChooserDialog::whyNotAFolder(const QString& typed)
{
    const QString path = expandTyped(typed.trimmed());
    if (path.isEmpty()) return QStringLiteral("Type a whole path, starting with / or ~");
    const QFileInfo info(path);
    if (info.exists()) return QStringLiteral("\"%1\" is not a folder").arg(displayPath(path));
    return QStringLiteral("The folder \"%1\" does not exist").arg(displayPath(path));
}

}  // namespace orvanta
