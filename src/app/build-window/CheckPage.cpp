/*
 * Turns points text into a fit and shows it as a table, a deviation map and a button that moves
 * the receiver. The text, its source name, the design and the separator are kept, so a ticked box
 * or a changed design fits the same text again through refit(), which waits until both points and
 * a design have arrived, whichever comes first. A fit held against a design goes on to a
 * background trace while the page is visible; otherwise m_pending keeps the request for
 * showEvent(). The traced height is written into the held fit, and the table and the button are
 * then redrawn from it.
 */
#include "CheckPage.h"

#include "PerformancePage.h"
#include "RadioPage.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDoubleSpinBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLocale>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "analysis/MeasuredTrace.h"
#include "drawing/DeviationMap.h"
#include "fit/MeasuredPoints.h"
#include "tables/TableFormat.h"
#include "tables/Units.h"

namespace orvanta {

namespace {

// Past this a dropped or opened file is no points file a builder measured: read no further.
constexpr qint64 kMostBytes = 512LL << 20;

// The captions of the check's options on the page, each with its access key.
struct OptionCaption {
    // Must be a key that FindCheckOption() finds, since the constructor takes the help text
    // straight from the entry it returns.
    std::string_view key;
    const char* caption;
};
constexpr OptionCaption kCaptions[] = {
    {"depths", "&Depths below a straightedge"},
    {"tilt", "Tilted a&xis"},
    {"drop-outliers", "Drop outl&iers"},
};

// A check box reached by the access key of the label before it.
QCheckBox* labelledBox(QHBoxLayout* row, const QString& caption, const QString& name, QWidget* parent)
{
    // The text sits in a label in front of the box, and both get object names from one stem:
    // Depths gives lblDepths and chkDepths.
    auto* label = new QLabel(caption, parent);
    auto* box = new QCheckBox(parent);
    label->setObjectName(QStringLiteral("lbl") + name);
    box->setObjectName(QStringLiteral("chk") + name);
    // The & in the caption works as an access key only while the label has a buddy to hand it to.
    label->setBuddy(box);
    row->addWidget(label);
    row->addWidget(box);
    return box;
}

// A height as the Performance page words it: at least three figures, in the unit.
QString lengthText(double inUnit, tables::LengthUnit unit)
{
    // Three figures need 2 minus the power of ten as decimals: 0.0532 has floor(log10) = -2, so 2
    // + 2 = 4 decimals show 0.0532, and 45.7 needs 1. A unit that asks for more gets its own
    // decimals less one. Zero is kept away from log10, whose minus infinity has no int value.
    const int decimals = inUnit > 0 ? std::max(tables::LengthDecimals(unit) - 1,
                                               2 - static_cast<int>(std::floor(std::log10(inUnit))))
                                    : tables::LengthDecimals(unit);
    return QLocale().toString(inUnit, 'f', decimals) + QLatin1Char(' ')
           + QString::fromUtf8(tables::UnitKey(unit).data());
}

}  // namespace

DeviationMapView::DeviationMapView(QWidget* parent)
    : BuildPicture(parent)
{
    // The empty key sequence leaves the item without a shortcut, unlike the flux picture's, which
    // passes QKeySequence::Save.
    setSaveItem(QStringLiteral("&Save picture..."), QKeySequence());
}

void DeviationMapView::setCheck(const analysis::MeasuredCheck& check, const QString& unit)
{
    // A copy of its own, so the map can be painted again at another size without going back to the
    // page.
    m_check = check;
    m_unit = unit;
    invalidate();
}

void DeviationMapView::paintContent(QPainter& painter, const QRectF& target, double)
{
    if (!m_check) return;
    const double ratio = painter.device()->devicePixelRatioF();
    const double scale = std::min(target.width() / drawing::kDeviationMapWidth,
                                  target.height() / drawing::kDeviationMapHeight);
    // Written as a negated test so that a NaN is turned away along with zero and negative scales.
    if (!(scale > 0)) return;
    // Rendering at scale times the device pixel ratio and then tagging the image with that ratio
    // keeps the map sharp: at scale 0.5 and ratio 2 the image is made at full size and drawn at
    // half of it.
    QImage image = drawing::DeviationImage(*m_check, m_unit, scale * ratio);
    image.setDevicePixelRatio(ratio);
    // Centring needs the size in the painter's units, and image.size() counts device pixels, hence
    // the division.
    const QSizeF shown = QSizeF(image.size()) / ratio;
    painter.drawImage(
        QPointF(target.center().x() - shown.width() / 2, target.center().y() - shown.height() / 2), image);
}

CheckPage::CheckPage(Desktop& desktop, QWidget* parent)
    : BuildPageWidget(parent)
    , m_desktop(desktop)
    , m_folder(QDir::homePath())
{
    setAcceptDrops(true);
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    m_btnOpen = new QPushButton(QStringLiteral("O&pen points..."), this);
    m_btnOpen->setObjectName(QStringLiteral("btnOpenPoints"));
    m_btnPaste = new QPushButton(QStringLiteral("Pa&ste points"), this);
    m_btnPaste->setObjectName(QStringLiteral("btnPastePoints"));
    row->addWidget(m_btnOpen);
    row->addWidget(m_btnPaste);
    for (const OptionCaption& c : kCaptions) {
        const analysis::CheckOptionInfo* o = analysis::FindCheckOption(c.key);
        // Makes the object name from the key: drop-outliers loses its hyphen and gets a capital,
        // so the box is chkDropoutliers. The size is passed because a string_view need not end in
        // a zero.
        QString name = QString::fromUtf8(c.key.data(), static_cast<qsizetype>(c.key.size()));
        name.remove(QLatin1Char('-'));
        name[0] = name[0].toUpper();
        QCheckBox* box = labelledBox(row, QString::fromUtf8(c.caption), name, this);
        box->setToolTip(QString::fromUtf8(o->help.data(), static_cast<qsizetype>(o->help.size())));
        connect(box, &QCheckBox::toggled, this, &CheckPage::refit);
        // Entry and box stay paired, so flags() can write the box's state through the entry's
        // member pointer and chkOption() can find a box by key.
        m_options.emplace_back(o, box);
    }
    m_chkDesign =
        labelledBox(row, QStringLiteral("&Compare with the design"), QStringLiteral("Design"), this);
    // Ticked before the signal is connected, so building the page does not call refit().
    m_chkDesign->setChecked(true);
    m_chkDesign->setToolTip(QStringLiteral("Hold the points against the dish of the Build window"));
    connect(m_chkDesign, &QCheckBox::toggled, this, &CheckPage::refit);
    row->addWidget(m_chkDesign);
    row->addStretch(1);
    layout->addLayout(row);

    m_lblStatus = new QLabel(QStringLiteral("Open, paste or drop a points file: one point a line, r z for a "
                                            "profile or x y z for a cloud, in the Build window's unit."),
                             this);
    m_lblStatus->setObjectName(QStringLiteral("lblCheckStatus"));
    m_lblStatus->setWordWrap(true);
    layout->addWidget(m_lblStatus);

    auto* moveRow = new QHBoxLayout;
    m_btnMove = new QPushButton(this);
    m_btnMove->setObjectName(QStringLiteral("btnMoveReceiver"));
    moveRow->addWidget(m_btnMove);
    moveRow->addStretch(1);
    layout->addLayout(moveRow);
    // Gives the button its first text and tool tip and disables it, as no best height exists yet.
    showMove();

    auto* split = new QSplitter(Qt::Horizontal, this);
    auto* tableBox = new QWidget(split);
    auto* tableLayout = new QVBoxLayout(tableBox);
    tableLayout->setContentsMargins(0, 0, 0, 0);
    auto* caption = new QLabel(QStringLiteral("Qualit&y of the fit"), tableBox);
    caption->setObjectName(QStringLiteral("lblCheckTable"));
    m_model = new BuildTableModel(this);
    m_grid = new BuildTableView(tableBox);
    caption->setBuddy(m_grid);
    tableLayout->addWidget(caption);
    tableLayout->addWidget(m_grid, 1);
    m_grid->setObjectName(QStringLiteral("grdCheck"));
    m_grid->setModel(m_model);
    m_picMap = new DeviationMapView(split);
    m_picMap->setObjectName(QStringLiteral("picDeviation"));
    split->addWidget(tableBox);
    split->addWidget(m_picMap);
    split->setStretchFactor(1, 1);
    layout->addWidget(split, 1);

    connect(m_picMap, &BuildPicture::saveRequested, this, [this] { emit saveRequested(pageFiles()); });
    connect(m_btnMove, &QPushButton::clicked, this, &CheckPage::moveReceiver);
    connect(&m_jobs, &BackgroundJobs::delivered, this,
            [this](int, const std::shared_ptr<const void>& result) {
                // Relies on refit() cancelling the job when it replaces the fit; otherwise a
                // height of the old shape would be written into the new one.
                if (!m_check) return;
                // The result arrives untyped, so the cast must name the very type that
                // startTrace() makes, a const double.
                m_check->bestReceiverAt = *std::static_pointer_cast<const double>(result);
                showTable();
                showMove();
            });
    // Told once the worker is done with the request, so that the page reads idle then.
    connect(&m_jobs, &BackgroundJobs::finished, this, &CheckPage::traced);
    // A failed trace leaves the fit standing; the reason goes on the button, which stays disabled
    // as no height came in.
    connect(&m_jobs, &BackgroundJobs::failed, this,
            [this](const QString& message) { showMove(QStringLiteral("not found: ") + message); });
    connect(m_btnOpen, &QPushButton::clicked, this, &CheckPage::openDialog);
    connect(m_btnPaste, &QPushButton::clicked, this, &CheckPage::paste);
}

QCheckBox* CheckPage::chkOption(std::string_view key) const
{
    for (const auto& [option, box] : m_options)
        if (option->key == key) return box;
    // No box on the page has that key.
    return nullptr;
}

void CheckPage::setSettings(const tables::BuildSettings& settings, const std::string& sep)
{
    // Diameter, depth, unit and separator decide whether to fit again; a change in another setting
    // is stored without a new fit. The first call counts as a change because m_haveDesign is still
    // false, and so it fits points that were loaded earlier.
    const bool same = m_haveDesign && settings.diameter == m_design.diameter
                      && settings.depth == m_design.depth && settings.unit == m_design.unit && sep == m_sep;
    m_design = settings;
    m_haveDesign = true;
    m_sep = sep;
    if (!same) refit();
}

void CheckPage::loadPoints(const QByteArray& text, const QString& source)
{
    m_text = text;
    m_source = source;
    m_check.reset();
    m_jobs.cancel();
    refit();
}

bool CheckPage::openFile(const QString& path)
{
    // The size is checked before reading, so an oversized file is refused without being loaded. A
    // refusal returns before m_folder or the held points are touched.
    QFile file(path);
    const QString name = QFileInfo(path).fileName();
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMostBytes) {
        // The test above fails for two reasons; a file that did open can only have been too large.
        const QString message = file.isOpen()
                                    ? QStringLiteral("%1 is too large for a points file").arg(name)
                                    : QStringLiteral("Cannot read %1: %2").arg(name, file.errorString());
        m_lblStatus->setText(message);
        emit refused(message);
        return false;
    }
    m_folder = QFileInfo(path).absolutePath();
    loadPoints(file.readAll(), name);
    // True means that the file was read; whether its points could be fitted is told by fitted() or
    // refused().
    return true;
}

