/*
 * Exercises the trading signals list of an in-process service whose clock the tests move by hand.
 * Signals come from two sources: running bots produce them as time passes, and in test mode a POST
 * issues one on request. The tests sign in, read the list, advance the clock or pause a bot, and
 * read again. They hold the list to a ten-minute window, newest first, with signals that do not
 * change between reads and depend on the seed.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/service_harness.h"
#include "support/time_text.h"

namespace quarrow::demo::testing {
namespace {

class SignalsTest : public ::testing::Test {
 protected:
  nlohmann::json signals() const {
    const HttpReply reply = service.http().get("/v1/trading/signals", token);
    EXPECT_EQ(reply.status, 200) << reply.body;
    return reply.json()["signals"];
  }

  // Must stay above the token, because members are initialised in declaration order and the token
  // comes from signing in to this service.
  ServiceHarness service;
  std::string token = service.sign_in_as("trader").access_token;
};

TEST_F(SignalsTest, RecentSignalsOfRunningBotsComeNewestFirstWithEveryMember) {
  const nlohmann::json list = signals();
  ASSERT_GE(list.size(), 10u);
  std::set<std::string> ids;
  std::set<std::string> bots;
  bool without_stop = false;
  bool with_target = false;
  bool single_unit = false;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const nlohmann::json& signal = list[i];
    SCOPED_TRACE(signal.dump());
    ASSERT_TRUE(signal["id"].is_string());
    // insert() reports false for an id that is already in the set, so a duplicate id fails here.
    EXPECT_TRUE(ids.insert(signal["id"].get<std::string>()).second);
    for (const char* member : {"botId", "botName", "symbol", "time"}) EXPECT_TRUE(signal[member].is_string()) << member;
    EXPECT_TRUE(signal["side"] == "BUY" || signal["side"] == "SELL");
    EXPECT_TRUE(signal["price"].is_number());
    EXPECT_TRUE(signal["quantity"].is_number());
    EXPECT_TRUE(signal["stopLoss"].is_number() || signal["stopLoss"].is_null());
    EXPECT_TRUE(signal["takeProfit"].is_number() || signal["takeProfit"].is_null());
    if (signal["stopLoss"].is_number()) {
      // Compares two truth values: a BUY needs its stop below the price, and a SELL must not have
      // it there. With a price of 100, a stop of 99 fits BUY and a stop of 101 fits SELL.
      EXPECT_EQ(signal["stopLoss"].get<double>() < signal["price"].get<double>(), signal["side"] == "BUY");
    }
    const std::int64_t time = unix_seconds_of(signal["time"]);
    EXPECT_LE(time, service.now());
    // The lower bound is exclusive: a signal exactly 600 seconds old is already outside the
    // window.
    EXPECT_GT(time, service.now() - 600);
    if (i > 0) {
      EXPECT_LE(time, unix_seconds_of(list[i - 1]["time"]));
    }
    bots.insert(signal["botId"].get<std::string>());
    without_stop = without_stop || signal["stopLoss"].is_null();
    with_target = with_target || signal["takeProfit"].is_number();
    single_unit = single_unit || signal["quantity"] == 1;
  }
  // The paused and the failed bot stopped before the window began.
  EXPECT_EQ(bots, (std::set<std::string>{"v2", "trend-rider"}));
  // These three flags show that the list contains the optional cases at least once, so the null
  // and number branches above were really met.
  EXPECT_TRUE(without_stop);
  EXPECT_TRUE(with_target);
  EXPECT_TRUE(single_unit);
}

TEST_F(SignalsTest, NewSignalsAppearAsTimePassesAndOldOnesStayTheSame) {
  const nlohmann::json first = signals();
  service.clock().advance(30);
  const nlohmann::json second = signals();
  std::map<std::string, nlohmann::json> earlier;
  for (const nlohmann::json& signal : first) earlier[signal["id"].get<std::string>()] = signal;

  // The newest signal must be one that the first read did not have. It is an assertion because the
  // comparison of times below has no meaning otherwise.
  ASSERT_FALSE(earlier.contains(second[0]["id"].get<std::string>()));
  EXPECT_GT(unix_seconds_of(second[0]["time"]), unix_seconds_of(first[0]["time"]));
  int repeated = 0;
  for (const nlohmann::json& signal : second) {
    if (auto it = earlier.find(signal["id"].get<std::string>()); it != earlier.end()) {
      // The whole object is compared, so a price or stop that shifts on a later read fails even if
      // the id is kept.
      EXPECT_EQ(signal, it->second);
      ++repeated;
    }
  }
  // Without an overlap the equality check above would pass without comparing anything.
  EXPECT_GT(repeated, 0);
}

TEST_F(SignalsTest, APausedBotEmitsNoNewSignals) {
  ASSERT_EQ(service.http().post("/v1/trading/bots/v2/status", {{"running", false}}, token).status, 200);
  // The clock stands still between the request and this line, so this is the second in which the
  // bot was paused. A signal of that same second is still allowed.
  const std::int64_t paused_at = service.now();
  // Two minutes is shorter than the ten-minute window, so signals from before the pause may still
  // be listed and have to be told apart by time.
  service.clock().advance(120);
  for (const nlohmann::json& signal : signals()) {
    if (signal["botId"] == "v2") {
      EXPECT_LE(unix_seconds_of(signal["time"]), paused_at) << signal;
    }
  }
}

class IssuedSignalsTest : public ::testing::Test {
 protected:
  HttpReply issue(const nlohmann::json& body) const { return service.http().post("/_test/signals", body); }
  nlohmann::json signals() const { return service.http().get("/v1/trading/signals", token).json()["signals"]; }

  // Test mode is off by default in the harness and has to be set for the route under /_test to
  // exist.
  ServiceHarness service{{.test_mode = true}};
  std::string token = service.sign_in_as("viewer").access_token;
};

TEST_F(IssuedSignalsTest, AnIssuedSignalIsListedNewestWithTheAskedSideForTenMinutes) {
  // With every bot paused only the issued signals are new, and the list's limit of 50 is not reached.
  const std::string trader = service.sign_in_as("trader").access_token;
  for (const char* bot : {"v2", "trend-rider"}) {
    ASSERT_EQ(
        service.http().post(std::string("/v1/trading/bots/") + bot + "/status", {{"running", false}}, trader).status,
        200);
  }
  // No symbol is given here, and the answer must then name AAPL; the second request below asks for
  // NVDA instead.
  const HttpReply sell = issue({{"botId", "mean-revert"}, {"side", "SELL"}});
  ASSERT_EQ(sell.status, 201) << sell.body;
  const nlohmann::json sold = sell.json();
  EXPECT_EQ(sold["botName"], "Mean Reversion");
  EXPECT_EQ(sold["symbol"], "AAPL");
  EXPECT_EQ(unix_seconds_of(sold["time"]), service.now());
  EXPECT_GT(sold["stopLoss"].get<double>(), sold["price"].get<double>());
  EXPECT_LT(sold["takeProfit"].get<double>(), sold["price"].get<double>());
  EXPECT_EQ(signals()[0], sold);

  // Puts the two issued signals five seconds apart, which makes their order in the list certain.
  service.clock().advance(5);
  const nlohmann::json bought = issue({{"botId", "mean-revert"}, {"side", "BUY"}, {"symbol", "NVDA"}}).json();
  EXPECT_NE(bought["id"], sold["id"]);
  EXPECT_EQ(bought["symbol"], "NVDA");
  EXPECT_LT(bought["stopLoss"].get<double>(), bought["price"].get<double>());
  EXPECT_GT(bought["takeProfit"].get<double>(), bought["price"].get<double>());

  // Keeps the list's order but drops the other bots, whose signals from before the pause can still
  // be inside the window.
  auto issued_ids = [&] {
    std::vector<std::string> ids;
    for (const nlohmann::json& signal : signals()) {
      if (signal["botId"] == "mean-revert") ids.push_back(signal["id"].get<std::string>());
    }
    return ids;
  };
  EXPECT_EQ(issued_ids(), (std::vector<std::string>{bought["id"], sold["id"]}));
  // The sale is now 5 + 596 = 601 seconds old and has left the window, while the purchase, at 596
  // seconds, is still in it.
  service.clock().advance(596);
  EXPECT_EQ(issued_ids(), (std::vector<std::string>{bought["id"]}));
}

TEST_F(IssuedSignalsTest, RequestsNamingNoBotSideOrSymbolOfItAreRefused) {
  // A missing field gets the same answer as a wrong one for the bot and for the side. The side is
  // case-sensitive, and a symbol of the wrong type (422) differs from one the bot does not trade
  // (404).
  const struct {
    nlohmann::json body;
    int status;
    std::string error;
  } cases[] = {
      {{{"botId", "v3"}, {"side", "BUY"}}, 404, "Unknown trading bot"},
      {{{"side", "BUY"}}, 404, "Unknown trading bot"},
      {{{"botId", "v2"}, {"side", "buy"}}, 422, "side must be BUY or SELL"},
      {{{"botId", "v2"}}, 422, "side must be BUY or SELL"},
      {{{"botId", "v2"}, {"side", "SELL"}, {"symbol", "AAPL"}}, 404, "Momentum v2 does not trade AAPL"},
      {{{"botId", "v2"}, {"side", "SELL"}, {"symbol", 5}}, 422, "symbol must be text"},
      {nlohmann::json::array(), 400, "The request body must be a JSON object"},
  };
  for (const auto& [body, status, error] : cases) {
    const HttpReply reply = issue(body);
    EXPECT_EQ(reply.status, status) << body;
    EXPECT_EQ(reply.error_text(), error) << body;
  }
  // A refused request must leave nothing behind; the text "issued" in an id is taken as the mark
  // of an issued signal.
  for (const nlohmann::json& signal : signals())
    EXPECT_EQ(signal["id"].get<std::string>().find("issued"), std::string::npos);
}

TEST(IssuedSignals, CannotBeIssuedWithoutTestMode) {
  ServiceHarness service;
  EXPECT_EQ(service.http().post("/_test/signals", {{"botId", "v2"}, {"side", "BUY"}}).status, 404);
}

TEST(SignalsDeterminism, SameSeedAndTimeGiveTheSameSignals) {
  // The three services share the default start time, so the seed is the one option in which they
  // differ.
  ServiceHarness one({.seed = 11});
  ServiceHarness other({.seed = 11});
  ServiceHarness different({.seed = 12});
  auto signals_of = [](const ServiceHarness& service) {
    return service.http().get("/v1/trading/signals", service.sign_in_as("viewer").access_token).json()["signals"];
  };
  EXPECT_EQ(signals_of(one), signals_of(other));
  EXPECT_NE(signals_of(one), signals_of(different));
}

}  // namespace
}  // namespace quarrow::demo::testing
