#pragma once

// Saving and printing from the Build window: the same bytes as orvanta-build's, written
// with the safe writer; every dialog through the Desktop.

#include "drawing/PagePainter.h"
#include "services/Desktop.h"
#include "sheets/DrawingSet.h"
#include "sheets/PagedDocument.h"
#include "tables/BuildSettings.h"
#include "tables/TableModel.h"

#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace orvanta {

enum class SaveFormat { Pdf, Svg, Dxf, Csv };

struct SaveFormatInfo {
    SaveFormat format;
    const char* button;  // "btnSavePdf"
    const char* caption;  // "Save P&DF..."
    const char* extension;  // "pdf"
    const char* filter;  // "PDF files (*.pdf)"
};
const std::array<SaveFormatInfo, 4>& SaveFormats();
const SaveFormatInfo& SaveFormatOf(SaveFormat format);

// A file a page makes of its own (a picture, its rows) rather than a drawing of the dish.
struct PageFile {
    QString filter;  // "PNG images (*.png)"
    QString extension;  // "png"
    QString name;  // the end of the proposed name: "flux rings"
    // Throws std::exception with the reason when there is nothing to write yet.
    std::function<QByteArray()> bytes;
};

// How a save or a print ended, and the status line's text for it (empty when cancelled).
struct FileOutcome {
    enum Result { Done, Cancelled, Failed } result = Cancelled;
    QString status;
    SaveFormat format = SaveFormat::Pdf;  // of a save: what was written
};

class BuildFiles {
public:
    // Work of more pages than this shows a progress dialog with Cancel.
    static constexpr int kProgressPages = 20;

    BuildFiles(Desktop& desktop, QWidget& parent);

    // Asks for a path (proposing name in the last folder) and writes the drawing of kind
    // in format; the CSV holds every table.
    FileOutcome save(SaveFormat format, sheets::DrawingKind kind, const tables::BuildSettings& settings,
                     const std::string& sep, const QString& proposedName);
    // The same with every format offered: the chosen name's extension picks it, else the
    // preferred one. baseName has no extension.
    FileOutcome saveAs(SaveFormat preferred, sheets::DrawingKind kind, const tables::BuildSettings& settings,
                       const std::string& sep, const QString& baseName);
    // One table as a CSV file, or as a workbook when the chosen name ends in .xlsx.
    FileOutcome saveTable(const tables::Table& table, const QString& proposedName);
    // One of a page's own files: every one offered, the first proposed as baseName and its
    // name; the chosen name's extension picks the file, else the first.
    FileOutcome savePageFile(const std::vector<PageFile>& files, const QString& baseName);
    // Lays a document out for another paper; none when it cannot be laid out on it.
    using Relayout = std::function<std::optional<sheets::PagedDocument>(tables::Paper)>;

    // The print dialog, opened on the document's paper and orientation with its pages as
    // the range, then the chosen pages at true size on the chosen printer. Another paper
    // chosen in the dialog lays the document out again for it; a choice that would scale
    // the pages (more than one a sheet, fit to page) is refused with a message.
    FileOutcome print(const sheets::PagedDocument& document, const QString& documentName,
                      const Relayout& relayout);

private:
    // Asks for a path offering each file, proposing proposedName, and writes the one whose
    // extension the chosen name has, else the first.
    FileOutcome saveChosen(const std::vector<PageFile>& files, const QString& title,
                           const QString& proposedName);
    // The dialog's answer with its extension; empty when cancelled.
    QString askPath(const QString& title, const QString& proposedName, const QString& filter,
                    const QString& extension);
    FileOutcome write(const QString& path, const QString& title, SaveFormat format, sheets::DrawingKind kind,
                      const tables::BuildSettings& settings, const std::string& sep);
    FileOutcome writeBytes(const QString& path, const QString& title, const QByteArray& bytes);
    // Says that the file at path was not written, and why.
    FileOutcome notSaved(const QString& path, const QString& title, const QString& reason);

    // Tells the pages of a long job to a progress dialog with Cancel, opened at the first
    // page of a job of more than kProgressPages; dialog holds it while the job runs.
    drawing::PageProgress progressFor(std::unique_ptr<Desktop::Progress>& dialog, const QString& text);

    Desktop& m_desktop;
    QWidget& m_parent;
    QString m_lastFolder;
};

}  // namespace orvanta
