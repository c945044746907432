/*
 * Sends one process:restart call through an IpcRouter with a TaskRunner and a fake main loop, and
 * records the order of the page's answer and the window closing. Each test supplies just the start
 * function, whose result decides whether the window may close. The helper returns once an answer
 * exists, so the recorded events can be compared as a complete sequence.
 */
#include "bridge/restart_operation.h"

#include <gtest/gtest.h>

#include <atomic>

#include "command/bridge_contract.h"
#include "support/fake_main_loop.h"

namespace quarrow {
namespace {

constexpr const char* kToken = "0123456789abcdef";
constexpr const char* kPage = "quarrow://app/index.html";

struct Restart {
  std::vector<std::string> events;  // in the order they happened on the main loop
  std::vector<CommandOutcome> replies;
};

// Calls process:restart with `start_again` and runs the main loop until the call has settled.
Restart restart_with(std::function<Result<void>()> start_again) {
  CommandTable commands;
  TaskRunner runner;
  test::FakeMainLoop loop;
  IpcRouter router(kToken, PermissionSet(main_window_grants()), commands, runner, loop.poster());
  Restart restart;
  add_restart_operation(router, runner, loop.poster(), std::move(start_again),
                        [&restart] { restart.events.push_back("window closed"); });
  nlohmann::json message = {{"token", kToken}, {"operation", contract::ProcessRestart::kName}};
  router.handle(message.dump(), kPage, [&restart](const CommandOutcome& outcome) {
    restart.events.push_back("answered");
    restart.replies.push_back(outcome);
  });
  // The loop stops after the piece of work that produced the answer, so "window closed" is
  // recorded only if it happens in that same piece or earlier.
  loop.run_until([&restart] { return !restart.replies.empty(); });
  return restart;
}

TEST(RestartOperation, TheWindowClosesOnlyOnceTheNewProgramHasStarted) {
  // Atomic because the start function is handed over together with a task runner and may run on
  // another thread.
  std::atomic<bool> new_program_started = false;
  Restart started = restart_with([&]() -> Result<void> {
    new_program_started = true;
    return {};
  });
  ASSERT_EQ(started.replies.size(), 1u);
  EXPECT_TRUE(started.replies[0].ok);
  EXPECT_EQ(started.events, (std::vector<std::string>{"answered", "window closed"}));
  EXPECT_TRUE(new_program_started);
}

TEST(RestartOperation, AFailedStartIsThePagesAnswerAndTheWindowStays) {
  Restart refused = restart_with([]() -> Result<void> { return failed("could not start /opt/quarrow: No such file"); });
  ASSERT_EQ(refused.replies.size(), 1u);
  EXPECT_FALSE(refused.replies[0].ok);
  // The reply is a JSON string, so it is parsed before comparing; the start function's error text
  // follows a fixed beginning.
  EXPECT_EQ(nlohmann::json::parse(refused.replies[0].json), "Could not restart Quarrow: could not start /opt/quarrow: No such file");
  EXPECT_EQ(refused.events, std::vector<std::string>{"answered"});
}

}  // namespace
}  // namespace quarrow
