/*
 * Runs the app's sign-in, restore, refresh and sign-out commands over real HTTPS against a
 * scripted trading service on the loopback interface. A test calls a command by name, then
 * compares its JSON outcome, the token left in the in-memory vault and the requests that the
 * service recorded. The service numbers the token pairs it hands out, so a name such as "access-2"
 * tells which sign-in or refresh a request relied on. Time is a counter that the tests move, and a
 * closable gate in the refresh handler freezes a refresh halfway, so expiry and races are staged
 * without long sleeps.
 */
#include "session/authentication.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "session/app_state.h"
#include "app/commands.h"
#include "support/in_memory_vault.h"
#include "support/loopback_https_server.h"
#include "support/system.h"
#include "support/test_ca.h"

namespace quarrow {
namespace {

using nlohmann::json;

// The tests' starting time, in seconds. Expiry times and clock moves are offsets from it, so no
// result depends on the real date.
constexpr std::uint64_t kNow = 1'800'000'000;

// A trading service that rotates refresh tokens and knows one password; every endpoint can be
// scripted to answer otherwise.
class AuthServer {
 public:
  // Sent as it stands in place of the handler's own logic. A scripted answer rotates nothing, so
  // the tokens the service accepts stay the same.
  struct Answer {
    int status;
    std::string body;
  };

  explicit AuthServer(const test::PemCertificate& certificate) : server_(certificate) {
    auto& routes = server_.routes();
    // One worker per open connection: the concurrency test keeps a dozen open at once.
    routes.new_task_queue = [] { return new httplib::ThreadPool(32); };
    // Delays and holds happen before the mutex is taken. If the handler waited with it locked,
    // read() and the other endpoints would block until the gate opened.
    routes.Post("/v1/auth/refresh", [this](const httplib::Request& request, httplib::Response& response) {
      std::this_thread::sleep_for(std::chrono::milliseconds(refresh_delay_ms.load()));
      refresh_hold.pass();
      std::lock_guard lock(mutex_);
      // Counted before the scripted answer is considered, so refused and failed refreshes count as
      // well.
      ++refresh_posts;
      if (scripted(refresh_answer, response)) return;
      // A refresh token works once: rotate() replaces it, so a second request with the same token
      // gets the 401.
      if (json::parse(request.body).value("refreshToken", "") != refresh_token) {
        return reply(response, 401, R"({"error":"Session expired"})");
      }
      reply(response, 200, rotate());
    });
    routes.Post("/v1/auth/login", [this](const httplib::Request& request, httplib::Response& response) {
      std::lock_guard lock(mutex_);
      // Recorded before any answer is chosen, so a test can inspect the body of a refused sign-in
      // too.
      last_body = json::parse(request.body);
      if (scripted(login_answer, response)) return;
      if (last_body.value("password", "") != "correct horse battery") {
        return reply(response, 401, R"({"error":"Wrong email or password"})");
      }
      reply(response, 200, rotate());
    });
    routes.Post("/v1/auth/register", [this](const httplib::Request& request, httplib::Response& response) {
      std::lock_guard lock(mutex_);
      last_body = json::parse(request.body);
      reply(response, 200, rotate());
    });
    routes.Post("/v1/auth/logout", [this](const httplib::Request& request, httplib::Response& response) {
      std::lock_guard lock(mutex_);
      logout_tokens.push_back(json::parse(request.body).value("refreshToken", ""));
      response.status = 204;
    });
    routes.Get("/v1/trading/snapshot", [this](const httplib::Request& request, httplib::Response& response) {
      std::lock_guard lock(mutex_);
      std::string authorization = request.get_header_value("Authorization");
      snapshot_authorizations.push_back(authorization);
      // Just the newest access token is accepted. Each sign-in, registration or refresh that is
      // not scripted makes the earlier one invalid here, whatever its expiry time.
      if (snapshot_always_unauthorized || authorization != "Bearer " + access_token) {
        return reply(response, 401, R"({"error":"Access token refused"})");
      }
      reply(response, 200, R"({"bots":[]})");
    });
    server_.start();
  }

