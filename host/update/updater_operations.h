#pragma once

#include "command/command_table.h"
#include "command/host_events.h"
#include "update/updater.h"

namespace quarrow {

// The updater's check, download, install, download-and-install and cancel operations, run like commands
// on worker threads; downloads report their progress to the page as `updater:progress` events.
void add_updater_operations(CommandTable& table, Updater& updater, HostEvents& events);

}  // namespace quarrow
