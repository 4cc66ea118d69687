#include "BuildFiles.h"

#include "tables/TableFormat.h"
#include "tables/TableModel.h"
#include "drawing/DrawingFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryDir>

#include <optional>
#include <vector>

namespace orvanta {

namespace {

QString capitalised(const char* text)
{
    QString t = QString::fromUtf8(text);
    if (!t.isEmpty()) t[0] = t[0].toUpper();
    return t;
}

}  // namespace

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
    const QString title = QStringLiteral("Save CSV");
    const QString path =
        askPath(title, proposedName, QStringLiteral("CSV files (*.csv)"), QStringLiteral("csv"));
    if (path.isEmpty()) return {};
    FileOutcome done = writeBytes(path, title, QByteArray::fromStdString(tables::FormatCsv(table)));
    done.format = SaveFormat::Csv;
    return done;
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
            const std::optional<QByteArray> made = drawing::DrawingFileBytes(
                kinds[static_cast<int>(format)], kind, settings, sep,
                progressFor(progress, QStringLiteral("Writing %1...").arg(QFileInfo(path).fileName())));
            if (!made) return {FileOutcome::Cancelled, {}, format};  // nothing was written
            bytes = *made;
        }
    } catch (const std::exception& e) {
        m_desktop.messageBox(&m_parent,
                             QStringLiteral("The file was not saved:\n%1").arg(capitalised(e.what())), title);
        return {FileOutcome::Failed, {}, format};
    }
    FileOutcome done = writeBytes(path, title, bytes);
    done.format = format;
    return done;
}

FileOutcome BuildFiles::writeBytes(const QString& path, const QString& title, const QByteArray& bytes)
{
    const std::string reason = drawing::WriteDrawingFile(QFile::encodeName(path).toStdString(), bytes);
    if (!reason.empty()) {
        m_desktop.messageBox(&m_parent,
                             QStringLiteral("The file could not be saved:\n%1\n\n%2")
                                 .arg(path, QString::fromStdString(reason)),
                             title);
        return {FileOutcome::Failed, {}};
    }
    return {FileOutcome::Done, QStringLiteral("Saved %1").arg(path)};
}

FileOutcome BuildFiles::print(const sheets::PagedDocument& document, const QString& documentName)
{
    const QString title = QStringLiteral("Print");
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(documentName);
    printer.setFullPage(true);
    if (!m_desktop.printDialog(&m_parent, printer)) return {};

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
    const bool painted = drawing::PaintDocument(printer, document, [&](int done, int total) {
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
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        const std::string reason =
            bytes.isEmpty() ? file.errorString().toStdString()
                            : drawing::WriteDrawingFile(QFile::encodeName(target).toStdString(), bytes);
        if (!reason.empty()) {
            m_desktop.messageBox(&m_parent,
                                 QStringLiteral("The file could not be saved:\n%1\n\n%2")
                                     .arg(target, QString::fromStdString(reason)),
                                 title);
            return {FileOutcome::Failed, {}};
        }
    }
    return {FileOutcome::Done, QStringLiteral("Printed %1 pages.").arg(document.pageCount)};
}

}  // namespace orvanta
