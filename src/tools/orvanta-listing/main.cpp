#include <iostream>
#include <string>
#include <vector>

#include "tools/orvanta-listing/ListingTool.h"
#include "tools/common/ToolOutput.h"

int main(int argc, char** argv)
{
    const std::string sep = orvanta::UseUserLocale();
    // Numbers are formatted by the core; the streams only carry bytes, through stdio so
    // that a failed write leaves its errno.
    std::ios::sync_with_stdio(true);
    const std::vector<std::string> args(argv + 1, argv + argc);
    return orvanta::RunListingTool(args, sep, std::cout, std::cerr);
}
