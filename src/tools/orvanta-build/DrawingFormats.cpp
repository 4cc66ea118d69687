/*
 * Gives pdf a writer that paints the drawing with Qt and saves the bytes, and lists it ahead of
 * the formats from VectorToolFormats. The writer runs later, once per request: it settles the kind
 * of drawing, makes sure a GUI application exists, paints in memory and then writes to the
 * request's output path.
 */
#include "tools/orvanta-build/DrawingFormats.h"

#include <QGuiApplication>

#include <memory>

#include "drawing/DrawingFile.h"
#include "tools/orvanta-build/GuiApplication.h"
#include "tools/orvanta-build/VectorFormats.h"

namespace orvanta::tools {

using namespace drawing;

namespace {

FileFormat Pdf()
{
    FileFormat pdf = NamedFormat("pdf", FormatUse::Drawing);
    pdf.write = [](const FileRequest& request) {
        const sheets::DrawingKind kind = DrawingKindFor("pdf", request.command);
        EnsureGuiApplication();
        const auto made = DrawingFileBytes(FileKind::Pdf, kind, request.settings, request.sep);
        // Without a progress callback nothing cancels: only a failed painter stops it.
        if (!made.done()) return std::string("the drawing could not be painted");
        return WriteOutputBytes(
            request.outputPath,
            std::string_view(made.bytes.constData(), static_cast<std::size_t>(made.bytes.size())));
    };
    return pdf;
}

}  // namespace

std::vector<FileFormat> DrawingToolFormats()
{
    std::vector<FileFormat> formats = {Pdf()};
    // The loop keeps the returned vector alive until it ends, so its elements can be moved out.
    for (FileFormat& f : VectorToolFormats()) formats.push_back(std::move(f));
    return formats;
}

}  // namespace orvanta::tools
