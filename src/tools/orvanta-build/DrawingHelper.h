#pragma once

#include <string>
#include <vector>

#include "tools/orvanta-build/Formats.h"

// The drawing formats need Qt, which loads 48 libraries; orvanta-build links none of them
// and hands a drawing or a flux picture to a program of its own (FormatName::helper):
// orvanta-build-drawing for a PDF and the pictures (Qt's GUI part paints them),
// orvanta-build-vector for SVG and DXF (Qt's core at most). They live beside orvanta-build in
// a build tree and in the libexec folder once installed.

namespace orvanta::tools {

// A helper's path for the running program: beside it, else at the relative libexec path
// (from the program's folder) given; empty when neither is there.
std::string FindDrawingHelper(const std::string& helper, const std::string& relativeLibexec);

// The drawing and picture formats for orvanta-build: once the arguments have been checked,
// each runs its helper with them in place of this process (its output and exit status are
// the tool's). A helper that is missing leaves its formats listed; asking for one fails with
// exit 1 and a message naming the missing program.
std::vector<FileFormat> HelperFormats(const std::string& relativeLibexec);

}  // namespace orvanta::tools