void CheckPage::openDialog()
{
    const QString path =
        m_desktop.openFileName(this, QStringLiteral("Open points"), m_folder,
                               QStringLiteral("Points files (*.txt *.csv *.xyz);;All files (*)"));
    // An empty path means that the dialog was cancelled.
    if (!path.isEmpty()) openFile(path);
}

void CheckPage::paste()
{
    // The source name must not be empty: refit() takes an empty m_source to mean that no points
    // have been loaded.
    loadPoints(QApplication::clipboard()->text().toUtf8(), QStringLiteral("pasted text"));
}

void CheckPage::dragEnterEvent(QDragEnterEvent* event)
{
    const QMimeData* data = event->mimeData();
    // Takes the drags that dropEvent() can use: a first entry that is a local file, or else text.
    // Further entries are ignored.
    if ((data->hasUrls() && !data->urls().isEmpty() && data->urls().front().isLocalFile()) || data->hasText())
        event->acceptProposedAction();
}

void CheckPage::dropEvent(QDropEvent* event)
{
    const QMimeData* data = event->mimeData();
    // A dragged file can carry its path as text too, so the file test comes first; the other way
    // round the path itself would be read as points.
    if (data->hasUrls() && !data->urls().isEmpty() && data->urls().front().isLocalFile()) {
        openFile(data->urls().front().toLocalFile());
    } else if (data->hasText()) {
        loadPoints(data->text().toUtf8(), QStringLiteral("dropped text"));
    } else {
        return;
    }
    event->acceptProposedAction();
}

