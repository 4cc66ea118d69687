/*
 * Supplies the svg and dxf writers for --format. Each writer turns the command into a drawing
 * kind, makes the sheet from the request's settings, encodes it and passes the bytes to
 * WriteOutputBytes. A command that is no drawing leaves by exception, while a failed write comes
 * back as text.
 */
#include "tools/orvanta-build/VectorFormats.h"

#include <iostream>
#include <stdexcept>

#include "drawing/FormatBytes.h"
#include "files/SafeFile.h"
#include "tools/common/ToolOutput.h"

namespace orvanta::tools {

sheets::DrawingKind DrawingKindFor(std::string_view format, const std::string& command)
{
    const auto kind = sheets::ParseDrawingKind(command);
    if (!kind)
        throw std::invalid_argument("--format " + std::string(format)
                                    + " draws ribs, rings, petals or template, not \"" + EchoText(command)
                                    + "\"");
    return *kind;
}

std::string WriteOutputBytes(const std::string& path, std::string_view bytes)
{
    if (path == "-") {
        const int error = WriteChecked(std::cout, bytes);
        return error == 0 ? std::string() : ErrnoReport(error).text();
    }
    const files::WriteResult result = files::WriteFileSafely(path, bytes);
    // A notice can come with a successful write, so it goes to standard error and not into the
    // result, where any text means failure.
    if (!result.notice.empty())
        std::cerr << "orvanta-build: " << EchoText(path) << ": " << result.notice << '\n';
    // The safe writer's own words (a held lock, where the old bytes were saved) follow.
    return result ? std::string() : ErrnoReport(result.error).text() + result.detail();
}

std::vector<FileFormat> VectorToolFormats()
{
    FileFormat svg = NamedFormat("svg", FormatUse::Drawing);
    svg.write = [](const FileRequest& r) {
        // The array needs a name of its own: the view below points into its buffer, which must
        // last until the write is done.
        const QByteArray bytes =
            drawing::SvgBytes(sheets::MakeSheet(DrawingKindFor("svg", r.command), r.settings, r.sep));
        return WriteOutputBytes(r.outputPath,
                                std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    };
    FileFormat dxf = NamedFormat("dxf", FormatUse::Drawing);
    dxf.write = [](const FileRequest& r) {
        return WriteOutputBytes(
            r.outputPath,
            drawing::DxfBytes(sheets::MakeSheet(DrawingKindFor("dxf", r.command), r.settings, r.sep),
                              r.settings->dxfVersion));
    };
    return {std::move(svg), std::move(dxf)};
}

}  // namespace orvanta::tools