  std::string base_url() const { return server_.url("/"); }

  // Runs `reader` under the mutex that the handlers hold, for reading and for changing the fields.
  // The plain `auto` returns by value, so a result is copied before the lock is released. Lambdas
  // that merely assign end in `, 0` to return a trivial value instead of a copy of the field.
  template <typename Read>
  auto read(Read&& reader) {
    std::lock_guard lock(mutex_);
    return reader(*this);
  }

  // Scripted answers and what the server saw; guarded by the server's mutex (use read()).
  std::optional<Answer> refresh_answer, login_answer;
  bool snapshot_always_unauthorized = false;
  int refresh_posts = 0;
  json last_body;
  std::vector<std::string> logout_tokens;
  std::vector<std::string> snapshot_authorizations;
  std::string refresh_token = "refresh-0";
  std::string access_token = "access-0";
  // Used for the sessions handed out from now on; changing it leaves the app's current session as
  // it is. It does not follow the test clock, so a refresh late in a test can hand out a session
  // that is already stale.
  std::uint64_t expires_at = kNow + 300;
  // Atomic because the refresh handler reads it before it takes the mutex, and tests set it
  // without read().
  std::atomic<int> refresh_delay_ms = 0;

  // Holds refresh requests, once closed, until opened again.
  class Hold {
   public:
    // Close the gate before starting the request to be caught; one that has already passed is not
    // called back.
    void close() {
      std::lock_guard lock(mutex_);
      closed_ = true;
    }
    void open() {
      std::lock_guard lock(mutex_);
      closed_ = false;
      changed_.notify_all();
    }
    // Returns once a refresh request has reached the gate. With the gate closed, that request
    // stays counted until open(), so the wait cannot miss it.
    void wait_until_holding() {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return holding_ > 0; });
    }
    void pass() {
      std::unique_lock lock(mutex_);
      ++holding_;
      // One condition variable serves two kinds of waiter, tests waiting for an arrival and
      // requests waiting for the opening, so notify_all is needed: notify_one could wake the wrong
      // kind.
      changed_.notify_all();
      changed_.wait(lock, [this] { return !closed_; });
      --holding_;
    }

   private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool closed_ = false;
    int holding_ = 0;
  } refresh_hold;

 private:
  static void reply(httplib::Response& response, int status, const std::string& body) {
    response.status = status;
    response.set_content(body, "application/json");
  }

  // Answers with the script if there is one and says whether it did; the caller must then return,
  // or its normal reply would overwrite the scripted one.
  bool scripted(const std::optional<Answer>& answer, httplib::Response& response) {
    if (!answer) return false;
    reply(response, answer->status, answer->body);
    return true;
  }

  // Makes the next token pair the valid one and returns the session body for it. The caller must
  // hold mutex_. The first call turns "refresh-0"/"access-0" into "refresh-1"/"access-1".
  std::string rotate() {
    ++generation_;
    refresh_token = "refresh-" + std::to_string(generation_);
    access_token = "access-" + std::to_string(generation_);
    return json{{"accessToken", access_token},
                {"accessTokenExpiresAt", expires_at},
                {"refreshToken", refresh_token},
                {"user", {{"id", "u1"}, {"email", "ada@example.test"}, {"displayName", "Ada"}, {"role", "trader"}}}}
        .dump();
  }

  std::mutex mutex_;
  int generation_ = 0;
  // Declared last, so it is destroyed first, while the mutex and the fields that its handlers use
  // still exist.
  test::LoopbackHttpsServer server_;
};

// Joins one service, one movable clock and one app state. Assigning state_ anew mimics a restarted
// app: the session in memory is gone and the vault is empty, while the service keeps its tokens
// and counters.
class AuthenticationTest : public ::testing::Test {
 protected:
  std::unique_ptr<AppState> make_state(const std::string& base_url) {
    auto client = HttpClient::create({.extra_root_pem = ca_.certificate_pem(), .connect_timeout_ms = 2000,
                                      .total_timeout_ms = 5000});
    auto vault = std::make_unique<InMemoryVault>();
    // The raw pointer is taken before ownership moves into the state. It refers to the vault of
    // the state made last, so a token or failure set earlier must be set again after make_state().
    vault_ = vault.get();
    return std::make_unique<AppState>(*parse_url(base_url), std::move(*client),
                                      std::move(vault), [this] { return now_.load(); });
  }

