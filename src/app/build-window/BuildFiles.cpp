#include "BuildFiles.h"
#include "BuildOptionFields.h"

#include "BuildOptionFields.h"

#include "app/toolkit/ViewText.h"

#include "drawing/DrawingFile.h"
#include "tables/TableFormat.h"
#include "tables/TableModel.h"
#include "workbook/Workbook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPageLayout>
#include <QPrinter>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <vector>

namespace orvanta {

const std::array<SaveFormatInfo, 4>& SaveFormats()
{
    // clang-format off
    static const std::array<SaveFormatInfo, 4> formats = {{
        {SaveFormat::Pdf, "btnSavePdf", "Save P&DF...", "pdf", "PDF files (*.pdf)"},
        {SaveFormat::Svg, "btnSaveSvg", "Save &SVG...", "svg", "SVG files (*.svg)"},
        {SaveFormat::Dxf, "btnSaveDxf", "Save D&XF...", "dxf", "DXF files (*.dxf)"},
        {SaveFormat::Csv, "btnSaveCsv", "Save &CSV...", "csv", "CSV files (*.csv)"},
    }};
    // clang-format on
    return formats;
}

const SaveFormatInfo& SaveFormatOf(SaveFormat format)
{
    return SaveFormats()[static_cast<std::size_t>(format)];
}

BuildFiles::BuildFiles(Desktop& desktop, QWidget& parent)
    : m_desktop(desktop)
    , m_parent(parent)
    , m_lastFolder(QDir::homePath())
{
}

drawing::PageProgress BuildFiles::progressFor(std::unique_ptr<Desktop::Progress>& dialog, const QString& text)
{
    return [this, &dialog, text](int done, int total) {
        if (total <= kProgressPages) return true;
        if (!dialog) dialog = m_desktop.progressDialog(&m_parent, text, total);
        return dialog->advance(done);
    };
}

QString BuildFiles::askPath(const QString& title, const QString& proposedName, const QString& filter,
                            const QString& extension)
{
    QString path =
        m_desktop.saveFileName(&m_parent, title, QDir(m_lastFolder).filePath(proposedName), filter);
    if (path.isEmpty()) return {};
    if (QFileInfo(path).suffix().isEmpty()) path += QLatin1Char('.') + extension;
    m_lastFolder = QFileInfo(path).absolutePath();
    return path;
}

FileOutcome BuildFiles::save(SaveFormat format, sheets::DrawingKind kind,
                             const tables::BuildSettings& settings, const std::string& sep,
                             const QString& proposedName)
{
    const SaveFormatInfo& row = SaveFormatOf(format);
    const QString title =
        QString(QString::fromUtf8(row.caption)).remove(QLatin1Char('&')).remove(QStringLiteral("..."));
    const QString path =
        askPath(title, proposedName, QString::fromUtf8(row.filter), QString::fromUtf8(row.extension));
    if (path.isEmpty()) return {};
    return write(path, title, format, kind, settings, sep);
}

FileOutcome BuildFiles::saveAs(SaveFormat preferred, sheets::DrawingKind kind,
                               const tables::BuildSettings& settings, const std::string& sep,
                               const QString& baseName)
{
    const SaveFormatInfo& first = SaveFormatOf(preferred);
    QStringList filters {QString::fromUtf8(first.filter)};
    for (const SaveFormatInfo& f : SaveFormats())
        if (f.format != preferred) filters << QString::fromUtf8(f.filter);
    const QString title = QStringLiteral("Save As");
    const QString path = askPath(title, baseName + QLatin1Char('.') + QString::fromUtf8(first.extension),
                                 filters.join(QStringLiteral(";;")), QString::fromUtf8(first.extension));
    if (path.isEmpty()) return {};
    SaveFormat format = preferred;
    for (const SaveFormatInfo& f : SaveFormats())
        if (QFileInfo(path).suffix().compare(QString::fromUtf8(f.extension), Qt::CaseInsensitive) == 0)
            format = f.format;
    return write(path, title, format, kind, settings, sep);
}

FileOutcome BuildFiles::saveTable(const tables::Table& table, const QString& proposedName)
{
    const std::vector<PageFile> files = {
        {QStringLiteral("CSV files (*.csv)"),
         QStringLiteral("csv"),
         {},
         [&table] { return QByteArray::fromStdString(tables::FormatCsv(table)); }},
        {QStringLiteral("Excel workbooks (*.xlsx)"),
         QStringLiteral("xlsx"),
         {},
         [&table] { return QByteArray::fromStdString(workbook::XlsxBytes({table}, table.settings)); }},
    };
    FileOutcome done = saveChosen(files, QStringLiteral("Save CSV"), proposedName);
    done.format = SaveFormat::Csv;
    return done;
}

FileOutcome BuildFiles::savePageFile(const std::vector<PageFile>& files, const QString& baseName)
{
    if (files.empty()) return {};
    const PageFile& first = files.front();
    return saveChosen(files, QStringLiteral("Save"),
                      baseName + QLatin1Char(' ') + first.name + QLatin1Char('.') + first.extension);
}

FileOutcome BuildFiles::saveChosen(const std::vector<PageFile>& files, const QString& title,
                                   const QString& proposedName)
{
    QStringList filters;
    for (const PageFile& f : files) filters << f.filter;
    const PageFile& first = files.front();
    const QString path = askPath(title, proposedName, filters.join(QStringLiteral(";;")), first.extension);
    if (path.isEmpty()) return {};
    const PageFile* chosen = &first;
    for (const PageFile& f : files)
        if (QFileInfo(path).suffix().compare(f.extension, Qt::CaseInsensitive) == 0) chosen = &f;
    QByteArray bytes;
    try {
        bytes = chosen->bytes();
    } catch (const std::exception& e) {
        m_desktop.messageBox(&m_parent,
                             QStringLiteral("The file was not saved:\n%1").arg(Capitalised(e.what())), title);
        return {FileOutcome::Failed, {}};
    }
    return writeBytes(path, title, bytes);
}

FileOutcome BuildFiles::write(const QString& path, const QString& title, SaveFormat format,
                              sheets::DrawingKind kind, const tables::BuildSettings& settings,
                              const std::string& sep)
{
    QByteArray bytes;
    try {
        if (format == SaveFormat::Csv) {
            bytes = QByteArray::fromStdString(tables::FormatCsvAll(tables::AllTables(settings)));
        } else {
            static constexpr drawing::FileKind kinds[] = {drawing::FileKind::Pdf, drawing::FileKind::Svg,
                                                          drawing::FileKind::Dxf};
            std::unique_ptr<Desktop::Progress> progress;
            const drawing::PaintedBytes made = drawing::DrawingFileBytes(
                kinds[static_cast<int>(format)], kind, settings, sep,
                progressFor(progress, QStringLiteral("Writing %1...").arg(QFileInfo(path).fileName())));
            if (made.result == drawing::PaintResult::Cancelled) return {FileOutcome::Cancelled, {}, format};
            if (!made.done()) throw std::runtime_error("the drawing could not be painted");
            bytes = made.bytes;
        }
    } catch (const std::exception& e) {
        m_desktop.messageBox(&m_parent,
                             QStringLiteral("The file was not saved:\n%1").arg(Capitalised(e.what())), title);
        return {FileOutcome::Failed, {}, format};
    }
    FileOutcome done = writeBytes(path, title, bytes);
    done.format = format;
    return done;
}

FileOutcome BuildFiles::writeBytes(const QString& path, const QString& title, const QByteArray& bytes)
{
    std::string notice;
    const std::string reason =
        drawing::WriteDrawingFile(QFile::encodeName(path).toStdString(), bytes, &notice);
    if (!reason.empty()) return notSaved(path, title, QString::fromStdString(reason));
    return {FileOutcome::Done,
            notice.empty() ? QStringLiteral("Saved %1").arg(path)
                           : QStringLiteral("Saved %1; %2").arg(path, QString::fromStdString(notice))};
}

FileOutcome BuildFiles::notSaved(const QString& path, const QString& title, const QString& reason)
{
    m_desktop.messageBox(&m_parent,
                         QStringLiteral("The file could not be saved:\n%1\n\n%2").arg(path, reason), title);
    return {FileOutcome::Failed, {}};
}

namespace {

// The paper of the build's list whose size is that of the page, either way round.
std::optional<tables::Paper> paperOfSize(const QPageSize& size)
{
    const QSizeF mm = size.size(QPageSize::Millimeter);
    const double shorter = std::min(mm.width(), mm.height());
    const double longer = std::max(mm.width(), mm.height());
    for (tables::Paper p : tables::kPapers) {
        const tables::PaperSize s = tables::PaperSizeMm(p);
        if (std::abs(s.widthMm - shorter) < 1 && std::abs(s.heightMm - longer) < 1) return p;
    }
    return std::nullopt;
}

}  // namespace

FileOutcome BuildFiles::print(const sheets::PagedDocument& original, const QString& documentName,
                              const Relayout& relayout)
{
    const QString title = QStringLiteral("Print");
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(documentName);
    printer.setFullPage(true);
    // The dialog opens on the drawing's own paper, the way its first tile lies, and offers
    // the pages as the PDF numbers them.
    const int firstTile =
        std::min<int>(original.summaryLayout.pages + 1, static_cast<int>(original.pageCount));
    printer.setPageLayout(drawing::DocumentPageLayout(original, std::max(firstTile, 1)));
    printer.setFromTo(1, static_cast<int>(original.pageCount));
    if (!m_desktop.printDialog(&m_parent, printer)) return {};

    const Desktop::PrintScaling scaling = m_desktop.printScaling(printer);
    if (scaling.pagesPerSheet != 1 || scaling.fitToPage) {
        const QString why = scaling.pagesPerSheet != 1
                                ? QStringLiteral("%1 pages per sheet").arg(scaling.pagesPerSheet)
                                : QStringLiteral("fit to page");
        m_desktop.messageBox(&m_parent,
                             QStringLiteral("The template was not printed: with %1 the pages would be "
                                            "scaled and the pieces cut to a wrong size.\n\n"
                                            "Print again with 1 page per sheet and without fit to page.")
                                 .arg(why),
                             title);
        return {FileOutcome::Failed, QStringLiteral("Not printed: %1 would scale the pages.").arg(why)};
    }

    // Another paper chosen in the dialog: the template laid out again for it, so that it
    // prints at true size on the paper in the printer.
    const sheets::PagedDocument* document = &original;
    std::optional<sheets::PagedDocument> again;
    QString paperNote;
    const std::optional<tables::Paper> chosen = paperOfSize(printer.pageLayout().pageSize());
    if (chosen && *chosen != original.paper && relayout) {
        again = relayout(*chosen);
        if (again && again->valid && !again->tooManyPages()) {
            document = &*again;
            paperNote = QStringLiteral(", laid out again for the paper chosen in the print dialog");
        } else {
            again.reset();
            paperNote = QStringLiteral(" (the template does not fit %1 paper, chosen in the print dialog)")
                            .arg(PaperName(*chosen));
        }
    } else if (!chosen) {
        paperNote =
            QStringLiteral(" (the paper chosen in the print dialog is not one the template can be laid "
                           "out for)");
    }

    const int pageCount = static_cast<int>(document->pageCount);
    int first = 1;
    int last = pageCount;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::clamp(printer.fromPage(), 1, pageCount);
        last = std::clamp(printer.toPage() > 0 ? printer.toPage() : pageCount, first, pageCount);
    }

