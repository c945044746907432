/*
 * Drives the trading control and invitation endpoints over HTTP and checks who may make a change,
 * which values are accepted and what a later snapshot shows. A test signs in for a role, sends a
 * request with that access token and often reads the snapshot to see whether the change took hold.
 * The harness owns the service and its clock, so hours of trading pass by advancing the clock
 * instead of waiting.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "support/service_harness.h"
#include "support/time_text.h"

namespace quarrow::demo::testing {
namespace {

// These values sit on accepted edges: 100 is the lowest capital, a daily loss equal to the capital
// is still allowed, and 2 is the highest risk multiplier. The null win limit is written out so
// that replies can be compared with this object as a whole.
const nlohmann::json kValidSettings{
    {"capital", 100}, {"maxDailyLoss", 100}, {"maxDailyWin", nullptr}, {"riskMultiplier", 2}};

class ControlTest : public ::testing::Test {
 protected:
  // Fetches a new snapshot on each call, so the result reflects the clock and the changes made up
  // to then. ADD_FAILURE is used because the ASSERT macros need a void function; an unknown id
  // marks the test failed and yields a null JSON value.
  nlohmann::json bot_in_snapshot(const std::string& token, const std::string& id) const {
    const nlohmann::json snapshot = service.http().get("/v1/trading/snapshot", token).json();
    for (const nlohmann::json& bot : snapshot["bots"]) {
      if (bot["id"] == id) return bot;
    }
    ADD_FAILURE() << "no bot " << id;
    return {};
  }

  // GoogleTest builds a new fixture for each test, so pauses, settings and clock changes do not
  // carry over.
  ServiceHarness service;
};

TEST_F(ControlTest, ViewersAreRefusedEveryChangeWithAText) {
  const SignedIn viewer = service.sign_in_as("viewer");
  const HttpReply status = service.http().post("/v1/trading/bots/v2/status", {{"running", false}}, viewer.access_token);
  EXPECT_EQ(status.status, 403);
  EXPECT_EQ(status.error_text(), "Viewers cannot change bots");
  const HttpReply settings = service.http().put("/v1/trading/bots/v2/settings", kValidSettings, viewer.access_token);
  EXPECT_EQ(settings.status, 403);
  EXPECT_EQ(settings.error_text(), "Viewers cannot change bots");
  // The refusals must also leave the bot running: a 403 sent after the change was applied would
  // fail here.
  EXPECT_EQ(bot_in_snapshot(viewer.access_token, "v2")["status"], "Live");
}

TEST_F(ControlTest, OnlyAdministratorsCreateInvitations) {
  for (const char* role : {"viewer", "trader"}) {
    const HttpReply refused =
        service.http().post("/v1/invites", {{"role", "viewer"}}, service.sign_in_as(role).access_token);
    EXPECT_EQ(refused.status, 403) << role;
    EXPECT_EQ(refused.error_text(), "Only administrators can create invitations") << role;
  }

  const std::string admin = service.sign_in_as("admin").access_token;
  const HttpReply created = service.http().post("/v1/invites", {{"role", "viewer"}}, admin);
  ASSERT_EQ(created.status, 201) << created.body;
  const nlohmann::json invite = created.json();
  EXPECT_TRUE(invite["code"].is_string());
  EXPECT_EQ(invite["role"], "viewer");
  ASSERT_TRUE(invite["expiresAt"].is_number_unsigned());
  // Seven days is 604800 seconds. The comparison can be exact because the test does not advance
  // the harness clock.
  EXPECT_EQ(invite["expiresAt"].get<std::int64_t>(), service.now() + 7 * 86400);
  EXPECT_NE(service.http().post("/v1/invites", {{"role", "viewer"}}, admin).json()["code"], invite["code"]);

  const HttpReply unknown_role = service.http().post("/v1/invites", {{"role", "owner"}}, admin);
  EXPECT_EQ(unknown_role.status, 422);
  EXPECT_EQ(unknown_role.error_text(), "role must be admin, trader or viewer");
  // A missing role gets 400, while a role that is present but unknown gets 422 above.
  EXPECT_EQ(service.http().post("/v1/invites", nlohmann::json::object(), admin).status, 400);
}

TEST_F(ControlTest, PausingAndResumingShowsInTheSnapshot) {
  const std::string trader = service.sign_in_as("trader").access_token;
  const HttpReply paused = service.http().post("/v1/trading/bots/v2/status", {{"running", false}}, trader);
  ASSERT_EQ(paused.status, 200) << paused.body;
  EXPECT_EQ(paused.json()["status"], "Paused");
  EXPECT_EQ(bot_in_snapshot(trader, "v2")["status"], "Paused");
  EXPECT_EQ(bot_in_snapshot(trader, "v2")["label"], "No new entries");

  service.clock().advance(60);
  ASSERT_EQ(service.http().post("/v1/trading/bots/v2/status", {{"running", true}}, trader).status, 200);
  EXPECT_EQ(bot_in_snapshot(trader, "v2")["status"], "Live");

  // A bot in error starts again when resumed.
  ASSERT_EQ(service.http().post("/v1/trading/bots/gap-fade/status", {{"running", true}}, trader).status, 200);
  EXPECT_EQ(bot_in_snapshot(trader, "gap-fade")["status"], "Live");
}

TEST_F(ControlTest, APausedBotEntersNoPositionUntilResumed) {
  const std::string trader = service.sign_in_as("trader").access_token;
  // Collects the Unix times of the bot's entries in the week list, read anew at each call. Trades
  // whose intent lacks the enter_ prefix are left out, since the pause is checked here for entries
  // only.
  auto entry_times = [&] {
    std::vector<std::int64_t> times;
    const nlohmann::json bot = bot_in_snapshot(trader, "v2");
    for (const nlohmann::json& trade : bot["tradesByPeriod"]["week"]) {
      if (trade["intent"].get<std::string>().starts_with("enter_")) times.push_back(unix_seconds_of(trade["time"]));
    }
    return times;
  };
  ASSERT_EQ(service.http().post("/v1/trading/bots/v2/status", {{"running", false}}, trader).status, 200);
  const std::int64_t paused_at = service.now();
  service.clock().advance(8 * 3600);
  const std::int64_t resumed_at = service.now();
  const std::vector<std::int64_t> while_paused = entry_times();
  // Without an earlier entry the loop below would pass without checking anything.
  ASSERT_FALSE(while_paused.empty());
  for (std::int64_t time : while_paused) EXPECT_LE(time, paused_at);

  ASSERT_EQ(service.http().post("/v1/trading/bots/v2/status", {{"running", true}}, trader).status, 200);
  service.clock().advance(8 * 3600);
  const std::vector<std::int64_t> times = entry_times();
  EXPECT_TRUE(std::any_of(times.begin(), times.end(), [&](std::int64_t time) { return time > resumed_at; }));
  // With the pause at P and the resume at P + 28800, entries may lie at or before P, or after P +
  // 28800. This catches entries filled in afterwards for the paused hours.
  EXPECT_TRUE(std::none_of(times.begin(), times.end(),
                           [&](std::int64_t time) { return time > paused_at && time <= resumed_at; }));
}

TEST_F(ControlTest, StatusRequestsAreChecked) {
  const std::string admin = service.sign_in_as("admin").access_token;
  const HttpReply unknown = service.http().post("/v1/trading/bots/v3/status", {{"running", false}}, admin);
  EXPECT_EQ(unknown.status, 404);
  EXPECT_EQ(unknown.error_text(), "Unknown trading bot");
  const HttpReply not_boolean = service.http().post("/v1/trading/bots/v2/status", {{"running", "false"}}, admin);
  EXPECT_EQ(not_boolean.status, 422);
  EXPECT_EQ(not_boolean.error_text(), "running must be true or false");
}

TEST_F(ControlTest, SettingsAreValidatedWithReasons) {
  const std::string trader = service.sign_in_as("trader").access_token;
  // The range rows lie outside a limit, such as 99.99 against 100 or 2.01 against 2. A loss of 150
  // is within its own range but exceeds the capital of 100. The row with a null capital shows that
  // null is accepted there, so the missing risk multiplier is what gets reported.
  const struct {
    nlohmann::json settings;
    std::string error;
  } cases[] = {
      {{{"capital", 99.99}, {"riskMultiplier", 1}}, "Capital must be between $100 and $10,000,000"},
      {{{"capital", 10'000'001}, {"riskMultiplier", 1}}, "Capital must be between $100 and $10,000,000"},
      {{{"maxDailyLoss", 0.5}, {"riskMultiplier", 1}}, "Daily loss limit must be between $1 and $1,000,000"},
      {{{"maxDailyWin", 1'000'000.01}, {"riskMultiplier", 1}}, "Daily win limit must be between $1 and $1,000,000"},
      {{{"riskMultiplier", 2.01}}, "Risk multiplier must be between 0.5 and 2"},
      {{{"riskMultiplier", 0.49}}, "Risk multiplier must be between 0.5 and 2"},
      {{{"capital", 100}, {"maxDailyLoss", 150}, {"riskMultiplier", 1}},
       "Daily loss limit cannot be more than the capital"},
      {{{"capital", nullptr}}, "Risk multiplier is required"},
      {{{"capital", "5000"}, {"riskMultiplier", 1}}, "Capital must be a number or null"},
      {{{"riskMultiplier", true}}, "Risk multiplier must be a number"},
  };
  for (const auto& [settings, error] : cases) {
    const HttpReply reply = service.http().put("/v1/trading/bots/v2/settings", settings, trader);
    EXPECT_EQ(reply.status, 422) << settings;
    EXPECT_EQ(reply.error_text(), error) << settings;
  }
  EXPECT_EQ(service.http().put("/v1/trading/bots/v2/settings", nlohmann::json::array(), trader).status, 400);
}

TEST_F(ControlTest, AcceptedSettingsAreAnsweredAndKept) {
  const std::string trader = service.sign_in_as("trader").access_token;
  const HttpReply saved = service.http().put("/v1/trading/bots/trend-rider/settings", kValidSettings, trader);
  ASSERT_EQ(saved.status, 200) << saved.body;
  EXPECT_EQ(saved.json(), kValidSettings);
  EXPECT_EQ(bot_in_snapshot(trader, "trend-rider")["settings"], kValidSettings);

  // The saved capital is 100 at this point, so a loss limit of 500 would be refused if omitted
  // fields kept their old values. A save replaces the whole set and turns omitted fields into
  // null.
  const nlohmann::json loss_only{{"maxDailyLoss", 500}, {"riskMultiplier", 0.5}};
  const HttpReply partial = service.http().put("/v1/trading/bots/trend-rider/settings", loss_only, trader);
  ASSERT_EQ(partial.status, 200) << partial.body;
  EXPECT_EQ(
      partial.json(),
      (nlohmann::json{{"capital", nullptr}, {"maxDailyLoss", 500}, {"maxDailyWin", nullptr}, {"riskMultiplier", 0.5}}));
}

// Starts its own harness because the fault endpoint needs test mode, which the fixture leaves off.
TEST(ControlFaults, ASettingsSaveCanBeRefusedWithATextAndKeepsTheOldSettings) {
  ServiceHarness service{{.test_mode = true}};
  const std::string trader = service.sign_in_as("trader").access_token;
  // Takes the first bot without looking at its id, so the test depends on v2 coming first in the
  // list.
  const nlohmann::json before = service.http().get("/v1/trading/snapshot", trader).json()["bots"][0]["settings"];
  // The rule answers one matching request in place of the handler, so nothing is stored. Its body
  // is the raw response text, hence JSON inside a string.
  const HttpReply rule =
      service.http().post("/_test/faults", {{"path", "/v1/trading/bots/v2/settings"},
                                            {"status", 422},
                                            {"body", R"({"error":"Settings are locked while the market is open"})"},
                                            {"times", 1}});
  ASSERT_EQ(rule.status, 200) << rule.body;

  const HttpReply refused = service.http().put("/v1/trading/bots/v2/settings", kValidSettings, trader);
  EXPECT_EQ(refused.status, 422);
  EXPECT_EQ(refused.error_text(), "Settings are locked while the market is open");
  EXPECT_EQ(service.http().get("/v1/trading/snapshot", trader).json()["bots"][0]["settings"], before);

  // The rule was limited to one use, so the same request now reaches the real handler.
  EXPECT_EQ(service.http().put("/v1/trading/bots/v2/settings", kValidSettings, trader).status, 200);
  EXPECT_EQ(service.http().get("/v1/trading/snapshot", trader).json()["bots"][0]["settings"], kValidSettings);
}

}  // namespace
}  // namespace quarrow::demo::testing
