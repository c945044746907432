/*
 * Sends JSON messages with a token, an operation and args into IpcRouter::handle and checks the
 * outcome passed to the reply callback. The fixture fills a command table with a body that
 * succeeds, one that fails and one that throws, and adds one shell operation to the router.
 * Command bodies run away from the test thread and their replies come back through the fake main
 * loop's poster, so a test has to run the loop before it reads them. Refusals are told apart from
 * completed commands by the outcome and by body_runs_, which counts the snapshot body's runs.
 */
#include "bridge/ipc_router.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <vector>

#include "bridge/ipc_message.h"
#include "command/bridge_contract.h"
#include "support/fake_main_loop.h"

namespace quarrow {
namespace {

using nlohmann::json;

constexpr const char* kToken = "0123456789abcdef";
constexpr const char* kPage = "quarrow://app/index.html";

using test::FakeMainLoop;

// What call() saw of one request. The outcome starts as a failure, so a success can only come from
// a reply.
struct Settled {
  int count = 0;
  CommandOutcome outcome{false, ""};
};

class IpcRouterTest : public ::testing::Test {
 protected:
  IpcRouterTest() {
    commands_.add<contract::GetTradingSnapshot>([this](const contract::GetTradingSnapshot&) {
      ++body_runs_;
      return CommandOutcome::success({{"bots", json::array()}});
    });
    commands_.add<contract::AuthRestore>([](const contract::AuthRestore&) {
      return CommandOutcome::failure({{"message", "Server unavailable"}, {"retryable", true}});
    });
    // The return type is spelled out because a lambda that only throws would be deduced to return
    // void.
    commands_.add<contract::AuthLogout>([](const contract::AuthLogout&) -> CommandOutcome {
      throw std::runtime_error("boom");
    });
    router_.add_shell_operation("app:version", [](const json&) { return CommandOutcome::success("0.2.8"); });
  }

  // Sends one request and runs the loop until it is answered. The defaults form a valid request,
  // so a test changes just the part it is about; args left at nullptr are sent as JSON null.
  Settled call(std::string_view operation, json args = nullptr, std::string_view page = kPage,
               std::string_view token = kToken) {
    // Shared with the callback, so a reply arriving after call() has returned would still write to
    // live memory.
    auto settled = std::make_shared<Settled>();
    json message = {{"token", token}, {"operation", operation}, {"args", std::move(args)}};
    router_.handle(message.dump(), page, [settled](const CommandOutcome& outcome) {
      ++settled->count;
      settled->outcome = outcome;
    });
    loop_.run_until([&] { return settled->count > 0; });
    return *settled;
  }

  CommandTable commands_;
  TaskRunner runner_;
  FakeMainLoop loop_;
  // Atomic because the bodies that raise it run on the runner's threads while the test thread
  // reads it.
  std::atomic<int> body_runs_ = 0;
  // Declared last because its initializer uses the members above; it is also destroyed before
  // them. The constructor body adds the commands after the router is built, so the tests rely on
  // the router seeing later additions to the table.
  IpcRouter router_{kToken, PermissionSet(main_window_grants()), commands_, runner_, loop_.poster()};
};

TEST_F(IpcRouterTest, EncodesResultsAndFailures) {
  Settled snapshot = call("get_trading_snapshot");
  EXPECT_TRUE(snapshot.outcome.ok);
  EXPECT_EQ(snapshot.outcome.json, R"({"bots":[]})");

  Settled restore = call("auth_restore");
  EXPECT_FALSE(restore.outcome.ok);
  EXPECT_EQ(restore.outcome.json, R"({"message":"Server unavailable","retryable":true})") << "key order is kept";

  Settled version = call("app:version");
  EXPECT_TRUE(version.outcome.ok);
  EXPECT_EQ(version.outcome.json, R"("0.2.8")");
}

// Each row spoils one part of a request, such as one letter's case, a trailing space, the page's
// host or the token's last character. A refusal must still answer, with a JSON string as the
// error.
TEST_F(IpcRouterTest, RefusesWithoutRunningAnyBody) {
  struct Refusal {
    const char* operation;
    const char* page;
    const char* token;
  };
  const Refusal refusals[] = {
      {"Get_Trading_Snapshot", kPage, kToken},            // names are case-sensitive
      {"get_trading_snapshot ", kPage, kToken},           // and exact
      {"auth_register", kPage, kToken},                   // permitted but has no body yet: not found
      {"window:set_title", kPage, kToken},                // not in the window's permission set
      {"process:exit", kPage, kToken},                    // not in the window's permission set
      {"get_trading_snapshot", "https://evil.example/", kToken},
      {"get_trading_snapshot", "quarrow://app.evil/index.html", kToken},
      {"get_trading_snapshot", kPage, "0123456789abcdee"},
      {"get_trading_snapshot", kPage, ""},
  };
  for (const Refusal& refusal : refusals) {
    Settled settled = call(refusal.operation, nullptr, refusal.page, refusal.token);
    EXPECT_EQ(settled.count, 1) << refusal.operation;
    EXPECT_FALSE(settled.outcome.ok) << refusal.operation << " " << refusal.page;
    EXPECT_TRUE(json::parse(settled.outcome.json).is_string()) << settled.outcome.json;
  }
  EXPECT_EQ(body_runs_, 0);
}

// The loop is not run here, so each refusal has to arrive before handle returns. The last message
// carries the right token but a number as its operation.
TEST_F(IpcRouterTest, MalformedMessagesAreRefused) {
  for (std::string_view message : {"", "not json", "[]", R"({"operation":"get_trading_snapshot"})",
                                   R"({"token":"0123456789abcdef","operation":7})"}) {
    int replies = 0;
    router_.handle(message, kPage, [&](const CommandOutcome& outcome) {
      ++replies;
      EXPECT_FALSE(outcome.ok);
    });
    EXPECT_EQ(replies, 1) << message;
  }
  EXPECT_EQ(body_runs_, 0);
}

// The exception must become a failed outcome holding a JSON string, or the page would wait for its
// answer forever.
TEST_F(IpcRouterTest, AThrowingBodyStillSettlesItsCallOnce) {
  Settled settled = call("auth_logout");
  EXPECT_EQ(settled.count, 1);
  EXPECT_FALSE(settled.outcome.ok);
  EXPECT_TRUE(json::parse(settled.outcome.json).is_string());
}

TEST_F(IpcRouterTest, ASlowCallDoesNotDelayAFastOne) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  // The body blocks until the test releases it. A shared_future can be captured by copy, which a
  // plain future cannot.
  commands_.add<contract::GetTradingSignals>([released](const contract::GetTradingSignals&) {
    released.wait();
    return CommandOutcome::success("slow");
  });

