#pragma once

#include "app/command_table.h"

namespace quarrow {

// auth_login, auth_register, auth_restore and auth_logout.
void add_auth_commands(CommandTable& table);

}  // namespace quarrow
