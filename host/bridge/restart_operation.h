#pragma once

#include <functional>

#include "base/result.h"
#include "bridge/ipc_router.h"
#include "bridge/task_runner.h"

namespace quarrow {

// The page's `process:restart`. `start_again` runs on a worker, since it may wait for work in
// flight before it starts the new program; once it has, the call succeeds and `close_window` runs
// on the main loop. When it fails the window stays and the page hears why.
void add_restart_operation(IpcRouter& router, TaskRunner& runner, IpcRouter::MainLoopPost post,
                           std::function<Result<void>()> start_again, std::function<void()> close_window);

}  // namespace quarrow
