/*
 * Hands drawings, pictures and maps to a helper program that takes the place of the running
 * process. HelperFormats turns each FormatNames entry with a helper into a format whose run looks
 * the program up when called, not when listed, and execs it. Control comes back only when that
 * fails, as a message on standard error and an exit code.
 */
#include "tools/orvanta-build/DrawingHelper.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <iostream>

#include "tools/common/ToolOutput.h"

namespace orvanta::tools {

namespace {

// Runs the helper with the tool's arguments in place of this process; returns only when it
// cannot be run.
int runHelper(const std::string& helper, const std::string& relativeLibexec,
              const std::vector<std::string>& args, const char* what)
{
    const std::string path = FindDrawingHelper(helper, relativeLibexec);
    // A successful execv discards this process's stdio buffers, so text still held in them would
    // be lost.
    std::fflush(stdout);
    std::fflush(stderr);
    // Stands for a helper that was not found; a failed execv puts its own errno here, saved before
    // the output below can change it.
    int error = ENOENT;
    if (!path.empty()) {
        std::vector<char*> argv;
        // The path serves as argv[0], so args must begin with the first real argument.
        argv.push_back(const_cast<char*>(path.c_str()));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(path.c_str(), argv.data());
        error = errno;
    }
    std::cerr << "orvanta-build: cannot run " << helper << ", which " << what << ": "
              << ErrnoReport(error).text() << '\n';
    return kExitRuntimeError;
}

}  // namespace

std::string FindDrawingHelper(const std::string& helper, const std::string& relativeLibexec)
{
    char self[PATH_MAX];
    // readlink adds no terminating NUL, so the text is built from the length n.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return {};
    std::string folder(self, static_cast<std::size_t>(n));
    // Keeps the last slash: /opt/bin/orvanta-build leaves /opt/bin/, ready for a name to follow.
    folder.erase(folder.rfind('/') + 1);
    for (const std::string& candidate : {folder + helper, folder + relativeLibexec + "/" + helper})
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    return {};
}

std::vector<FileFormat> HelperFormats(const std::string& relativeLibexec)
{
    std::vector<FileFormat> formats;
    for (const FormatName& f : FormatNames()) {
        if (f.helper.empty()) continue;
        FileFormat format = NamedFormat(f.name, f.use);
        const std::string helper(f.helper);
        const char* what = f.use == FormatUse::Picture ? "paints the pictures"
                           : f.use == FormatUse::Map   ? "paints the deviation maps"
                                                       : "writes the drawings";
        format.run = [helper, relativeLibexec, what](const std::vector<std::string>& args) {
            return runHelper(helper, relativeLibexec, args, what);
        };
        formats.push_back(std::move(format));
    }
    return formats;
}

}  // namespace orvanta::tools
