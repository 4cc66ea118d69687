/*
 * Offers the flux map's png and svg through one launcher that both entries share. It finds the
 * helper, flushes stdio and replaces this process with the helper, passing the arguments on; it
 * returns only when the helper is missing or execv fails, with a message and the runtime error
 * code.
 */
#include "tools/orvanta-build/FluxHelper.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iostream>

#include "tools/orvanta-build/DrawingHelper.h"
#include "tools/common/ToolOutput.h"

namespace orvanta::tools {

std::vector<FluxFormat> FluxHelperFormats(const std::string& relativeLibexec)
{
    const std::string helper = "orvanta-build-drawing";
    // Captures copies, since the launcher is called after this function has returned.
    const auto run = [helper, relativeLibexec](const std::vector<std::string>& args) {
        const std::string path = FindDrawingHelper(helper, relativeLibexec);
        std::fflush(stdout);
        std::fflush(stderr);
        // Reported when no path was found; a failed execv overwrites it.
        int error = ENOENT;
        if (!path.empty()) {
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(path.c_str()));
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(path.c_str(), argv.data());
            error = errno;
        }
        std::cerr << "orvanta-build: cannot run " << helper
                  << ", which paints the flux pictures: " << ErrnoReport(error).text() << '\n';
        return kExitRuntimeError;
    };
    return {
        {"png",
         "a heat map of the flux with its colour bar, the receiver's outline and the 90 % circle",
         {},
         run},
        {"svg", "the same picture as SVG", {}, run},
    };
}

}  // namespace orvanta::tools
