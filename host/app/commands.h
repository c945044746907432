#pragma once

#include "command/command_table.h"
#include "session/app_state.h"

namespace quarrow {

// The ten commands the page may call, working on `state`.
CommandTable build_command_table(AppState& state);

}  // namespace quarrow
