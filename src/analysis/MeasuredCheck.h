#pragma once

#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fit/OffsetDish.h"
#include "fit/Paraboloid.h"
#include "tables/TableModel.h"

// A dish as measured: the options of a check of its points (one table, read by the command
// line and the Build window alike), the check itself, and its tables.

namespace orvanta::analysis {

struct CheckFlags {
    bool depths = false;  // the second column of a profile is the depth below a straightedge
    bool tilt = false;  // a cloud's axis may lean
    bool dropOutliers = false;
    bool points = false;  // the point table instead of the fit's quantities
};

// Every option of a check is a flag: given, it is on.
struct CheckOptionInfo {
    std::string_view key;  // "drop-outliers", given as --drop-outliers
    std::string_view help;
    bool CheckFlags::*field;
};

// The rows in the order --help lists them.
const std::vector<CheckOptionInfo>& CheckOptionTable();
const CheckOptionInfo* FindCheckOption(std::string_view key);

struct MeasuredCheck {
    fit::MeasuredPoints points;
    fit::CheckResult result;
    std::optional<fit::DesignDish> design;
    // With a design: the receiver height that catches the most on the measured shape, in
    // the points' unit (MeasuredReceiverAt; set by the caller, as it takes a trace).
    std::optional<double> bestReceiverAt;
};

// Reads the points and fits them. A file that cannot be read as points, or points that
// make no dish, are refused with std::invalid_argument whose text begins with `source`
// ("dish.txt: line 4: ..."), so the one line names the file and the line at fault.
MeasuredCheck CheckMeasured(std::istream& in, std::string_view source, const CheckFlags& flags,
                            const std::optional<fit::DesignDish>& design);

// The fit's quantities, each length in the points' unit; a quantity the layout or the
// options do not give has no row.
tables::Table CheckTable(const MeasuredCheck& check, tables::LengthUnit unit, std::string_view source,
                         const CheckFlags& flags);
// Each point as read, its fitted z, its residuals and whether it is an outlier.
tables::Table CheckPointsTable(const MeasuredCheck& check, tables::LengthUnit unit, std::string_view source,
                               const CheckFlags& flags);
// The focus of an offset dish from its three tape measures, in their unit.
tables::Table OffsetFocusTable(double width, double length, double depth, tables::LengthUnit unit);

}  // namespace orvanta::analysis
