#pragma once

#include <chrono>
#include <memory>

#include "base/result.h"
#include "bridge/event_queue.h"
#include "bridge/shell_exit.h"
#include "bridge/task_runner.h"
#include "command/command_table.h"
#include "session/app_state.h"
#include "session/session_vault.h"

namespace quarrow {

// How long the end of the program and a restart wait for a refresh in flight: longer than a refresh
// can take, its request's whole time limit and the credential store's calls.
inline constexpr std::chrono::seconds kRefreshSettleLimit{30};

// What each system adds to the start routine, chosen in one file per system (system_linux.cpp,
// system_windows.cpp).

// The session vault in the system's credential store.
std::unique_ptr<SessionVault> make_system_vault();

// Adds the system's own operations (the updater's, where there is one) to `commands`, then opens
// the window and runs it until it closes. Fails with a description when the window cannot start.
Result<ShellExit> run_system_window(AppState& state, CommandTable& commands, TaskRunner& runner, EventQueue& events);

}  // namespace quarrow
