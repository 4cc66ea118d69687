#pragma once

#include <QByteArray>

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "tables/BuildSettings.h"
#include "sheets/DrawingSet.h"
#include "drawing/PagePainter.h"

// One way from settings to the bytes of a drawing file, for the command line and the
// Build window alike, so both write the same file.

namespace orvanta::drawing {

enum class FileKind { Pdf, Svg, Dxf };

// A PDF that would pass the page limit; what() says how many pages and what to do.
class TooManyPages : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// The file's bytes; nothing when progress cancelled or painting failed (PDF only). Throws TooManyPages, and
// std::invalid_argument for settings the tables refuse.
std::optional<QByteArray> DrawingFileBytes(FileKind file, sheets::DrawingKind kind,
                                           const tables::BuildSettings& settings, std::string_view sep,
                                           const PageProgress& progress = {});

// Writes the bytes with the safe file writer: the empty text on success, else the
// system's reason; an existing file is left whole on failure.
std::string WriteDrawingFile(const std::string& path, const QByteArray& bytes);

}  // namespace orvanta::drawing