    // A print to a file is painted into a scratch file and then written as a save is, so a
    // cancelled or failed print leaves no file behind and never half of an old one.
    const QString target =
        printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName() : QString();
    QTemporaryDir scratch;
    if (!target.isEmpty()) {
        if (!scratch.isValid()) {
            m_desktop.messageBox(
                &m_parent,
                QStringLiteral("The template could not be printed:\n%1").arg(scratch.errorString()), title);
            return {FileOutcome::Failed, {}};
        }
        printer.setOutputFileName(scratch.filePath(QStringLiteral("print.pdf")));
    }
    std::unique_ptr<Desktop::Progress> progress;
    const drawing::PageProgress onPage = progressFor(progress, QStringLiteral("Printing the template..."));
    bool cancelled = false;
    const bool painted =
        drawing::PaintDocumentPages(printer, *document, first, last, [&](int done, int total) {
            if (onPage(done, total)) return true;
            cancelled = true;
            printer.abort();
            return false;
        });
    progress.reset();
    if (cancelled) return {};
    if (!painted) {
        m_desktop.messageBox(&m_parent, QStringLiteral("The template could not be printed."), title);
        return {FileOutcome::Failed, {}};
    }
    if (!target.isEmpty()) {
        QFile file(printer.outputFileName());
        const QByteArray bytes =
            file.open(QIODevice::ReadOnly) ? drawing::FinishPdf(file.readAll()) : QByteArray();
        const FileOutcome saved =
            bytes.isEmpty() ? notSaved(target, title, file.errorString()) : writeBytes(target, title, bytes);
        if (saved.result == FileOutcome::Failed) return saved;
    }
    const QString pages =
        first == 1 && last == pageCount
            ? QStringLiteral("%1 pages").arg(QLocale().toString(pageCount))
            : QStringLiteral("pages %1 to %2 of %3")
                  .arg(QLocale().toString(first), QLocale().toString(last), QLocale().toString(pageCount));
    return {FileOutcome::Done, QStringLiteral("Printed %1 on %2 paper at 100 %%3.")
                                   .arg(pages, PaperName(document->paper), paperNote)};
}

}  // namespace orvanta
