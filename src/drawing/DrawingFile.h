#pragma once

#include <QByteArray>

#include <stdexcept>
#include <string>
#include <string_view>

#include "tables/BuildSettings.h"
#include "sheets/DrawingSet.h"
#include "drawing/PagePainter.h"
#include "drawing/PaintResult.h"

// One way from settings to the bytes of a drawing file, for the command line and the
// Build window alike, so both write the same file.

namespace orvanta::drawing {

enum class FileKind { Pdf, Svg, Dxf };

// A PDF that would pass the page limit; what() says how many pages and what to do.
class TooManyPages : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// The file's bytes, or how painting them was cancelled or failed (PDF only). Throws TooManyPages,
// The plain settings are checked first: std::invalid_argument for settings CheckSettings refuses.
PaintedBytes DrawingFileBytes(FileKind file, sheets::DrawingKind kind,
                              const tables::CheckedSettings& settings, std::string_view sep,
                              const PageProgress& progress = {});
PaintedBytes DrawingFileBytes(FileKind file, sheets::DrawingKind kind, const tables::BuildSettings& settings,
                              std::string_view sep, const PageProgress& progress = {});

// The writer's PDF with what QPdfWriter cannot set: viewer preferences that keep a print
// dialog from scaling the pages, and the creation and modification dates taken from
// SOURCE_DATE_EPOCH when it is set, so that every run gives the same bytes. The cross-reference
// table follows the moved objects. A file of another shape comes back unchanged.
// Saved PDFs get it from DrawingFileBytes; a print to a file is to go through it too.
QByteArray FinishPdf(const QByteArray& pdf);

// Writes the bytes with the safe file writer: the empty text on success, else the
// system's reason; an existing file is left whole on failure. notice, when given, gets
// what a successful save still has to tell (an earlier backup it could not remove).
std::string WriteDrawingFile(const std::string& path, const QByteArray& bytes, std::string* notice = nullptr);

}  // namespace orvanta::drawing
