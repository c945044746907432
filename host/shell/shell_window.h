#pragma once

#include <optional>
#include <string>

#include "command/command_table.h"

namespace quarrow {

// Opens the window `main` with the embedded page and runs the event loop until it closes.
// Returns a description of the failure when the shell cannot start.
std::optional<std::string> run_shell(const CommandTable& commands);

}  // namespace quarrow
