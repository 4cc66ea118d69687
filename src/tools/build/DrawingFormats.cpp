#include "tools/build/DrawingFormats.h"

#include <QGuiApplication>

#include <cstdio>
#include <memory>

#include "drawing/DrawingFile.h"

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

FileFormat Format(const char* name, const char* help, FileKind file)
{
    return {name, help, [file, name](const FileRequest& request) {
                const auto kind = sheets::ParseDrawingKind(request.command);
                if (!kind) {
                    throw std::invalid_argument(std::string("--format ") + name
                                                + " draws ribs, rings, petals or template, not \""
                                                + request.command + "\"");
                }
                if (file == FileKind::Pdf) EnsureGuiApplication();
                const auto bytes = DrawingFileBytes(file, *kind, request.settings, request.sep);
                // Without a progress callback nothing cancels: no bytes means the painter failed.
                if (!bytes) return std::string("the drawing could not be painted");
                return WriteDrawingFile(request.outputPath, *bytes);
            }};
}

}  // namespace

std::vector<FileFormat> DrawingToolFormats()
{
    return {
        Format("pdf", "true size, tiled on --paper with --overlap, a calibration square on every page",
               FileKind::Pdf),
        Format("svg", "one sheet at true size, one group per piece", FileKind::Svg),
        Format("dxf", "one sheet with its units set, layers CUT, MARK and TEXT, true arcs", FileKind::Dxf),
    };
}

}  // namespace orvanta::tools
