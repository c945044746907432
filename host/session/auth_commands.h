#pragma once

#include "command/command_table.h"
#include "session/app_state.h"

namespace quarrow {

// auth_login, auth_register, auth_restore and auth_logout, working on `state`.
void add_auth_commands(CommandTable& table, AppState& state);

}  // namespace quarrow