void CheckPage::showEvent(QShowEvent* event)
{
    BuildPageWidget::showEvent(event);
    if (m_pending) startTrace();
}

void CheckPage::hideEvent(QHideEvent* event)
{
    BuildPageWidget::hideEvent(event);
    // Leaving the page or closing the window gives the trace up; a minimised window keeps it.
    if (event->spontaneous() || !m_jobs.running()) return;
    // Cancelling alone would lose the request; m_pending makes the next showEvent() start the
    // trace again from the fit still held.
    m_jobs.cancel();
    m_pending = true;
}

void CheckPage::startTrace()
{
    // Cleared first, so that a page without a fit or a design does not leave a request behind.
    m_pending = false;
    if (!m_check || !m_check->design) return;
    // The worker gets copies of the fit and the design, since the page may change its own while
    // the trace runs on another thread.
    auto check = std::make_shared<const analysis::MeasuredCheck>(*m_check);
    const tables::BuildSettings design = m_design;
    m_jobs.start({[check, design](const optics::TraceControl& control) -> std::shared_ptr<const void> {
        return std::make_shared<const double>(
            analysis::MeasuredReceiverAt(*check, tables::CheckedSettings::Of(design), control));
    }});
    showMove();
}

void CheckPage::showTable()
{
    // Expects a fit to be held. The table is built again from the whole check, so a best height
    // that has come in appears in it.
    m_model->setTable(analysis::CheckTable(*m_check, m_design.unit, m_source.toStdString(), flags()), m_sep);
}

