#pragma once

#include <functional>
#include <memory>

#include "base/result.h"
#include "bridge/event_queue.h"
#include "bridge/shell_exit.h"
#include "bridge/task_runner.h"
#include "command/command_table.h"
#include "session/session_vault.h"

namespace quarrow {

// What each system adds to the start routine, chosen in one file per system (system_linux.cpp,
// system_windows.cpp).

// The session vault in the system's credential store.
std::unique_ptr<SessionVault> make_system_vault();

// Opens the system's window and runs it until it closes; the page's restart runs `start_again`.
// Fails with a description when the window cannot start.
Result<ShellExit> run_system_window(const CommandTable& commands, TaskRunner& runner, EventQueue& events,
                                    std::function<Result<void>()> start_again);

}  // namespace quarrow
