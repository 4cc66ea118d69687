#include <iostream>
#include <string>
#include <vector>

#include "BuildTool.h"
#include "ToolOutput.h"
#ifdef ORVANTA_WITH_DRAWINGS
#include "drawing/DrawingToolFormats.h"
#endif

int main(int argc, char** argv)
{
    const std::string sep = orvanta::UseUserLocale();
    // Numbers are formatted by the core; the streams only carry bytes, through stdio so
    // that a failed write leaves its errno.
    std::ios::sync_with_stdio(true);
    const std::vector<std::string> args(argv + 1, argv + argc);
#ifdef ORVANTA_WITH_DRAWINGS
    return orvanta::build::RunBuildTool(args, sep, std::cout, std::cerr,
                                        orvanta::drawing::DrawingToolFormats());
#else
    return orvanta::build::RunBuildTool(args, sep, std::cout, std::cerr);
#endif
}