  CommandOutcome call(const std::string& command, const json& arguments = nullptr) {
    // The table is built for each call, so it is bound to the current state_ even after a test has
    // replaced it, and commands running on several threads share no table.
    CommandTable commands = build_command_table(*state_);
    return (*commands.find(command))(arguments);
  }

  // Signs in as the test user; the server then holds "refresh-1"/"access-1".
  void sign_in() {
    ASSERT_TRUE(call("auth_login", {{"email", "ada@example.test"}, {"password", "correct horse battery"}}).ok);
  }

  void use_unreachable_server() {
    // Kept in the fixture so that the socket outlives this function and lasts through the requests
    // that follow.
    refusing_ = test::LoopbackSocket::refusing();
    state_ = make_state("https://127.0.0.1:" + std::to_string(refusing_.local_port()) + "/");
  }

  int refresh_posts() { return server_.read([](AuthServer& s) { return s.refresh_posts; }); }

  // The order of these members matters. The server's certificate comes from ca_, and make_state()
  // uses ca_ and sets vault_. Were vault_ declared after state_, its nullptr initializer would
  // wipe out the pointer just stored.
  test::TestCa ca_;
  AuthServer server_{ca_.issue_server_certificate()};
  test::LoopbackSocket refusing_;
  std::atomic<std::uint64_t> now_ = kNow;
  InMemoryVault* vault_ = nullptr;
  std::unique_ptr<AppState> state_ = make_state(server_.base_url());
};

TEST_F(AuthenticationTest, SignInStoresTheSessionAndUsesItsTokenWithoutRefreshing) {
  CommandOutcome login = call("auth_login", {{"email", " Ada@Example.test "}, {"password", "correct horse battery"}});
  ASSERT_TRUE(login.ok) << login.json;
  // The email comes back in the service's spelling, not as the user typed it.
  EXPECT_EQ(login.json, R"({"id":"u1","email":"ada@example.test","displayName":"Ada","role":"trader"})");
  EXPECT_EQ(server_.read([](AuthServer& s) { return s.last_body; }),
            (json{{"email", " Ada@Example.test "}, {"password", "correct horse battery"}}))
      << "values are sent untrimmed";
  EXPECT_EQ(vault_->state().token, "refresh-1");

  EXPECT_TRUE(call("get_trading_snapshot").ok);
  EXPECT_EQ(server_.read([](AuthServer& s) { return s.snapshot_authorizations; }),
            std::vector<std::string>{"Bearer access-1"});
  // The session expires 300 s ahead, so the command may use the token as it is.
  EXPECT_EQ(refresh_posts(), 0);
}

TEST_F(AuthenticationTest, RegistrationSendsAllFourMembersAndSignsIn) {
  CommandOutcome registered = call("auth_register", {{"displayName", "Ada"},
                                                     {"email", "ada@example.test"},
                                                     {"password", "a long password"},
                                                     {"inviteCode", "Q-7K2P"}});
  ASSERT_TRUE(registered.ok) << registered.json;
  EXPECT_EQ(server_.read([](AuthServer& s) { return s.last_body; }),
            (json{{"displayName", "Ada"},
                  {"email", "ada@example.test"},
                  {"password", "a long password"},
                  {"inviteCode", "Q-7K2P"}}));
  EXPECT_EQ(vault_->state().token, "refresh-1");
}

