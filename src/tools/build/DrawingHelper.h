#pragma once

#include <string>
#include <vector>

#include "tools/build/BuildTool.h"

// The drawing formats need Qt, which loads 48 libraries; orvanta-build links none of them
// and hands a drawing to a program of its own that does, orvanta-build-drawing. It lives
// beside orvanta-build in a build tree and in the libexec folder once installed.

namespace orvanta::tools {

inline constexpr const char* kDrawingHelperName = "orvanta-build-drawing";

struct DrawingFormatName {
    const char* name;
    const char* help;
};
// pdf, svg and dxf with their --help lines, the same in both programs.
const std::vector<DrawingFormatName>& DrawingFormatNames();

// The helper's path for the running program: beside it, else at the relative libexec path
// (from the program's folder) given; empty when neither is there.
std::string FindDrawingHelper(const std::string& relativeLibexec);

// The drawing formats for orvanta-build: once the arguments have been checked, each runs
// the helper at path with them in place of this process (its output and exit status are
// the tool's). Without a helper (empty path) the formats are still listed, and asking for
// one fails with exit 1 and a message saying the helper is missing.
std::vector<FileFormat> DrawingHelperFormats(const std::string& helperPath);

}  // namespace orvanta::tools
