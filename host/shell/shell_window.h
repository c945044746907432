#pragma once

#include <functional>
#include <string>

#include "base/result.h"
#include "bridge/event_queue.h"
#include "bridge/task_runner.h"
#include "command/command_table.h"

namespace quarrow {

// Whether every command had finished shortly after the window closed.
enum class ShellExit { kSettled, kCommandsStillRunning };

// How the event loop ended: its exit, and whether the page closed the window to restart.
struct ShellEnd {
  ShellExit exit;
  bool restart;
};

// Opens the window `main` with the embedded page and runs the event loop until it closes, running
// commands on `runner` and carrying `events` to the page. The page's `process:restart` closes the
// window as the user would, once `can_restart` allows it; the caller then starts the program
// again. Fails with a description when the shell cannot start.
Result<ShellEnd> run_shell(const CommandTable& commands, TaskRunner& runner, EventQueue& events,
                           std::function<Result<void>()> can_restart);

}  // namespace quarrow
