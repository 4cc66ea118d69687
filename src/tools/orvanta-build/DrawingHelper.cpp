#include "tools/orvanta-build/DrawingHelper.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <iostream>

#include "tools/common/ToolOutput.h"

namespace orvanta::tools {

const std::vector<DrawingFormatName>& DrawingFormatNames()
{
    static const std::vector<DrawingFormatName> names = {
        {"pdf", "true size, tiled on --paper with --overlap, a calibration square on every page",
         "orvanta-build-drawing"},
        {"svg", "one sheet at true size, one group per piece", "orvanta-build-vector"},
        {"dxf", "one sheet with its units set, layers CUT, MARK and TEXT, true arcs", "orvanta-build-vector"},
    };
    return names;
}

std::string FindDrawingHelper(const std::string& helper, const std::string& relativeLibexec)
{
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return {};
    std::string folder(self, static_cast<std::size_t>(n));
    folder.erase(folder.rfind('/') + 1);
    for (const std::string& candidate : {folder + helper, folder + relativeLibexec + "/" + helper})
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    return {};
}

std::vector<FileFormat> DrawingHelperFormats(const std::string& relativeLibexec)
{
    std::vector<FileFormat> formats;
    for (const DrawingFormatName& f : DrawingFormatNames()) {
        FileFormat format {f.name, f.help, {}};
        const std::string helper = f.helper;
        format.run = [helper, relativeLibexec](const std::vector<std::string>& args) {
            const std::string helperPath = FindDrawingHelper(helper, relativeLibexec);
            std::fflush(stdout);
            std::fflush(stderr);
            int error = ENOENT;
            if (!helperPath.empty()) {
                std::vector<char*> argv;
                argv.push_back(const_cast<char*>(helperPath.c_str()));
                for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
                argv.push_back(nullptr);
                execv(helperPath.c_str(), argv.data());
                error = errno;
            }
            std::cerr << "orvanta-build: cannot run " << helper
                      << ", which writes the drawings: " << ErrnoReport(error).text() << '\n';
            return kExitRuntimeError;
        };
        formats.push_back(std::move(format));
    }
    return formats;
}

}  // namespace orvanta::tools
