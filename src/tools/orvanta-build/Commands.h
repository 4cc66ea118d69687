#pragma once

#include <string_view>
#include <vector>

#include "tools/orvanta-build/Command.h"

namespace orvanta::tools {

// Every command in the order --help lists them: the tables, the template, the traced ones
// (one line each in Commands.cpp).
const std::vector<BuildCommand>& BuildCommands();
const BuildCommand* FindCommand(std::string_view name);

}  // namespace orvanta::tools