TEST_F(AuthenticationTest, SignInFailuresBecomeOneSentence) {
  struct Case {
    std::optional<AuthServer::Answer> answer;
    const char* password;
    const char* message;
  };
  // No script means the service checks the password itself. An `error` text is passed on with its
  // spaces, and a blank one counts as missing. The 5xx cases add the status to the sentence, the
  // 4xx cases do not. A 2xx answer without a complete session is a failure as well.
  const Case cases[] = {
      {std::nullopt, "wrong", "Wrong email or password"},
      {AuthServer::Answer{400, R"({"error":"  Invite code expired "})"}, "x", "  Invite code expired "},
      {AuthServer::Answer{500, "<html>oops</html>"}, "x", "Authentication failed (500 Internal Server Error)"},
      {AuthServer::Answer{503, R"({"error":"Maintenance"})"}, "x", "Maintenance (503 Service Unavailable)"},
      {AuthServer::Answer{429, R"({"error":"   "})"}, "x", "Authentication failed"},
      {AuthServer::Answer{200, R"({"accessToken":"a"})"}, "x", "The authentication server returned an invalid response"},
      {AuthServer::Answer{204, ""}, "x", "The authentication server returned an invalid response"},
  };
  for (const Case& c : cases) {
    server_.read([&](AuthServer& s) { return s.login_answer = c.answer, 0; });
    CommandOutcome login = call("auth_login", {{"email", "ada@example.test"}, {"password", c.password}});
    EXPECT_FALSE(login.ok);
    EXPECT_EQ(login.json, json(c.message).dump());
  }
  EXPECT_FALSE(vault_->state().token) << "nothing is stored after a failed sign-in";

  use_unreachable_server();
  EXPECT_EQ(call("auth_login", {{"email", "e"}, {"password", "p"}}).json,
            json("Could not reach the Quarrow authentication server").dump());
}

TEST_F(AuthenticationTest, ASessionThatCannotBeSavedLeavesThePreviousOneInPlace) {
  sign_in();
  // The service will accept the password and rotate, but the vault refuses the new token.
  vault_->change([](InMemoryVault::State& s) { s.save_failure = "the keyring is locked"; });
  CommandOutcome login = call("auth_login", {{"email", "ada@example.test"}, {"password", "correct horse battery"}});
  EXPECT_EQ(login.json, json("Could not save the session securely: the keyring is locked").dump());

  // The server has rotated to generation 2, but the app still holds generation 1.
  server_.read([](AuthServer& s) { return s.access_token = "access-1", 0; });
  EXPECT_TRUE(call("get_trading_snapshot").ok);
  // Had the app adopted the unsaved session, it would have sent "access-2", been refused and
  // refreshed, and the last header would name a later token.
  EXPECT_EQ(server_.read([](AuthServer& s) { return s.snapshot_authorizations.back(); }), "Bearer access-1");
}

TEST_F(AuthenticationTest, ASessionIsFreshOnlyWhileItExpiresMoreThanThirtySecondsAhead) {
  sign_in();
  // The session ends at kNow + 300. At kNow + 269 that is 31 s ahead, one second more than the
  // margin.
  now_ = kNow + 300 - 31;
  EXPECT_TRUE(call("get_trading_snapshot").ok);
  EXPECT_EQ(refresh_posts(), 0) << "expiring in 31 s: still fresh";

  now_ = kNow + 300 - 30;
  EXPECT_TRUE(call("get_trading_snapshot").ok);
  EXPECT_EQ(refresh_posts(), 1) << "expiring in 30 s: stale";
  EXPECT_EQ(vault_->state().token, "refresh-2") << "the rotated token replaces the stored one";
  EXPECT_EQ(server_.read([](AuthServer& s) { return s.snapshot_authorizations.back(); }), "Bearer access-2");
}

