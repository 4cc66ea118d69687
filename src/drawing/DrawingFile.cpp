/*
 * Builds the bytes of a drawing file from checked settings and writes finished bytes to disk as a
 * separate step. SVG and DXF come straight from one sheet, while PDF goes through a paged document
 * that must pass two checks before painting.
 */
#include "drawing/DrawingFile.h"

#include "drawing/FormatBytes.h"
#include "files/SafeFile.h"

namespace orvanta::drawing {

using namespace tables;
using namespace sheets;

PaintedBytes DrawingFileBytes(FileKind file, DrawingKind kind, const CheckedSettings& settings,
                              std::string_view sep, const PageProgress& progress)
{
    switch (file) {
    case FileKind::Svg:
        return {PaintResult::Done, SvgBytes(MakeSheet(kind, settings, sep))};
    case FileKind::Dxf:
        return {PaintResult::Done,
                QByteArray::fromStdString(DxfBytes(MakeSheet(kind, settings, sep), settings->dxfVersion))};
    case FileKind::Pdf:
        break;
    }
    const PagedDocument document = MakeDocument(kind, settings, sep);
    // Tested first, so a document that fails both checks is reported as TooManyPages. That type
    // derives from std::invalid_argument, so a caller must catch it before its base.
    if (document.tooManyPages()) throw TooManyPages(TooManyPagesText(document, settings));
    if (!document.valid) throw std::invalid_argument("the page overlap leaves no room on this paper");
    return PdfBytes(document, progress);
}

PaintedBytes DrawingFileBytes(FileKind file, DrawingKind kind, const BuildSettings& settings,
                              std::string_view sep, const PageProgress& progress)
{
    return DrawingFileBytes(file, kind, CheckedSettings::Of(settings), sep, progress);
}

std::string WriteDrawingFile(const std::string& path, const QByteArray& bytes, std::string* notice)
{
    // The length is passed explicitly because the bytes may contain zeros.
    const files::WriteResult result = files::WriteFileSafely(
        path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (notice != nullptr) *notice = result.notice;
    return result.ok() ? std::string() : result.reason;
}

}  // namespace orvanta::drawing
