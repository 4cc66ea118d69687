/*
 * Turns measured points or three tape lengths into a table or a picture. CheckOutput reads the
 * points from a file or standard input, has them checked, adds the best receiver height where it
 * applies, and then paints the map or formats one of two tables. OffsetFocusOutput goes straight
 * from the tapes to its table.
 */
#include "tools/orvanta-build/MeasuredCommands.h"

#include <cerrno>
#include <fstream>
#include <iostream>
#include <stdexcept>

#include "analysis/MeasuredTrace.h"
#include "tools/common/ToolOutput.h"

namespace orvanta::tools {

namespace {

analysis::MeasuredCheck checked(const CommandRequest& r, const std::string& source)
{
    std::optional<fit::DesignDish> design;
    // Left unset unless the request asks for a design, so the points are then checked without one.
    if (r.design) design = fit::DesignDish {r.settings->diameter, r.settings->depth};
    if (r.pointsFile == "-") return analysis::CheckMeasured(std::cin, source, *r.check, design);
    std::ifstream in(std::string(r.pointsFile), std::ios::binary);
    if (!in) throw std::invalid_argument("cannot read " + source + ": " + ErrnoReport(errno).text());
    return analysis::CheckMeasured(in, source, *r.check, design);
}

}  // namespace

std::string CheckOutput(const CommandRequest& r)
{
    const std::string source = r.pointsFile == "-" ? "standard input" : EchoText(r.pointsFile);
    analysis::MeasuredCheck c = checked(r, source);
    const tables::LengthUnit unit = r.settings->unit;
    // Done before any output, as the map and both tables are made from c.
    if (c.design && !r.check->points) c.bestReceiverAt = analysis::MeasuredReceiverAt(c, r.settings);
    // The map request holds c by reference, so paint must be done with it before this function
    // returns.
    if (r.picture) return r.picture->paint({c, std::string(tables::UnitKey(unit))});
    if (r.check->points) return FormattedTable(analysis::CheckPointsTable(c, unit, source, *r.check), r);
    return FormattedTable(analysis::CheckTable(c, unit, source, *r.check), r);
}

std::string OffsetFocusOutput(const CommandRequest& r)
{
    return FormattedTable(analysis::OffsetFocusTable(r.tapes[0], r.tapes[1], r.tapes[2], r.settings->unit),
                          r);
}

}  // namespace orvanta::tools