TEST_F(AuthenticationTest, ConcurrentCommandsWithAStaleSessionShareOneRefresh) {
  sign_in();
  // Set after the sign-in, so it applies to the refreshed session. With kNow + 300 that session
  // would have 10 s left at kNow + 290 and be stale itself, and a command looking at it later
  // could refresh again.
  server_.read([](AuthServer& s) { return s.expires_at = kNow + 3600, 0; });
  server_.refresh_delay_ms = 50;  // keeps the refresh in flight while the others arrive
  now_ = kNow + 290;

  std::vector<std::thread> commands;
  std::atomic<int> succeeded = 0;
  for (int i = 0; i < 10; ++i) {
    commands.emplace_back([&] {
      CommandOutcome outcome = call("get_trading_snapshot");
      EXPECT_TRUE(outcome.ok) << outcome.json;
      succeeded += outcome.ok ? 1 : 0;
    });
  }
  for (auto& command : commands) command.join();
  EXPECT_EQ(succeeded, 10);
  EXPECT_EQ(refresh_posts(), 1);
  auto authorizations = server_.read([](AuthServer& s) { return s.snapshot_authorizations; });
  // No command went out with the stale "access-1", not even the one that did the refresh.
  EXPECT_EQ(authorizations, std::vector<std::string>(10, "Bearer access-2"));
}

TEST_F(AuthenticationTest, ARefusedTokenIsRefreshedOnceAndTheRequestSentOnceMore) {
  sign_in();
  // The service now refuses even a newly issued token, which would expose a client that retries
  // without limit.
  server_.read([](AuthServer& s) { return s.snapshot_always_unauthorized = true, 0; });
  CommandOutcome snapshot = call("get_trading_snapshot");
  EXPECT_EQ(snapshot.json, json("Access token refused").dump()) << "the second 401 is the answer";
  EXPECT_EQ(refresh_posts(), 1);
  EXPECT_EQ(server_.read([](AuthServer& s) { return s.snapshot_authorizations; }),
            (std::vector<std::string>{"Bearer access-1", "Bearer access-2"}));
}

TEST_F(AuthenticationTest, ARefusedRefreshSignsOutAndReportsTheEndedSession) {
  std::vector<std::string> ended;
  state_->session_ended = [&ended](std::string_view message) { ended.emplace_back(message); };
  sign_in();
  // Both tokens the app holds become worthless: the request with "access-1" gets a 401, and so
  // does the refresh with "refresh-1" that follows.
  server_.read([](AuthServer& s) { return s.refresh_token = "revoked-elsewhere", s.access_token = "other", 0; });
  EXPECT_EQ(call("get_trading_snapshot").json, json("Session expired").dump());
  EXPECT_FALSE(vault_->state().token) << "the refused token is deleted";
  EXPECT_EQ(call("get_trading_snapshot").json, json("Sign in to continue").dump());
  EXPECT_EQ(refresh_posts(), 1) << "no stored token: no second refresh request";
  EXPECT_EQ(ended, std::vector<std::string>{"Session expired"}) << "reported once, by the refresh that ended it";
}

TEST_F(AuthenticationTest, OnlyARefusalOfAnAuthorizedRequestsRefreshEndsTheSession) {
  int ended = 0;
  state_->session_ended = [&ended](std::string_view) { ++ended; };
  // A restore needs a stored token to send a request; without one the scripted refusal would not
  // be reached.
  vault_->change([](InMemoryVault::State& s) { s.token = "refresh-0"; });
  server_.read([](AuthServer& s) { return s.refresh_answer = AuthServer::Answer{401, R"({"error":"Session expired"})"}, 0; });
  EXPECT_EQ(call("auth_restore").json, "null");
  EXPECT_EQ(ended, 0) << "a refused restore is the sign-in form's business";

  server_.read([](AuthServer& s) { return s.refresh_answer = AuthServer::Answer{503, ""}, 0; });
  // The script covers refreshes alone, so signing in still works while refreshes answer 503.
  sign_in();
  now_ += 3600;  // the access token has expired: the next command refreshes, and the server is down
  EXPECT_EQ(call("get_trading_snapshot").json, json("Could not restore the session (503 Service Unavailable)").dump());
  EXPECT_EQ(ended, 0) << "a server away ends nothing";
}

