#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tables/BuildSettings.h"

namespace orvanta::tools {

// What a command is handed once the options, the dimensions and the settings have been
// checked: the built-in format ("text", "csv" or "json") and the user's decimal separator.
struct CommandRequest {
    std::string_view command;
    std::string_view format;
    const tables::BuildSettings& settings;
    std::string_view sep;
};

// One command of orvanta-build: its name, the line --help shows for it, and the output it
// makes in the chosen format. A request the command cannot serve is refused by throwing
// std::invalid_argument with a one-line message (exit 2); any other exception goes through
// the tools' error ladder (exit 1). The output is written by the tool, to standard output
// or through the safe writer to --output FILE.
struct BuildCommand {
    std::string name;
    std::string summary;
    std::function<std::string(const CommandRequest&)> output;
};

// Every command in the order --help lists them: the tables, the template, then any a
// later file adds (one line each in Commands.cpp, beside the tables').
const std::vector<BuildCommand>& BuildCommands();
const BuildCommand* FindCommand(std::string_view name);

}  // namespace orvanta::tools