void CheckPage::showMove(const QString& why)
{
    // The button has three texts: the height when it is known, the reason when one is given, and
    // an ellipsis otherwise. Only the first leaves it enabled.
    const std::optional<double> best = bestReceiverAt();
    m_btnMove->setEnabled(best.has_value());
    if (best) {
        m_btnMove->setText(QStringLiteral("Move the receiver to %1").arg(lengthText(*best, m_design.unit)));
    } else if (!why.isEmpty()) {
        m_btnMove->setText(QStringLiteral("Move the receiver: %1").arg(why));
    } else {
        m_btnMove->setText(QStringLiteral("Move the receiver to …"));
    }
    const bool meaningful = m_check && m_check->design;
    m_btnMove->setToolTip(meaningful
                              ? QStringLiteral("Set the Performance page's receiver height, and the Radio "
                                               "page's feed place, to the height that catches the most "
                                               "light on the dish as measured")
                              : QStringLiteral("Compare with the design to trace the dish as measured"));
}

void CheckPage::moveReceiver()
{
    const std::optional<double> best = bestReceiverAt();
    if (!best) return;
    // The pages of the same Build window, given the dish first: one not yet opened has not
    // seen it, and would take the height in another unit.
    QWidget* top = window();
    if (auto* performance = top->findChild<PerformancePage*>()) {
        performance->setSettings(m_design, m_sep);
        // A changed value runs that page's own handler, which marks the height as the user's and
        // traces again.
        performance->txtReceiverHeight()->setValue(*best);
    }
    if (auto* radio = top->findChild<RadioPage*>()) {
        radio->setSettings(m_design, m_sep);
        radio->txtFeedAt()->setValue(*best);
    }
}

