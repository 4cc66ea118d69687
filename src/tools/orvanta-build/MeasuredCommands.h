#pragma once

#include <string>

#include "tools/orvanta-build/Command.h"

// orvanta-build's commands of a dish as measured: check fits the points a builder measured,
// offset-focus finds the focus of an offset dish from three tape measures.

namespace orvanta::tools {

// The fit's quantities, or the point table with --points, in text, csv or json; or the
// deviation map's bytes.
std::string CheckOutput(const CommandRequest& request);
// The focus of the offset dish in text, csv or json.
std::string OffsetFocusOutput(const CommandRequest& request);

}  // namespace orvanta::tools
