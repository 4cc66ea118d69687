#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "tables/TableModel.h"

#include "tools/orvanta-build/Command.h"

// orvanta-build's performance and flux commands: the dish as built, traced by the optics
// library with the settings analysis::TraceSettingsFor gives.

namespace orvanta::tools {

// Refuses trace options that do not go together (std::invalid_argument with a one-line
// message).
void CheckTraced(const tables::CheckedSettings& settings, const analysis::TraceOptions& trace);
// The rows of a trace (or of a search for a count), in the request's text, csv or json.
std::string PerformanceOutput(const CommandRequest& request);
// The flux map: csv (also for text), json, or the picture's bytes.
std::string FluxOutput(const CommandRequest& request);

// What the traced commands' tables share. The title: "Performance: diameter 36 in, depth
// 9 in, rings, 16 segments, disc receiver, 20000 rays".
std::string TraceTitle(std::string_view title, const tables::BuildSettings& build,
                       const optics::TraceSettings& trace);
// A table of the kind with that title and the trace's settings, no rows yet.
tables::Table TraceTable(tables::TableKind kind, const CommandRequest& request,
                         const optics::TraceSettings& trace);

// A quantity of a table of rows of quantity, value and unit.
struct QuantityRow {
    std::string_view key;
    std::string_view label;
    double value;  // infinite: none
    std::string_view unit;
    int decimals;  // in the text for people
    tables::Quantity quantity = tables::Quantity::Ratio;  // the key already names its unit
};
void AddQuantities(tables::Table& table, std::initializer_list<QuantityRow> rows);

// The table in the request's text, csv or json.
std::string FormattedTable(const tables::Table& table, const CommandRequest& request);

}  // namespace orvanta::tools
