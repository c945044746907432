/*
 * Runs the app's commands through the real command table and HTTP client against a demo service in
 * a child process. The service is started once for the suite; before a test it is reset and a new
 * AppState is made, so tests share the process but no session. Requests to the service's /_test
 * paths inject faults and read back what it received. The last test needs no service, as it checks
 * the answer when nothing listens.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

#include "session/app_state.h"
#include "app/commands.h"
#include "support/in_memory_vault.h"
#include "support/test_ca.h"

extern char** environ;

namespace quarrow {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// The demo trading service in test mode on a free loopback port, with a certificate from a CA
// made for this run.
class DemoService {
 public:
  // The process id in the name keeps test processes that run at the same time out of each other's
  // files.
  DemoService() : directory_(fs::temp_directory_path() / ("quarrow-demo-" + std::to_string(::getpid()))) {
    fs::create_directories(directory_);
    auto certificate = ca_.issue_server_certificate();
    write(directory_ / "server.crt", certificate.certificate);
    write(directory_ / "server.key", certificate.private_key);
    const fs::path ready = directory_ / "ready";
    // Port 0 lets the system pick a free port; the service reports the one it got in the ready
    // file, which is read below.
    std::vector<std::string> arguments = {QUARROW_DEMO_SERVICE, "--port", "0", "--test-mode",
                                          "--cert", (directory_ / "server.crt").string(),
                                          "--key", (directory_ / "server.key").string(),
                                          "--ready-file", ready.string(), "--access-token-lifetime", "600"};
    // These pointers lead into the strings of `arguments`, which must stay unchanged until the
    // spawn; the list has to end with a null pointer.
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
      throw std::runtime_error("could not start the demo service");
    }
    // The service writes the ready file atomically once it listens.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // With WNOHANG, waitpid returns 0 only while the child still runs, so a service that exits
    // early fails the start at once instead of after 30 seconds.
    while (!fs::exists(ready)) {
      if (std::chrono::steady_clock::now() > deadline || waitpid(pid_, nullptr, WNOHANG) != 0) {
        throw std::runtime_error("the demo service did not become ready");
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::ifstream(ready) >> port_;
  }

  ~DemoService() {
    stop();
    fs::remove_all(directory_);
  }

  // May be called again: pid_ is -1 after the first stop, and the check above all keeps -1 from
  // reaching kill(), where it would address every process this one may signal. The waitpid reaps
  // the child, so the service is gone before the destructor removes its directory.
  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  std::string origin() const { return "https://127.0.0.1:" + std::to_string(port_); }
  const std::string& ca_pem() const { return ca_.certificate_pem(); }

 private:
  static void write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

  // Issues the server's certificate and is also the extra root the clients are given; without it
  // their TLS connections would be refused.
  test::TestCa ca_;
  fs::path directory_;
  pid_t pid_ = -1;
  int port_ = 0;
};

class DemoServiceCommands : public ::testing::Test {
 protected:
  // The service is static because GoogleTest makes a new fixture object for each test, while
  // starting a process each time would be slow.
  static void SetUpTestSuite() { service_ = new DemoService(); }
  static void TearDownTestSuite() {
    delete service_;
    service_ = nullptr;
  }

  void SetUp() override {
    control("POST", service_->origin() + "/_test/reset");
    state_ = make_state(service_->origin() + "/");
  }

  // The vault starts empty, so a new state knows no earlier sign-in unless a test copies one over.
  std::unique_ptr<AppState> make_state(const std::string& base_url, long total_timeout_ms = 5000) {
    auto client = HttpClient::create(
        {.extra_root_pem = service_->ca_pem(), .connect_timeout_ms = 2000, .total_timeout_ms = total_timeout_ms});
    return std::make_unique<AppState>(*parse_url(base_url), std::move(*client),
                                      std::make_unique<InMemoryVault>());
  }

  // Uses a client of its own, so that control requests neither depend on the tested state's
  // session nor on its time limits. A missing answer is recorded with ADD_FAILURE, because ASSERT
  // macros cannot be used in a function that returns a value.
  HttpResponse control(std::string method, const std::string& url, std::optional<std::string> body = std::nullopt) {
    auto client = HttpClient::create({.extra_root_pem = service_->ca_pem()});
    auto sent = (*client)->send({std::move(method), *parse_url(url), std::nullopt, std::move(body)});
    if (sent) return *sent;
    ADD_FAILURE() << "the demo service's test controls did not answer";
    return {};
  }

  // A failed ASSERT here leaves only this function; the calling test goes on.
  void fault(const json& rule) {
    HttpResponse response = control("POST", service_->origin() + "/_test/faults", rule.dump());
    ASSERT_EQ(response.status, 200) << response.body;
  }

  json requests() { return json::parse(control("GET", service_->origin() + "/_test/requests").body); }

  // Builds the table anew from the current state_, so a test may replace state_ between two calls.
  CommandOutcome call(const std::string& command, const json& arguments = nullptr) {
    CommandTable commands = build_command_table(*state_);
    return (*commands.find(command))(arguments);
  }

  // Fails the test but continues if the command fails; the result is then the error's JSON.
  json ok(const std::string& command, const json& arguments = nullptr) {
    CommandOutcome outcome = call(command, arguments);
    EXPECT_TRUE(outcome.ok) << command << ": " << outcome.json;
    return json::parse(outcome.json);
  }

  void sign_in(const char* email, const char* password) {
    ok("auth_login", {{"email", email}, {"password", password}});
  }

  static DemoService* service_;
  std::unique_ptr<AppState> state_;
};

DemoService* DemoServiceCommands::service_ = nullptr;

TEST_F(DemoServiceCommands, EveryCommandWorksAgainstTheService) {
  // Nothing is stored yet, so there is no session to restore and the answer is null, not an error.
  EXPECT_EQ(ok("auth_restore"), nullptr);
  EXPECT_EQ(call("auth_login", {{"email", "trader@demo.quarrow.test"}, {"password", "wrong password"}}).ok, false);
  sign_in("trader@demo.quarrow.test", "demo-trader-password");

  json snapshot = ok("get_trading_snapshot");
  ASSERT_TRUE(snapshot["bots"].is_array());
  json v2;
  for (const json& bot : snapshot["bots"]) {
    if (bot["id"] == "v2") v2 = bot;
  }
  // Without a match v2 would still be null, so the test stops here before it reads the bot's
  // symbols.
  ASSERT_TRUE(v2.is_object()) << "the demo fleet has the bot v2";
  const std::string symbol = v2["symbols"][0];

  EXPECT_TRUE(ok("get_trading_signals")["signals"].is_array());
  json chart = ok("get_trading_candles", {{"botId", "v2"}, {"symbol", symbol}, {"timeframe", "5m"}});
  EXPECT_FALSE(chart["candles"].empty());
  json focused = ok("get_trading_candles", {{"botId", "v2"}, {"symbol", symbol}, {"timeframe", "1m"},
                                            {"focusTime", chart["candles"][0]["time"].is_string() ? 1'800'000'000 : 0}});
  EXPECT_TRUE(focused["candles"].is_array());

  EXPECT_EQ(ok("set_trading_bot_running", {{"botId", "v2"}, {"running", false}}), nullptr);
  json settings = ok("set_trading_bot_settings", {{"botId", "v2"}, {"capital", 25000}, {"riskMultiplier", 1.5}});
  EXPECT_EQ(settings["capital"], 25000);
  EXPECT_EQ(settings["riskMultiplier"], 1.5);

  CommandOutcome invite = call("create_account_invite", {{"role", "viewer"}});
  EXPECT_FALSE(invite.ok) << "only admins invite";
  // This command's error is a bare JSON string, unlike that of auth_restore, which is an object.
  EXPECT_TRUE(json::parse(invite.json).is_string());

  EXPECT_EQ(ok("auth_logout"), nullptr);
  // The expected text goes through dump() because the outcome holds JSON, with the quotes around
  // the sentence.
  EXPECT_EQ(call("get_trading_snapshot").json, json("Sign in to continue").dump());

  sign_in("admin@demo.quarrow.test", "demo-admin-password");
  json created = ok("create_account_invite", {{"role", "viewer"}});
  ASSERT_TRUE(created["code"].is_string());
  EXPECT_EQ(created["role"], "viewer");
  // The role is not sent: the new account gets it from the invite that the admin created.
  json viewer = ok("auth_register", {{"displayName", "New Viewer"},
                                      {"email", "new.viewer@demo.quarrow.test"},
                                      {"password", "a long enough password"},
                                      {"inviteCode", created["code"]}});
  EXPECT_EQ(viewer["role"], "viewer");
  // No sign_in comes in between, so the refusal shows that registering replaced the admin's
  // session with the viewer's.
  CommandOutcome refused = call("set_trading_bot_running", {{"botId", "v2"}, {"running", true}});
  EXPECT_FALSE(refused.ok) << "viewers change nothing";
}

TEST_F(DemoServiceCommands, ASessionIsRestoredFromTheStoredTokenWithOneRefresh) {
  sign_in("trader@demo.quarrow.test", "demo-trader-password");
  // A new process: the same credential store, an empty memory.
  auto stored = state_->session_vault->read_refresh_token();
  // The token was read above because the move below destroys the old state. Only the refresh token
  // is carried over, so the restarted state has to obtain a new access token.
  auto restarted = make_state(service_->origin() + "/");
  restarted->session_vault->save_refresh_token(**stored);
  state_ = std::move(restarted);

  EXPECT_EQ(ok("auth_restore")["email"], "trader@demo.quarrow.test");
  EXPECT_EQ(requests()["refreshRotations"], 1);
  EXPECT_TRUE(call("get_trading_snapshot").ok);
  EXPECT_EQ(requests()["refreshRotations"], 1) << "a fresh session needs no second refresh";
}

TEST_F(DemoServiceCommands, FaultsBecomeTheCommandsOwnSentences) {
  sign_in("trader@demo.quarrow.test", "demo-trader-password");
  struct Case {
    json rule;
    const char* message;
  };
  // Covers an error status, a body that is not JSON, a body cut short and a dropped connection;
  // the middle two share one message.
  const Case cases[] = {
      {{{"path", "/v1/trading/snapshot"}, {"status", 503}, {"body", "{}"}}, "Could not load trading data (503 Service Unavailable)"},
      {{{"path", "/v1/trading/snapshot"}, {"status", 200}, {"body", "<html>maintenance</html>"}},
       "The trading server returned invalid data"},
      {{{"path", "/v1/trading/snapshot"}, {"truncate", true}}, "The trading server returned invalid data"},
      {{{"path", "/v1/trading/snapshot"}, {"drop", true}}, "Could not reach the Quarrow server"},
  };
  for (const Case& c : cases) {
    // Clears the previous case's fault, which has the same path. The sign-in before the loop stays
    // valid across resets.
    control("POST", service_->origin() + "/_test/reset");
    fault(c.rule);
    EXPECT_EQ(call("get_trading_snapshot").json, json(c.message).dump()) << c.rule;
  }

  // A slow answer runs into the client's time limit.
  control("POST", service_->origin() + "/_test/reset");
  // The 500 ms limit is well below the 1500 ms delay set below, while the default of 5000 ms would
  // let the answer through. The session is copied before the old state is destroyed, or the call
  // would fail for want of a sign-in.
  auto impatient = make_state(service_->origin() + "/", 500);
  *impatient->session.lock() = *state_->session.lock();
  state_ = std::move(impatient);
  fault({{"path", "/v1/trading/signals"}, {"delayMs", 1500}});
  EXPECT_EQ(call("get_trading_signals").json, json("Could not reach the Quarrow server").dump());
}

TEST_F(DemoServiceCommands, ARevokedAccessTokenIsRefreshedAndTheCallRetriedOnce) {
  sign_in("trader@demo.quarrow.test", "demo-trader-password");
  control("POST", service_->origin() + "/_test/reset");
  // Only one request is refused, so the expected course is snapshot refused, token refreshed,
  // snapshot repeated: one rotation and two snapshot requests.
  fault({{"path", "*"}, {"unauthorizedNext", 1}});
  EXPECT_TRUE(call("get_trading_snapshot").ok);
  json log = requests();
  EXPECT_EQ(log["refreshRotations"], 1);
  int snapshots = 0;
  for (const json& request : log["requests"]) snapshots += request["path"] == "/v1/trading/snapshot" ? 1 : 0;
  EXPECT_EQ(snapshots, 2);
}

TEST(DemoServiceAway, CommandsSayTheServerCannotBeReached) {
  // Nothing listens on port 1 of loopback.
  auto client = HttpClient::create({.connect_timeout_ms = 1000, .total_timeout_ms = 2000});
  auto vault = std::make_unique<InMemoryVault>();
  // With a stored token auth_restore has to contact the server; with an empty vault it would
  // answer null, as in the first test.
  vault->save_refresh_token("stored");
  AppState state(*parse_url("https://127.0.0.1:1/"), std::move(*client),
                 std::move(vault));
  CommandTable commands = build_command_table(state);
  EXPECT_EQ((*commands.find("auth_restore"))(nullptr).json,
            R"({"message":"Could not reach the Quarrow authentication server","retryable":true})");
}

}  // namespace
}  // namespace quarrow