  // No lock guards this vector: replies have to run on the thread that runs the loop.
  std::vector<std::string> order;
  auto start = [&](std::string_view operation) {
    json message = {{"token", kToken}, {"operation", operation}, {"args", nullptr}};
    router_.handle(message.dump(), kPage, [&order](const CommandOutcome& outcome) { order.push_back(outcome.json); });
  };
  start("get_trading_signals");
  start("get_trading_snapshot");
  // If calls ran one after another, this would wait on the slow body, which is itself waiting for
  // the release below.
  loop_.run_until([&] { return order.size() == 1; });
  EXPECT_EQ(order.front(), R"({"bots":[]})") << "the fast call settled while the slow one still runs";
  release.set_value();
  loop_.run_until([&] { return order.size() == 2; });
  EXPECT_EQ(order.back(), R"("slow")");
}

TEST_F(IpcRouterTest, ManyConcurrentCallsEachSettleExactlyOnce) {
  constexpr int kCalls = 200;
  // Counted per call as well as in total: one call answered twice and another not at all would
  // still bring the total to 200, but would show here as a 2 and a 0.
  std::vector<int> replies(kCalls, 0);
  int settled = 0;
  for (int i = 0; i < kCalls; ++i) {
    json message = {{"token", kToken}, {"operation", "get_trading_snapshot"}};
    router_.handle(message.dump(), kPage, [&, i](const CommandOutcome&) {
      ++replies[i];
      ++settled;
    });
  }
  loop_.run_until([&] { return settled == kCalls; });
  for (int count : replies) EXPECT_EQ(count, 1);
  EXPECT_EQ(body_runs_, kCalls);
}

TEST(IpcRouterWithoutThreads, ACommandThatGetsNoThreadFailsWithoutRunning) {
  CommandTable commands;
  bool ran = false;
  commands.add<contract::GetTradingSnapshot>([&](const contract::GetTradingSnapshot&) {
    ran = true;
    return CommandOutcome::success(nullptr);
  });
  // A start_thread that returns false stands for a system that has no thread to give.
  TaskRunner runner({.start_thread = [](std::function<void()>) { return false; }});
  FakeMainLoop loop;
  IpcRouter router(kToken, PermissionSet(main_window_grants()), commands, runner, loop.poster());
  std::vector<CommandOutcome> replies;
  json message = {{"token", kToken}, {"operation", "get_trading_snapshot"}};
  router.handle(message.dump(), kPage, [&](const CommandOutcome& outcome) { replies.push_back(outcome); });

  // The loop has not been run, so the failure must be delivered from within handle itself.
  ASSERT_EQ(replies.size(), 1u) << "answered at once";
  EXPECT_FALSE(replies[0].ok);
  EXPECT_EQ(json::parse(replies[0].json), "Could not start get_trading_snapshot: no thread could be started for it");
  EXPECT_FALSE(ran);
}

// The first character carries the outcome, + for success and - for failure, and the JSON follows
// unchanged.
TEST(IpcReplyEncoding, MarksTheOutcomeBeforeTheJson) {
  EXPECT_EQ(encode_ipc_reply(true, R"({"a":1})"), R"(+{"a":1})");
  EXPECT_EQ(encode_ipc_reply(false, R"("No saved session")"), R"(-"No saved session")");
}

}  // namespace
}  // namespace quarrow
