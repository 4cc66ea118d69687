#include <iostream>
#include <string>
#include <vector>

#include "tools/orvanta-build/BuildTool.h"
#include "tools/orvanta-build/VectorFormats.h"
#include "tools/orvanta-build/QtMessages.h"
#include "tools/common/ToolOutput.h"

// orvanta-build-vector: run by orvanta-build with its own arguments for an SVG or a DXF;
// it checks them again and writes the drawing, without Qt's GUI libraries.
int main(int argc, char** argv)
{
    orvanta::tools::RouteQtMessages();
    const std::string sep = orvanta::UseUserLocale();
    std::ios::sync_with_stdio(true);
    const std::vector<std::string> args(argv + 1, argv + argc);
    return orvanta::tools::RunBuildTool(args, sep, std::cout, std::cerr, orvanta::tools::VectorToolFormats());
}