analysis::CheckFlags CheckPage::flags() const
{
    analysis::CheckFlags flags;
    // option->field points to a member of CheckFlags, so a box sets its flag without a list of
    // names here.
    for (const auto& [option, box] : m_options) flags.*option->field = box->isChecked();
    return flags;
}

std::vector<PageFile> CheckPage::pageFiles() const
{
    const auto map = [this](bool svg) {
        return PageFile {svg ? QStringLiteral("SVG files (*.svg)") : QStringLiteral("PNG images (*.png)"),
                         svg ? QStringLiteral("svg") : QStringLiteral("png"), QStringLiteral("deviation map"),
                         [this, svg] {
                             // The content is made when this callback runs, so it shows the fit
                             // held at that moment, not the one at the time pageFiles() was
                             // called.
                             if (!m_check) throw std::runtime_error("no points are fitted yet");
                             const QString unit = QString::fromUtf8(tables::UnitKey(m_design.unit).data());
                             return svg ? drawing::DeviationSvg(*m_check, unit)
                                        : drawing::DeviationPng(*m_check, unit);
                         }};
    };
    PageFile points {
        QStringLiteral("CSV files (*.csv)"), QStringLiteral("csv"), QStringLiteral("points"), [this] {
            if (!m_check) throw std::runtime_error("no points are fitted yet");
            return QByteArray::fromStdString(tables::FormatCsv(
                analysis::CheckPointsTable(*m_check, m_design.unit, m_source.toStdString(), flags())));
        }};
    return {map(false), map(true), std::move(points)};
}

void CheckPage::refit()
{
    // Points and design can come in either order; whichever is second gets past this line.
    if (m_source.isEmpty() || !m_haveDesign) return;
    const analysis::CheckFlags flags = this->flags();
    std::optional<fit::DesignDish> design;
    // A diameter or depth of zero counts as no design, and the points are then fitted on their
    // own.
    if (m_chkDesign->isChecked() && m_design.diameter > 0 && m_design.depth > 0)
        design = fit::DesignDish {m_design.diameter, m_design.depth};
    const std::string source = m_source.toStdString();
    try {
        std::istringstream in(std::string(m_text.constData(), static_cast<std::size_t>(m_text.size())));
        // Fitted into a local first: if this throws, the table, the map and m_check are left as
        // they were.
        analysis::MeasuredCheck check = analysis::CheckMeasured(in, source, flags, design);
        m_model->setTable(analysis::CheckTable(check, m_design.unit, source, flags), m_sep);
        m_picMap->setCheck(check, QString::fromUtf8(tables::UnitKey(m_design.unit).data()));
        m_check = std::move(check);
        // The trace under way belongs to the shape just replaced, so it is stopped before a new
        // one may start. A hidden page keeps the request in m_pending.
        m_jobs.cancel();
        m_pending = m_check->design.has_value();
        if (m_pending && isVisible()) startTrace();
        showMove();
    } catch (const std::invalid_argument& e) {
        const QString message = QString::fromStdString(e.what());
        m_lblStatus->setText(message);
        showMove();
        emit refused(message);
        return;
    }
    const fit::CheckResult& r = m_check->result;
    m_lblStatus->setText(QStringLiteral("%1: %2 points, focal length %3 %4")
                             .arg(m_source)
                             .arg(r.points)
                             .arg(QString::fromStdString(tables::ThreeDecimals(r.focalLength, m_sep)),
                                  QString::fromUtf8(tables::UnitKey(m_design.unit).data())));
    // Emitted when the table, the map and the status line agree with the fit; its trace may still
    // be running.
    emit fitted();
}

}  // namespace orvanta
