#include <iostream>
#include <string>
#include <vector>

#include "tools/orvanta-build/BuildTool.h"
#include "tools/orvanta-build/DrawingFormats.h"
#include "tools/orvanta-build/FluxFormats.h"
#include "tools/orvanta-build/QtMessages.h"
#include "tools/common/ToolOutput.h"

// orvanta-build-drawing: run by orvanta-build with its own arguments when a drawing is
// asked for. Anyone may run it, so it trusts no caller's check: it checks the arguments once
// on its side and hands the checked settings down to the drawing.
int main(int argc, char** argv)
{
    orvanta::tools::RouteQtMessages();
    const std::string sep = orvanta::UseUserLocale();
    std::ios::sync_with_stdio(true);
    const std::vector<std::string> args(argv + 1, argv + argc);
    std::vector<orvanta::tools::FileFormat> formats = orvanta::tools::DrawingToolFormats();
    for (orvanta::tools::FileFormat& f : orvanta::tools::FluxToolFormats()) formats.push_back(std::move(f));
    for (orvanta::tools::FileFormat& f : orvanta::tools::MapToolFormats()) formats.push_back(std::move(f));
    return orvanta::tools::RunBuildTool(args, sep, std::cout, std::cerr, formats);
}
