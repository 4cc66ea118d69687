#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tables/BuildSettings.h"
#include "tools/orvanta-build/PerformanceCommand.h"

namespace orvanta::tools {

// What a file format's writer is handed once every input has been checked.
struct FileRequest {
    std::string command;  // a table key or "template"
    tables::BuildSettings settings;
    std::string outputPath;
    std::string sep;  // the user's decimal separator
};

// An output format written to a file (--format NAME --output FILE) instead of stdout.
// The drawings need Qt, which this library does not link: the program registers them from
// its main(), e.g.
//   RunBuildTool(args, sep, std::cout, std::cerr,
//                {{"pdf", "true-size drawing tiled on the paper", writePdf}, ...});
// The writer returns an empty text on success, otherwise the reason the file could not be
// written (the system's error text); the tool then exits 1 with that reason. A request the
// format cannot serve (a table that is no drawing, too many pages) is refused by throwing
// std::invalid_argument with a one-line message; the tool then exits 2.
//
// A format may instead be served by another program (the drawings run in a helper that
// links Qt, so that table commands never load it): `run` is then called with the tool's
// own arguments once they have been checked, and its exit code is the tool's.
struct FileFormat {
    std::string name;
    std::string help;
    std::function<std::string(const FileRequest&)> write;
    std::function<int(const std::vector<std::string>& args)> run = {};
};

// Runs orvanta-build on its arguments (without the program name): the result goes to out
// (or to --output FILE through the safe writer), messages to err; returns the exit code (0,
// 1 for a failed write or run-time error, 2 for refused input).
// The pictures of the flux command (png, svg) come the same way, in fluxFormats.
int RunBuildTool(const std::vector<std::string>& args, std::string_view sep, std::ostream& out,
                 std::ostream& err, const std::vector<FileFormat>& fileFormats = {},
                 const std::vector<FluxFormat>& fluxFormats = {});

// The --help text for these file formats.
std::string BuildToolUsage(const std::vector<FileFormat>& fileFormats = {});

}  // namespace orvanta::tools
