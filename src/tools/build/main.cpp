#include <iostream>
#include <string>
#include <vector>

#include "tools/build/BuildTool.h"
#include "tools/common/ToolOutput.h"
#ifdef ORVANTA_WITH_DRAWINGS
#include "tools/build/DrawingFormats.h"
#include "tools/build/FluxFormats.h"
#endif

int main(int argc, char** argv)
{
    const std::string sep = orvanta::UseUserLocale();
    // Numbers are formatted by the core; the streams only carry bytes, through stdio so
    // that a failed write leaves its errno.
    std::ios::sync_with_stdio(true);
    const std::vector<std::string> args(argv + 1, argv + argc);
#ifdef ORVANTA_WITH_DRAWINGS
    return orvanta::tools::RunBuildTool(args, sep, std::cout, std::cerr,
                                        orvanta::tools::DrawingToolFormats(),
                                        orvanta::tools::FluxToolFormats());
#else
    return orvanta::tools::RunBuildTool(args, sep, std::cout, std::cerr);
#endif
}
