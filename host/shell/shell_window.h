#pragma once

#include <string>

#include "base/result.h"
#include "bridge/event_queue.h"
#include "bridge/task_runner.h"
#include "command/command_table.h"

namespace quarrow {

// How the event loop ended: whether every command had finished shortly after the window closed.
enum class ShellExit { kSettled, kCommandsStillRunning };

// Opens the window `main` with the embedded page and runs the event loop until it closes, running
// commands on `runner` and carrying `events` to the page. Fails with a description when the shell
// cannot start.
Result<ShellExit> run_shell(const CommandTable& commands, TaskRunner& runner, EventQueue& events);

}  // namespace quarrow