TEST_F(AuthenticationTest, RestoreAnswersNullOrAUserOrACommandError) {
  struct Case {
    std::optional<AuthServer::Answer> refresh;
    const char* result;  // success JSON, or nullptr
    const char* failure;  // CommandError JSON, or nullptr
    bool token_kept;
  };
  // The table below keeps a pointer into this string, so it must outlive the table.
  const std::string user = R"({"id":"u1","email":"ada@example.test","displayName":"Ada","role":"trader"})";
  // A 401 means signed out: the result is null and the token is deleted. Other failures keep the
  // token, and `retryable` tells them apart: true for 503, 408 and a malformed session, false for
  // 400. An expiry time of 1.5 or -1 makes the session malformed. The `j` delimiter is needed
  // where the text itself contains `)"`, which would end a plain raw string.
  const Case cases[] = {
      {std::nullopt, user.c_str(), nullptr, true},
      {AuthServer::Answer{401, R"({"error":"Session expired"})"}, "null", nullptr, false},
      {AuthServer::Answer{503, ""}, nullptr,
       R"j({"message":"Could not restore the session (503 Service Unavailable)","retryable":true})j", true},
      {AuthServer::Answer{408, R"({"error":"Slow down"})"}, nullptr, R"({"message":"Slow down","retryable":true})", true},
      {AuthServer::Answer{400, R"({"error":"Bad request"})"}, nullptr, R"({"message":"Bad request","retryable":false})",
       true},
      {AuthServer::Answer{200, R"({"accessToken":"a","accessTokenExpiresAt":1.5,"refreshToken":"r","user":{"id":"u","email":"e","displayName":"d","role":"r"}})"},
       nullptr, R"({"message":"The authentication server returned an invalid response","retryable":true})", true},
      {AuthServer::Answer{200, R"({"accessToken":"a","accessTokenExpiresAt":-1,"refreshToken":"r","user":{"id":"u","email":"e","displayName":"d","role":"r"}})"},
       nullptr, R"({"message":"The authentication server returned an invalid response","retryable":true})", true},
  };
  for (const Case& c : cases) {
    state_ = make_state(server_.base_url());
    vault_->change([](InMemoryVault::State& s) { s.token = "refresh-0"; });
    // Resets the accepted token along with the script, since the unscripted case rotates it; this
    // way the cases do not depend on their order.
    server_.read([&](AuthServer& s) { return s.refresh_token = "refresh-0", s.refresh_answer = c.refresh, 0; });
    CommandOutcome restored = call("auth_restore");
    if (c.result != nullptr) {
      EXPECT_TRUE(restored.ok);
      EXPECT_EQ(restored.json, c.result);
    } else {
      EXPECT_FALSE(restored.ok);
      EXPECT_EQ(restored.json, c.failure);
    }
    EXPECT_EQ(vault_->state().token.has_value(), c.token_kept) << restored.json;
  }
}

TEST_F(AuthenticationTest, RestoreWithoutStoredTokenOrWithABrokenStoreOrServerAway) {
  EXPECT_EQ(call("auth_restore").json, "null");
  EXPECT_EQ(refresh_posts(), 0) << "nothing stored: no request";

  vault_->change([](InMemoryVault::State& s) { s.read_failure = "no keyring daemon"; });
  EXPECT_EQ(call("auth_restore").json,
            R"({"message":"Could not read the saved session: no keyring daemon","retryable":false})");

  use_unreachable_server();
  // The new state came with a new vault, so the read failure is gone and the token has to be
  // stored again.
  vault_->change([](InMemoryVault::State& s) { s.token = "refresh-0"; });
  EXPECT_EQ(call("auth_restore").json,
            R"({"message":"Could not reach the Quarrow authentication server","retryable":true})");
  EXPECT_EQ(vault_->state().token, "refresh-0");
}

