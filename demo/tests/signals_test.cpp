#include <gtest/gtest.h>

#include <map>
#include <set>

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
    EXPECT_TRUE(ids.insert(signal["id"].get<std::string>()).second);
    for (const char* member : {"botId", "botName", "symbol", "time"}) EXPECT_TRUE(signal[member].is_string()) << member;
    EXPECT_TRUE(signal["side"] == "BUY" || signal["side"] == "SELL");
    EXPECT_TRUE(signal["price"].is_number());
    EXPECT_TRUE(signal["quantity"].is_number());
    EXPECT_TRUE(signal["stopLoss"].is_number() || signal["stopLoss"].is_null());
    EXPECT_TRUE(signal["takeProfit"].is_number() || signal["takeProfit"].is_null());
    if (signal["stopLoss"].is_number()) {
      EXPECT_EQ(signal["stopLoss"].get<double>() < signal["price"].get<double>(), signal["side"] == "BUY");
    }
    const std::int64_t time = unix_seconds_of(signal["time"]);
    EXPECT_LE(time, service.now());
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

  ASSERT_FALSE(earlier.contains(second[0]["id"].get<std::string>()));
  EXPECT_GT(unix_seconds_of(second[0]["time"]), unix_seconds_of(first[0]["time"]));
  int repeated = 0;
  for (const nlohmann::json& signal : second) {
    if (auto it = earlier.find(signal["id"].get<std::string>()); it != earlier.end()) {
      EXPECT_EQ(signal, it->second);
      ++repeated;
    }
  }
  EXPECT_GT(repeated, 0);
}

TEST_F(SignalsTest, APausedBotEmitsNoNewSignals) {
  ASSERT_EQ(service.http().post("/v1/trading/bots/v2/status", {{"running", false}}, token).status, 200);
  const std::int64_t paused_at = service.now();
  service.clock().advance(120);
  for (const nlohmann::json& signal : signals()) {
    if (signal["botId"] == "v2") {
      EXPECT_LE(unix_seconds_of(signal["time"]), paused_at) << signal;
    }
  }
}

TEST(SignalsDeterminism, SameSeedAndTimeGiveTheSameSignals) {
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
