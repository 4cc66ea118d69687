#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/MeasuredCheck.h"
#include "analysis/RadioOptions.h"
#include "analysis/TraceOptions.h"
#include "tables/BuildSettings.h"
#include "tables/TableFormat.h"
#include "tools/orvanta-build/Formats.h"

namespace orvanta::tools {

// What a command is handed once the options, the dimensions and the settings have been
// checked: the format (a rows format, or a picture the command makes), the trace options (of
// the traced commands; the radio commands take their surface), the radio options and the
// user's decimal separator.
struct CommandRequest {
    std::string_view command;
    std::string_view format;
    const tables::CheckedSettings& settings;
    const analysis::TraceOptions& trace;
    std::string_view sep;
    const FileFormat* picture = nullptr;  // the picture's painter, for a Picture or Map format
    bool curve = false;  // --curve: the command's curve instead of its rows
    // check: the points file ("-" for standard input), its options, and whether the settings'
    // dimensions are a design to hold the points against.
    std::string_view pointsFile = {};
    const analysis::CheckFlags* check = nullptr;
    bool design = false;
    // offset-focus: the three tape measures W, H, d, each checked as a dimension.
    std::array<double, 3> tapes {};
    const analysis::RadioOptions* radio = nullptr;  // of the radio commands
};

// A table in the request's rows format (text, csv, json or xlsx). Taken by value and moved
// into the list: a copy of a long table's cells costs more than formatting them.
inline std::string FormattedTable(tables::Table t, const CommandRequest& r)
{
    std::vector<tables::Table> one;
    one.push_back(std::move(t));
    return WriteRows(r.format, one, false, *r.settings, r.sep);
}

// What follows a command's name.
enum class Operands {
    Dish,  // DIAMETER DEPTH, or DIAMETER and a depth option
    Points,  // FILE, then optionally the design as a dish
    Tapes,  // W H d
};

// One command of orvanta-build: its name, the line --help shows for it, the formats it
// writes besides text, csv and json, and the output it makes in the chosen one. A request
// the command cannot serve is refused by throwing std::invalid_argument with a one-line
// message (exit 2); any other exception goes through the tools' error ladder (exit 1). The
// output is written by the tool, to standard output or through the safe writer to --output
// FILE.
struct BuildCommand {
    std::string name;
    std::string summary;
    std::function<std::string(const CommandRequest&)> output;
    FormatUse files = FormatUse::Drawing;  // the writers of its formats besides text, csv, json
    bool traced = false;  // takes the trace options
    Operands operands = Operands::Dish;
    // Refuses what the command cannot serve once the settings are checked, before any work
    // (std::invalid_argument, exit 2).
    std::function<void(const tables::CheckedSettings&, const analysis::TraceOptions&)> checkFirst = {};
    // The one receiver it traces: given by default, refused when another is asked for.
    std::optional<optics::Receiver> receiver = std::nullopt;
    bool curve = false;  // takes --curve
    bool textIsCsv = false;  // its text for people is its csv (the flux map)
    bool radio = false;  // takes the radio options and the trace's --surface
};

}  // namespace orvanta::tools
