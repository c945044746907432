/*
 * Carries the page's restart call across threads: the main loop receives it, a worker runs
 * `start_again`, and the outcome is posted back to the main loop, which replies. The reply is held
 * through a shared pointer, so that the handler can still answer when the task could not be
 * started.
 */
#include "bridge/restart_operation.h"

#include <memory>
#include <utility>

#include "command/bridge_contract.h"

namespace quarrow {
namespace {

constexpr std::string_view kFailure = "Could not restart Quarrow: ";

}  // namespace

void add_restart_operation(IpcRouter& router, TaskRunner& runner, IpcRouter::MainLoopPost post,
                           std::function<Result<void>()> start_again, std::function<void()> close_window) {
  router.add_deferred_operation<contract::ProcessRestart>(
      [&runner, post = std::move(post), start_again = std::move(start_again), close_window = std::move(close_window)](
          const contract::ProcessRestart&, IpcRouter::Reply reply) {
        // Destroyed on the main loop with the reply it holds, whichever way the call ends.
        auto shared_reply = std::make_shared<IpcRouter::Reply>(std::move(reply));
        auto started = runner.run([post, start_again, close_window, shared_reply]() mutable {
          auto outcome = start_again();
          // Moving the pointer gives up the worker's share, so the reply is not released on the
          // worker's thread.
          post([reply = std::move(shared_reply), outcome = std::move(outcome), close_window] {
            if (!outcome) return (*reply)(CommandOutcome::failure(std::string(kFailure) + outcome.error()));
            (*reply)(CommandOutcome::success(nullptr));
            // The reply goes first, while the window is still there to receive it.
            close_window();
          });
        });
        // The refused task never ran, so the reply is still unused here.
        if (!started) (*shared_reply)(CommandOutcome::failure(std::string(kFailure) + started.error()));
      });
}

}  // namespace quarrow
