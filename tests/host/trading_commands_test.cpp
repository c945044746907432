/*
 * Runs the trading commands through the real command table and HTTP client against a loopback
 * HTTPS server. A test first sets what the server will answer, then calls a command by name, then
 * compares the outcome's JSON text and the requests the server recorded. The fixture starts with a
 * signed-in session and a clock that stands still at kNow, so whether a token is stale depends on
 * the expiry a test writes into the session. The record of requests grows through a test, so the
 * newest one is at its back.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <tuple>
#include <vector>

#include "session/app_state.h"
#include "app/commands.h"
#include "support/in_memory_vault.h"
#include "support/loopback_https_server.h"
#include "support/test_ca.h"

namespace quarrow {
namespace {

using nlohmann::json;

// The time AppState's clock returns throughout; expiries are written relative to it, so no result
// depends on the real date.
constexpr std::uint64_t kNow = 1'800'000'000;

// One request as it arrived. The target includes the query string, and authorization is empty when
// the header is absent.
struct Seen {
  std::string method, target, body, authorization;
};

// A trading service whose every answer the test chooses; it records what it was sent.
class TradingServer {
 public:
  // The defaults make a server that was told nothing answer 200 with an empty body.
  struct Answer {
    int status = 200;
    std::string body;
  };

  explicit TradingServer(const test::PemCertificate& certificate) : server_(certificate) {
    // The lambda captures only this, so the copies registered for GET, POST and PUT share one
    // queue and one record. It runs on the server's threads while the test runs on its own, hence
    // the lock.
    auto handle = [this](const httplib::Request& request, httplib::Response& response) {
      std::lock_guard lock(mutex_);
      seen_.push_back({request.method, request.target, request.body, request.get_header_value("Authorization")});
      // A queued answer wins over the standing one and is used up by the request that takes it.
      // With 401 and 200 queued, the third request gets the standing answer again.
      Answer answer = answer_;
      if (!queued_.empty()) {
        answer = queued_.front();
        queued_.erase(queued_.begin());
      }
      response.status = answer.status;
      // Without a body no content type is set either, as in a bare 204 or 503.
      if (!answer.body.empty()) response.set_content(answer.body, "application/json");
    };
    // The pattern matches every path, so a request to a wrong address is recorded and shows up in
    // a comparison instead of ending as a 404.
    server_.routes().Get(".*", handle).Post(".*", handle).Put(".*", handle);
    server_.start();
  }

  std::string base_url() const { return server_.url("/api/"); }

  // Replaces the standing answer but leaves queued ones in place, and they still go first.
  void answer(int status, std::string body) {
    std::lock_guard lock(mutex_);
    answer_ = {status, std::move(body)};
  }

  // Answers for the next requests, in order, before the standing answer applies again.
  void queue(std::vector<Answer> answers) {
    std::lock_guard lock(mutex_);
    queued_ = std::move(answers);
  }

  // Returns a copy, so a test can index into it without the lock while the server may still
  // append.
  std::vector<Seen> seen() {
    std::lock_guard lock(mutex_);
    return seen_;
  }

 private:
  std::mutex mutex_;
  Answer answer_;
  std::vector<Answer> queued_;
  std::vector<Seen> seen_;
  // Declared last so that it is destroyed first, while the mutex and vectors its handlers use
  // still exist.
  test::LoopbackHttpsServer server_;
};

class TradingCommandsTest : public ::testing::Test {
 protected:
  TradingCommandsTest() {
    // The server's certificate is issued by the test's own CA, so the client needs that CA as an
    // extra root to accept the connection.
    auto client = HttpClient::create({.extra_root_pem = ca_.certificate_pem()});
    state_ = std::make_unique<AppState>(*parse_url(server_.base_url()),
                                        std::move(*client),
                                        std::make_unique<InMemoryVault>(), [] { return kNow; });
    *state_->session.lock() = SessionState{"access-1", {"u1", "e", "Ada", "trader"}, kNow + 3600};
  }

  // The command must be in the table, because the result of find is dereferenced unchecked. The
  // table is built anew per call, so nothing held in one carries over to the next.
  CommandOutcome call(const std::string& command, const json& arguments = nullptr) {
    CommandTable commands = build_command_table(*state_);
    return (*commands.find(command))(arguments);
  }

  // The order matters: ca_ must exist before server_, whose initializer asks it for a certificate,
  // and state_ goes last so that its client is destroyed before the server.
  test::TestCa ca_;
  TradingServer server_{ca_.issue_server_certificate()};
  std::unique_ptr<AppState> state_;
};

TEST_F(TradingCommandsTest, QueriesSendOneAuthorizedGetAndPassTheBodyThrough) {
  struct Case {
    const char* command;
    json arguments;
    const char* target;
  };
  // A focusTime of 0 is a real value and is sent as focus=0, while null counts as absent and adds
  // no parameter. An argument the command does not know is ignored.
  const Case cases[] = {
      {"get_trading_snapshot", nullptr, "/api/v1/trading/snapshot"},
      {"get_trading_signals", {{"ignored", 1}}, "/api/v1/trading/signals"},
      {"get_trading_candles", {{"botId", "v2"}, {"symbol", "ES=F"}, {"timeframe", "5m"}},
       "/api/v1/trading/bots/v2/candles?symbol=ES=F&timeframe=5m"},
      {"get_trading_candles", {{"botId", "v2"}, {"symbol", "AAPL"}, {"timeframe", "1d"}, {"focusTime", 0}},
       "/api/v1/trading/bots/v2/candles?symbol=AAPL&timeframe=1d&focus=0"},
      {"get_trading_candles", {{"botId", "v2"}, {"symbol", "AAPL"}, {"timeframe", "1m"}, {"focusTime", nullptr}},
       "/api/v1/trading/bots/v2/candles?symbol=AAPL&timeframe=1m"},
  };
  // Whatever JSON the server sends reaches the page as the same text: integers stay integers.
  const std::string body = R"({"bots":[{"id":"v2","equity":100000,"profit":-1.25e2,"big":12345678901234567890}]})";
  // Parsing and dumping this body would sort the keys and turn -1.25e2 into -125.0, so an exact
  // match shows the text was not rewritten. The big number also lies above the signed 64-bit
  // range.
  server_.answer(200, body);
  for (const Case& c : cases) {
    CommandOutcome outcome = call(c.command, c.arguments);
    // Stops the test on failure, since back() below must not be reached if no request was
    // recorded.
    ASSERT_TRUE(outcome.ok) << c.command << outcome.json;
    EXPECT_EQ(outcome.json, body);
    auto seen = server_.seen().back();
    EXPECT_EQ(seen.method, "GET");
    EXPECT_EQ(seen.target, c.target);
    EXPECT_EQ(seen.authorization, "Bearer access-1");
    EXPECT_EQ(seen.body, "");
  }
  // Status 201 succeeds like 200, and the body need not be an object.
  for (const char* value : {"null", "42", "[1,2]"}) {
    server_.answer(201, value);
    EXPECT_EQ(call("get_trading_signals").json, value);
  }
}

TEST_F(TradingCommandsTest, QueryFailuresUseEachCommandsOwnSentences) {
  struct Case {
    TradingServer::Answer answer;
    const char* command;
    const char* message;
  };
  json candles = {{"botId", "v2"}, {"symbol", "AAPL"}, {"timeframe", "1m"}};
  // Snapshot and signal failures append the status to the server's error text or to the fallback
  // sentence; candle failures show the sentence alone. An error member that is not a string, such
  // as 3, is passed over for the fallback. A success status with an empty or broken body is still
  // a failure here.
  const Case cases[] = {
      {{503, ""}, "get_trading_snapshot", "Could not load trading data (503 Service Unavailable)"},
      {{500, R"({"error":"Feed offline"})"}, "get_trading_signals", "Feed offline (500 Internal Server Error)"},
      {{404, R"({"error":3})"}, "get_trading_candles", "Could not load chart data"},
      {{403, R"({"error":"Not your bot"})"}, "get_trading_candles", "Not your bot"},
      {{200, "<html>"}, "get_trading_snapshot", "The trading server returned invalid data"},
      {{200, "{\"bots\":["}, "get_trading_signals", "The trading server returned invalid signal data"},
      {{204, ""}, "get_trading_candles", "The trading server returned invalid candle data"},
  };
  for (const Case& c : cases) {
    server_.answer(c.answer.status, c.answer.body);
    std::string command = c.command;
    CommandOutcome outcome = call(command, command == "get_trading_candles" ? candles : json(nullptr));
    EXPECT_FALSE(outcome.ok);
    // A failure's json is the message as a JSON string, quotes included, which is why the expected
    // text goes through dump().
    EXPECT_EQ(outcome.json, json(c.message).dump());
  }
}

TEST_F(TradingCommandsTest, RefusedRequestsSendNothing) {
  struct Case {
    const char* command;
    json arguments;
    const char* message;
  };
  // Each row breaks a single rule, for example a timeframe in the wrong case, an underscore in the
  // bot id, a loss of 150 against a capital of 100, or a multiplier just above 2.
  const Case cases[] = {
      {"get_trading_candles", {{"botId", "v2"}, {"symbol", "AAPL"}, {"timeframe", "1H"}}, "Invalid chart request"},
      {"get_trading_candles", {{"botId", "v_2"}, {"symbol", "AAPL"}, {"timeframe", "1m"}}, "Invalid chart request"},
      {"get_trading_candles", {{"botId", "v2"}, {"symbol", "A/B"}, {"timeframe", "1m"}, {"focusTime", 5}},
       "Invalid chart request"},
      {"get_trading_candles", {{"botId", "v2"}, {"symbol", "AAPL"}, {"timeframe", "1m"}, {"focusTime", -1}},
       "Invalid chart request"},
      {"set_trading_bot_running", {{"botId", "v 2"}, {"running", true}}, "Unknown trading bot"},
      {"set_trading_bot_running", {{"botId", "bot/1"}, {"running", true}}, "Unknown trading bot"},
      {"set_trading_bot_running", {{"botId", "b\xc3\xa9"}, {"running", true}}, "Unknown trading bot"},
      {"set_trading_bot_settings", {{"botId", "bot_1"}, {"riskMultiplier", 1}}, "Invalid bot settings"},
      {"set_trading_bot_settings", {{"botId", "v2"}, {"capital", 100}, {"maxDailyLoss", 150}, {"riskMultiplier", 1}},
       "Invalid bot settings"},
      {"set_trading_bot_settings", {{"botId", "v2"}, {"riskMultiplier", 2.01}}, "Invalid bot settings"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(call(c.command, c.arguments).json, json(c.message).dump()) << c.arguments;
  }
  // A stale session with a stored token: not even a refresh goes out for a refused request.
  *state_->session.lock() = SessionState{"access-1", {"u1", "e", "Ada", "trader"}, kNow};
  // The stored token gives a refresh something to send; without it, silence would not show that
  // the arguments are checked first. The cast holds because the fixture put an InMemoryVault
  // there.
  static_cast<InMemoryVault&>(*state_->session_vault).change([](InMemoryVault::State& s) { s.token = "refresh-1"; });
  for (const Case& c : cases) {
    EXPECT_EQ(call(c.command, c.arguments).json, json(c.message).dump()) << "stale session: " << c.arguments;
  }
  // Covers both passes, as the record is never cleared.
  EXPECT_TRUE(server_.seen().empty());
}

TEST_F(TradingCommandsTest, ARefusedTokenIsRefreshedAndTheSameBodySentAgain) {
  static_cast<InMemoryVault&>(*state_->session_vault).change([](InMemoryVault::State& s) { s.token = "refresh-1"; });
  const std::string refreshed = json{{"accessToken", "access-2"},
                                     {"accessTokenExpiresAt", kNow + 3600},
                                     {"refreshToken", "refresh-2"},
                                     {"user", {{"id", "u1"}, {"email", "e"}, {"displayName", "Ada"}, {"role", "trader"}}}}
                                    .dump();
  const json change = {{"botId", "v2"}, {"capital", 5000}, {"riskMultiplier", 1.5}};
  // Both commands that change a bot are tried, since each must be repeatable after a 401 without
  // losing its method or body.
  for (const auto& [command, arguments, method] :
       std::vector<std::tuple<std::string, json, std::string>>{{"set_trading_bot_settings", change, "PUT"},
                                                               {"set_trading_bot_running", {{"botId", "v2"}, {"running", false}}, "POST"}}) {
    *state_->session.lock() = SessionState{"access-1", {"u1", "e", "Ada", "trader"}, kNow + 3600};
    // Consumed in order: the first attempt is refused, the refresh returns access-2, and the retry
    // succeeds.
    server_.queue({{401, R"({"error":"Access token refused"})"}, {200, refreshed}, {200, R"({"riskMultiplier":1.5})"}});
    // Requests from the previous command are still in the record, so this round's three start at
    // this index.
    const std::size_t before = server_.seen().size();
    EXPECT_TRUE(call(command, arguments).ok) << command;
    const auto seen = server_.seen();
    // Exactly three: fewer would make the indexing below invalid, and more would mean a needless
    // extra request.
    ASSERT_EQ(seen.size(), before + 3) << command;
    const Seen& first = seen[before];
    const Seen& refresh = seen[before + 1];
    const Seen& again = seen[before + 2];
    EXPECT_EQ(first.method, method);
    EXPECT_EQ(refresh.target, "/api/v1/auth/refresh");
    EXPECT_EQ(again.method, method);
    EXPECT_EQ(again.target, first.target);
    EXPECT_EQ(again.body, first.body) << command << ": the retry carries the same body";
    EXPECT_FALSE(first.body.empty());
    EXPECT_EQ(again.authorization, "Bearer access-2");
    // Puts the original token back so that the second command starts from the same vault contents
    // as the first.
    static_cast<InMemoryVault&>(*state_->session_vault).change([](InMemoryVault::State& s) { s.token = "refresh-1"; });
  }
}

TEST_F(TradingCommandsTest, RunningAPausedBotResolvesNullWhateverTheBody) {
  server_.answer(204, "");
  EXPECT_EQ(call("set_trading_bot_running", {{"botId", "v2"}, {"running", false}}).json, "null");
  auto seen = server_.seen().back();
  EXPECT_EQ(seen.method, "POST");
  EXPECT_EQ(seen.target, "/api/v1/trading/bots/v2/status");
  // Compared as parsed JSON, so spacing does not matter. The bot id travels in the path and not in
  // the body.
  EXPECT_EQ(json::parse(seen.body), (json{{"running", false}}));

  server_.answer(200, "not json at all");
  EXPECT_EQ(call("set_trading_bot_running", {{"botId", "v2"}, {"running", true}}).json, "null");

  // This command's fallback carries no status, unlike that of the snapshot query.
  server_.answer(409, "");
  EXPECT_EQ(call("set_trading_bot_running", {{"botId", "v2"}, {"running", true}}).json,
            json("Could not update the bot").dump());
}

TEST_F(TradingCommandsTest, SettingsAlwaysCarryAllFourMembers) {
  server_.answer(200, R"({"capital":null,"maxDailyLoss":500,"maxDailyWin":null,"riskMultiplier":1.5})");
  // Capital and maxDailyWin are left out here and must reach the server as explicit nulls, as the
  // parsed body below shows.
  CommandOutcome saved = call("set_trading_bot_settings", {{"botId", "v2"}, {"maxDailyLoss", 500}, {"riskMultiplier", 1.5}});
  EXPECT_EQ(saved.json, R"({"capital":null,"maxDailyLoss":500,"maxDailyWin":null,"riskMultiplier":1.5})");
  auto seen = server_.seen().back();
  EXPECT_EQ(seen.method, "PUT");
  EXPECT_EQ(seen.target, "/api/v1/trading/bots/v2/settings");
  EXPECT_EQ(json::parse(seen.body),
            (json{{"capital", nullptr}, {"maxDailyLoss", 500.0}, {"maxDailyWin", nullptr}, {"riskMultiplier", 1.5}}));

  server_.answer(422, R"({"error":"Capital is below the broker minimum"})");
  // A loss equal to the capital and a multiplier of 2 are both on the allowed limit, so the
  // request gets past the local check and the 422 comes from the server.
  EXPECT_EQ(call("set_trading_bot_settings", {{"botId", "v2"}, {"capital", 100}, {"maxDailyLoss", 100}, {"riskMultiplier", 2}}).json,
            json("Capital is below the broker minimum").dump());
  // Unlike pausing or running a bot, saving settings needs a readable answer, so an empty 200
  // fails.
  server_.answer(200, "");
  EXPECT_EQ(call("set_trading_bot_settings", {{"botId", "v2"}, {"riskMultiplier", 1}}).json,
            json("The server returned invalid bot settings").dump());
}

TEST_F(TradingCommandsTest, InvitesAreDecodedStrictly) {
  // The answer differs from the request and has an extra member and another key order. The result
  // must show the server's role, drop createdBy and put the keys in a fixed order.
  server_.answer(201, R"({"expiresAt":1800604800,"code":"Q-7K2P","role":"viewer","createdBy":"u1"})");
  CommandOutcome invite = call("create_account_invite", {{"role", "admin"}});
  EXPECT_EQ(invite.json, R"({"code":"Q-7K2P","role":"viewer","expiresAt":1800604800})");
  auto seen = server_.seen().back();
  EXPECT_EQ(seen.target, "/api/v1/invites");
  EXPECT_EQ(json::parse(seen.body), (json{{"role", "admin"}})) << "the role is sent as given";

  // A negative expiry makes the whole invitation invalid, even with status 200.
  server_.answer(200, R"({"code":"Q","role":"viewer","expiresAt":-1})");
  EXPECT_EQ(call("create_account_invite", {{"role", "viewer"}}).json,
            json("The server returned an invalid invitation").dump());
  server_.answer(403, R"({"error":"Only admins can invite"})");
  EXPECT_EQ(call("create_account_invite", {{"role", "viewer"}}).json, json("Only admins can invite").dump());
  // The fallback sentence includes the status, whereas the server's own text above is shown
  // without it.
  server_.answer(502, "");
  EXPECT_EQ(call("create_account_invite", {{"role", "viewer"}}).json,
            json("Could not create an invitation (502 Bad Gateway)").dump());
}

TEST_F(TradingCommandsTest, WithoutASessionNothingIsSent) {
  // Empties the optional session, which differs from the stale one used earlier: there is no
  // access token at all.
  state_->session.lock()->reset();
  EXPECT_EQ(call("get_trading_snapshot").json, json("Sign in to continue").dump());
  EXPECT_TRUE(server_.seen().empty());
}

}  // namespace
}  // namespace quarrow
