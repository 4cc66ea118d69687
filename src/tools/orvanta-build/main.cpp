#include <iostream>
#include <string>
#include <vector>

#include "tools/orvanta-build/BuildTool.h"
#include "tools/common/ToolOutput.h"
#ifdef ORVANTA_DRAWING_HELPER
#include "tools/orvanta-build/DrawingHelper.h"
#endif

int main(int argc, char** argv)
{
    const std::string sep = orvanta::UseUserLocale();
    // Numbers are formatted by the core; the streams only carry bytes, through stdio so
    // that a failed write leaves its errno.
    std::ios::sync_with_stdio(true);
    const std::vector<std::string> args(argv + 1, argv + argc);
#ifdef ORVANTA_DRAWING_HELPER
    // The drawings are written by a program of their own, so that a table never loads Qt.
    return orvanta::tools::RunBuildTool(args, sep, std::cout, std::cerr,
                                        orvanta::tools::HelperFormats(ORVANTA_DRAWING_HELPER));
#else
    return orvanta::tools::RunBuildTool(args, sep, std::cout, std::cerr);
#endif
}
