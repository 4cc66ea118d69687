#pragma once

#include <istream>
#include <memory>
#include <string_view>

#include "analysis/MeasuredCheck.h"
#include "analysis/TraceOptions.h"
#include "optics/MeasuredSurface.h"
#include "tables/TableModel.h"
#include "tables/BuildSettings.h"

// A measured dish as a surface to trace: the points in the frame of their fitted paraboloid
// (vertex at the origin, axis up), scaled to metres.

namespace orvanta::analysis {

// A profile: each rib's points about the fitted vertex, as a surface of revolution per rib;
// a cloud: the fitted paraboloid plus its Zernike residual (terms 0: cross-validated). The
// points the check left out as outliers are left out here too. Throws std::invalid_argument.
std::shared_ptr<const optics::MeasuredShape> MeasuredShapeOf(const MeasuredCheck& check, double metresPerUnit,
                                                             int terms);

// Reads the file of --measured (in the unit, with the check's flags) into
// options.measuredShape; nothing when no file is named. A file that cannot be opened is
// refused as an option, one that cannot be read as points with its line
// (std::invalid_argument either way).
void LoadMeasured(TraceOptions& options, const CheckFlags& flags, tables::LengthUnit unit);
// The same from a stream, the file's name given for the messages.
void LoadMeasured(TraceOptions& options, std::istream& in, std::string_view source, const CheckFlags& flags,
                  tables::LengthUnit unit);

// The receiver height above the fitted vertex, in the design's unit, that catches the most
// light on the measured shape (optics::BestReceiverHeight): the design's sun, a disc of
// D / 60 so that the height matters, 20000 rays a height, the residual's terms as
// cross-validation chooses. Stops early when control.cancel is set (what it returns then
// is of no use).
double MeasuredReceiverAt(const MeasuredCheck& check, const tables::CheckedSettings& design,
                          const optics::TraceControl& control = {});

}  // namespace orvanta::analysis
