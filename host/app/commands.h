#pragma once

#include "app/command_table.h"

namespace quarrow {

// The ten commands the page may call.
CommandTable build_command_table();

}  // namespace quarrow
