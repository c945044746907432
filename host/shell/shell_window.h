#pragma once

#include <functional>
#include <string>

#include "base/result.h"
#include "bridge/event_queue.h"
#include "bridge/shell_exit.h"
#include "bridge/task_runner.h"
#include "command/command_table.h"

namespace quarrow {

// Opens the window `main` with the embedded page and runs the event loop until it closes, running
// commands on `runner` and carrying `events` to the page. The page's `process:restart` runs
// `start_again`, which starts the program anew, and then closes the window as the user would.
// Fails with a description when the shell cannot start.
Result<ShellExit> run_shell(const CommandTable& commands, TaskRunner& runner, EventQueue& events,
                            std::function<Result<void>()> start_again);

}  // namespace quarrow