TEST_F(AuthenticationTest, ThePagesFirstRestoreWaitsForTheOneBegunAheadAndTakesItsOutcome) {
  const std::string user = R"({"id":"u1","email":"ada@example.test","displayName":"Ada","role":"trader"})";
  vault_->change([](InMemoryVault::State& s) { s.token = "refresh-0"; });

  // The page asks while the restore begun ahead waits for a server about to fail: the page's first
  // answer is that failure, with no request of its own; its retry asks the server again.
  server_.read([](AuthServer& s) { return s.refresh_answer = AuthServer::Answer{503, ""}, 0; });
  server_.refresh_hold.close();
  // begin() comes before the thread starts, so the page's restore finds one under way however the
  // threads are scheduled.
  state_->ahead_restore.begin();
  std::thread ahead([&] { state_->ahead_restore.finish(refresh_session(*state_)); });
  server_.refresh_hold.wait_until_holding();
  std::future<CommandOutcome> restored = std::async(std::launch::async, [&] { return call("auth_restore"); });
  // This must not be an ASSERT: leaving the test here would destroy the joinable thread `ahead`,
  // which terminates the process.
  EXPECT_EQ(restored.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout) << "answered early";
  server_.refresh_hold.open();
  ahead.join();
  EXPECT_EQ(restored.get().json,
            R"j({"message":"Could not restore the session (503 Service Unavailable)","retryable":true})j");
  EXPECT_EQ(refresh_posts(), 1);
  // Without the script the service accepts "refresh-0" again, because the 503 did not rotate it.
  server_.read([](AuthServer& s) { return s.refresh_answer.reset(), 0; });
  EXPECT_EQ(call("auth_restore").json, user);
  EXPECT_EQ(refresh_posts(), 2);

  // Work that could not be queued leaves the page to ask itself, without waiting.
  state_ = make_state(server_.base_url());
  // The successful retry rotated the service to "refresh-1", so that is the token this new state
  // must hold.
  vault_->change([](InMemoryVault::State& s) { s.token = "refresh-1"; });
  state_->ahead_restore.begin();
  state_->ahead_restore.abandon();
  EXPECT_EQ(call("auth_restore").json, user);
  EXPECT_EQ(refresh_posts(), 3);
}

TEST_F(AuthenticationTest, SignOutClearsBothPlacesAndTellsTheServerWhenItCan) {
  EXPECT_TRUE(call("auth_logout").ok);
  EXPECT_TRUE(server_.read([](AuthServer& s) { return s.logout_tokens.empty(); })) << "nothing stored: nothing sent";

  sign_in();
  CommandOutcome logout = call("auth_logout");
  EXPECT_EQ(logout.json, "null");
  EXPECT_EQ(server_.read([](AuthServer& s) { return s.logout_tokens; }), std::vector<std::string>{"refresh-1"});
  EXPECT_FALSE(vault_->state().token);
  EXPECT_EQ(call("get_trading_snapshot").json, json("Sign in to continue").dump());

  sign_in();
  // The local token is removed before the service is told. When the removal fails, the command
  // stops there and sends nothing.
  vault_->change([](InMemoryVault::State& s) { s.delete_failure = "permission denied"; });
  EXPECT_EQ(call("auth_logout").json, json("Could not remove the saved session: permission denied").dump());
  EXPECT_EQ(server_.read([](AuthServer& s) { return s.logout_tokens.size(); }), 1u) << "the server is not told";
}

// A sign-out that comes while a refresh is rotating the token waits for it, then ends the new
// session: the refresh cannot bring the session back, and the server is told the live token.
TEST_F(AuthenticationTest, SignOutDuringARefreshEndsTheRefreshedSession) {
  sign_in();
  now_ = kNow + 290;  // stale: the next command refreshes
  server_.refresh_hold.close();
  auto snapshot = std::async(std::launch::async, [&] { return call("get_trading_snapshot"); });
  server_.refresh_hold.wait_until_holding();

  auto logout = std::async(std::launch::async, [&] { return call("auth_logout"); });
  EXPECT_EQ(logout.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout)
      << "the sign-out must wait for the refresh in flight";
  server_.refresh_hold.open();
  snapshot.get();
  EXPECT_EQ(logout.get().json, "null");

  EXPECT_FALSE(vault_->state().token);
  EXPECT_EQ(call("get_trading_snapshot").json, json("Sign in to continue").dump());
  // "refresh-1" here would mean that the sign-out had read the token before the refresh replaced
  // it.
  EXPECT_EQ(server_.read([](AuthServer& s) { return s.logout_tokens; }), std::vector<std::string>{"refresh-2"});
}

