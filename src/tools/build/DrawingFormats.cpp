#include "tools/build/DrawingFormats.h"

#include <QGuiApplication>

#include <cstdio>
#include <iostream>
#include <memory>

#include "drawing/DrawingFile.h"
#include "files/SafeFile.h"
#include "tools/build/DrawingHelper.h"
#include "tools/common/ToolOutput.h"

namespace orvanta::tools {

using namespace drawing;

namespace {

// Text on a page needs the font database, which needs a GUI application; the tool never
// shows a window, so it runs on the offscreen platform, display or not.
// Its own chatter (a missing runtime folder, say) is not the tool's output: only Qt's
// critical messages reach stderr.
void QuietMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg) std::fprintf(stderr, "%s\n", qPrintable(message));
}

void EnsureGuiApplication()
{
    if (QCoreApplication::instance() != nullptr) return;
    qInstallMessageHandler(QuietMessages);
    static int argc = 1;
    static char name[] = "orvanta-build";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static std::unique_ptr<QGuiApplication> app = std::make_unique<QGuiApplication>(argc, argv);
}

// "-" is standard output, anything else a file through the safe writer; a failure is
// worded as the tools word every failed write.
std::string writeBytes(const std::string& path, const QByteArray& bytes)
{
    const std::string_view view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    if (path == "-") {
        const int error = WriteChecked(std::cout, view);
        return error == 0 ? std::string() : ErrnoReport(error).text();
    }
    const files::WriteResult result = files::WriteFileSafely(path, view);
    return result ? std::string() : ErrnoReport(result.error).text();
}

FileFormat Format(const char* name, const char* help, FileKind file)
{
    return {name, help, [file, name](const FileRequest& request) {
                const auto kind = sheets::ParseDrawingKind(request.command);
                if (!kind) {
                    throw std::invalid_argument(std::string("--format ") + name
                                                + " draws ribs, rings, petals or template, not \""
                                                + EchoText(request.command) + "\"");
                }
                if (file == FileKind::Pdf) EnsureGuiApplication();
                const auto bytes = DrawingFileBytes(file, *kind, request.settings, request.sep);
                // Without a progress callback nothing cancels: no bytes means the painter failed.
                if (!bytes) return std::string("the drawing could not be painted");
                return writeBytes(request.outputPath, *bytes);
            }};
}

}  // namespace

std::vector<FileFormat> DrawingToolFormats()
{
    static constexpr FileKind kinds[] = {FileKind::Pdf, FileKind::Svg, FileKind::Dxf};
    std::vector<FileFormat> formats;
    for (std::size_t i = 0; i < DrawingFormatNames().size(); ++i)
        formats.push_back(Format(DrawingFormatNames()[i].name, DrawingFormatNames()[i].help, kinds[i]));
    return formats;
}

}  // namespace orvanta::tools
