#pragma once

#include <functional>

#include "base/result.h"
#include "bridge/event_queue.h"
#include "bridge/shell_exit.h"
#include "bridge/task_runner.h"
#include "command/command_table.h"

namespace quarrow {

// Opens the window `main` with the embedded page in the installed WebView2 runtime and runs the
// message loop until it closes, running commands on `runner` and carrying `events` to the page.
// The page's `process:restart` runs `start_again`, then closes the window. Where the runtime is not
// installed, tells the user so in a message box, and fails once it is closed; fails with a
// description whenever the window cannot start.
Result<ShellExit> run_webview2_window(const CommandTable& commands, TaskRunner& runner, EventQueue& events,
                                      std::function<Result<void>()> start_again);

}  // namespace quarrow