// What a closing process relies on: the refresh in flight stores its rotated token before
// stop_refreshes returns, and no refresh starts afterwards to present that token from here.
TEST_F(AuthenticationTest, StoppingRefreshesWaitsForTheOneInFlightAndLetsNoOtherStart) {
  sign_in();
  now_ = kNow + 290;
  server_.refresh_hold.close();
  auto snapshot = std::async(std::launch::async, [&] { return call("get_trading_snapshot"); });
  server_.refresh_hold.wait_until_holding();
  EXPECT_FALSE(stop_refreshes(*state_, std::chrono::milliseconds(50))) << "bounded while the refresh is held";

  auto stored_when_stopped = std::async(std::launch::async, [&]() -> std::optional<std::string> {
    if (!stop_refreshes(*state_, std::chrono::minutes(1))) return std::nullopt;
    // Read straight after stop_refreshes() returns, so a token stored any later would show up as
    // "refresh-1".
    return vault_->state().token;
  });
  server_.refresh_hold.open();
  EXPECT_TRUE(snapshot.get().ok);
  EXPECT_EQ(stored_when_stopped.get(), "refresh-2");

  // Past the expiry of the refreshed session too, so the next command needs a refresh and is
  // turned away.
  now_ = kNow + 1000;
  EXPECT_EQ(call("get_trading_snapshot").json, json(std::string(kClosing)).dump());
  EXPECT_EQ(refresh_posts(), 1);
  EXPECT_EQ(vault_->state().token, "refresh-2");

  resume_refreshes(*state_);
  EXPECT_TRUE(call("get_trading_snapshot").ok);
  // The session from this refresh also expires at kNow + 300, already in the past, yet the command
  // goes ahead with it instead of refreshing again.
  EXPECT_EQ(refresh_posts(), 2);
}

TEST_F(AuthenticationTest, PasswordsAndRefreshTokensAreNeverRedirectedToAnotherOrigin) {
  // Its certificate comes from the same authority as the real service's, so distrust of a
  // certificate cannot be what stops a redirect.
  test::LoopbackHttpsServer redirector(ca_.issue_server_certificate());
  std::atomic<int> status = 307;
  redirector.routes().Post(".*", [&](const httplib::Request& request, httplib::Response& response) {
    response.status = status;
    // base_url() ends in a slash and the path begins with one, so one of them is dropped.
    response.set_header("Location", server_.base_url() + request.path.substr(1));
  });
  redirector.start();
  state_ = make_state(redirector.url("/"));
  // These two statuses tell a client to repeat the POST with its body, so following one would hand
  // over the password or the token.
  for (int code : {307, 308}) {
    status = code;
    EXPECT_EQ(call("auth_login", {{"email", "ada@example.test"}, {"password", "correct horse battery"}}).json,
              json("Could not reach the Quarrow authentication server").dump())
        << code;
    // The failed sign-in stored nothing, and a restore without a token would send no request and
    // prove nothing.
    vault_->change([](InMemoryVault::State& s) { s.token = "refresh-0"; });
    EXPECT_EQ(call("auth_restore").json,
              R"({"message":"Could not reach the Quarrow authentication server","retryable":true})")
        << code;
  }
  // The body stays null until a sign-in or registration reaches the service.
  EXPECT_TRUE(server_.read([](AuthServer& s) { return s.last_body.is_null(); })) << "the password reached the other origin";
  EXPECT_EQ(refresh_posts(), 0) << "the refresh token reached the other origin";
}

TEST_F(AuthenticationTest, SignOutSucceedsWhileTheServerIsAway) {
  sign_in();
  use_unreachable_server();
  // The replaced state starts signed out with an empty vault; the stored token is what gives the
  // sign-out something to end.
  vault_->change([](InMemoryVault::State& s) { s.token = "refresh-1"; });
  EXPECT_EQ(call("auth_logout").json, "null");
  EXPECT_FALSE(vault_->state().token);
}

}  // namespace
}  // namespace quarrow
