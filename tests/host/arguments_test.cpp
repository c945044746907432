/*
 * Tests how JSON arguments are decoded on the way from a command's name to its body. Each row runs
 * against a fresh CommandTable whose bodies echo the decoded fields as JSON and count their runs.
 * A valid row must echo the expected values after exactly one run; an invalid one must fail before
 * the body starts, with a message naming the key and the command. A new command needs both an echo
 * body in the table and rows in the list at the end.
 */
#include "command/arguments.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "command/command_table.h"
#include "command/bridge_contract.h"

namespace quarrow {
namespace {

struct Case {
  const char* command;
  const char* arguments;
  // The decoded values echoed by the body, or empty when decoding must fail.
  const char* decoded;
  // A key the failure text must name.
  const char* failing_key;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// It makes a failing row show its command and arguments.
void PrintTo(const Case& c, std::ostream* os) { *os << c.command << " " << c.arguments; }

class ArgumentDecoding : public ::testing::TestWithParam<Case> {};

// The bodies keep a reference to body_runs, so the counter must outlive the returned table.
CommandTable table_with_echo_bodies(int& body_runs) {
  CommandTable table;
  table.add<contract::GetTradingCandles>([&body_runs](const contract::GetTradingCandles& a) {
    ++body_runs;
    // An absent optional is echoed as null, which keeps it apart from a real 0: no focusTime gives
    // null in the last place, "focusTime":0 gives 0.
    return CommandOutcome::success({a.bot_id, a.symbol, a.timeframe,
                                    a.focus_time ? nlohmann::json(*a.focus_time) : nlohmann::json(nullptr)});
  });
  table.add<contract::SetTradingBotSettings>([&body_runs](const contract::SetTradingBotSettings& a) {
    ++body_runs;
    // The amounts are doubles, so unlike focusTime they accept both whole numbers and exponents:
    // 250 and 1e3 decode to 250 and 1000.
    auto optional = [](std::optional<double> v) { return v ? nlohmann::json(*v) : nlohmann::json(nullptr); };
    return CommandOutcome::success(
        {a.bot_id, optional(a.capital), optional(a.max_daily_loss), optional(a.max_daily_win), a.risk_multiplier});
  });
  table.add<contract::SetTradingBotRunning>([&body_runs](const contract::SetTradingBotRunning& a) {
    ++body_runs;
    // Braces around a string and a bool build a JSON array here, such as ["v2",false], because an
    // object needs every element to be a pair itself.
    return CommandOutcome::success({a.bot_id, a.running});
  });
  table.add<contract::AuthRestore>([&body_runs](const contract::AuthRestore&) {
    ++body_runs;
    return CommandOutcome::success(nullptr);
  });
  return table;
}

TEST_P(ArgumentDecoding, DecodesOrRejectsBeforeTheBodyRuns) {
  const Case& c = GetParam();
  int body_runs = 0;
  CommandTable table = table_with_echo_bodies(body_runs);
  // The lookup result is dereferenced at once, so a row may only name commands registered in
  // table_with_echo_bodies.
  CommandOutcome outcome = (*table.find(c.command))(nlohmann::json::parse(c.arguments));

  // An empty decoded text marks a row that must be rejected; a command that succeeds without a
  // value uses "null" instead.
  if (*c.decoded != '\0') {
    EXPECT_TRUE(outcome.ok) << outcome.json;
    // Comparing parsed values ignores spacing, and nlohmann::json treats 1 and 1.0 as equal, so
    // this does not tell integers from doubles.
    EXPECT_EQ(nlohmann::json::parse(outcome.json), nlohmann::json::parse(c.decoded));
    EXPECT_EQ(body_runs, 1);
  } else {
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(body_runs, 0);
    nlohmann::json failure = nlohmann::json::parse(outcome.json);
    // Stops the test here if the failure is not a string, since get<std::string> below would
    // throw.
    ASSERT_TRUE(failure.is_string()) << "failures are bare JSON strings";
    std::string text = failure.get<std::string>();
    // The backticks make the match cover a whole name: a message about a longer key that merely
    // contains this one does not pass.
    EXPECT_NE(text.find(std::string("`") + c.failing_key + "`"), std::string::npos) << text;
    EXPECT_NE(text.find(std::string("`") + c.command + "`"), std::string::npos) << text;
  }
}

// focusTime takes exactly the signed 64-bit range: 9223372036854775807 decodes, one more is
// refused. 2.0 and 1e3 are refused as well, because JSON parsing yields them as floating point.
// Null counts as missing, which is fine for an optional key and an error for a required one.
// Arguments that are not an object have no keys, so [] fails at botId, the first one, while
// auth_restore needs no keys and accepts anything.
INSTANTIATE_TEST_SUITE_P(
    Table, ArgumentDecoding,
    ::testing::Values(
        Case{"get_trading_candles", R"({"botId":"v2","symbol":"ES=F","timeframe":"1m"})", R"(["v2","ES=F","1m",null])", ""},
        Case{"get_trading_candles", R"({"botId":"v2","symbol":"A","timeframe":"1m","focusTime":null})", R"(["v2","A","1m",null])", ""},
        Case{"get_trading_candles", R"({"botId":"","symbol":"","timeframe":"","focusTime":0,"extra":[1]})", R"(["","","",0])", ""},
        Case{"get_trading_candles", R"({"botId":"v2","symbol":"A","timeframe":"1m","focusTime":-9223372036854775808})", R"(["v2","A","1m",-9223372036854775808])", ""},
        Case{"get_trading_candles", R"({"botId":"v2","symbol":"A","timeframe":"1m","focusTime":9223372036854775807})", R"(["v2","A","1m",9223372036854775807])", ""},
        Case{"get_trading_candles", R"({"botId":"v2","symbol":"A","timeframe":"1m","focusTime":9223372036854775808})", "", "focusTime"},
        Case{"get_trading_candles", R"({"botId":"v2","symbol":"A","timeframe":"1m","focusTime":-9223372036854775809})", "", "focusTime"},
        Case{"get_trading_candles", R"({"botId":"v2","symbol":"A","timeframe":"1m","focusTime":1.5})", "", "focusTime"},
        Case{"get_trading_candles", R"({"botId":"v2","symbol":"A","timeframe":"1m","focusTime":2.0})", "", "focusTime"},
        Case{"get_trading_candles", R"({"botId":"v2","symbol":"A","timeframe":"1m","focusTime":1e3})", "", "focusTime"},
        Case{"get_trading_candles", R"({"botId":"v2","symbol":"A","timeframe":"1m","focusTime":"5"})", "", "focusTime"},
        Case{"get_trading_candles", R"({"botId":"v2","symbol":"A","timeframe":"1m","focusTime":true})", "", "focusTime"},
        Case{"get_trading_candles", R"({"symbol":"A","timeframe":"1m"})", "", "botId"},
        Case{"get_trading_candles", R"({"botId":null,"symbol":"A","timeframe":"1m"})", "", "botId"},
        Case{"get_trading_candles", R"({"botId":7,"symbol":"A"})", "", "botId"},
        // The first bad key in declaration order is the one reported.
        Case{"get_trading_candles", R"({"botId":"v2","symbol":1,"timeframe":2})", "", "symbol"},
        Case{"get_trading_candles", R"([])", "", "botId"},
        Case{"set_trading_bot_settings", R"({"botId":"v2","riskMultiplier":1})", R"(["v2",null,null,null,1.0])", ""},
        Case{"set_trading_bot_settings", R"({"botId":"v2","capital":null,"maxDailyLoss":250,"maxDailyWin":1e3,"riskMultiplier":0.5})", R"(["v2",null,250.0,1000.0,0.5])", ""},
        Case{"set_trading_bot_settings", R"({"botId":"v2","capital":5000})", "", "riskMultiplier"},
        Case{"set_trading_bot_settings", R"({"botId":"v2","riskMultiplier":null})", "", "riskMultiplier"},
        Case{"set_trading_bot_settings", R"({"botId":"v2","capital":"5000","riskMultiplier":1})", "", "capital"},
        Case{"set_trading_bot_settings", R"({"botId":"v2","maxDailyWin":false,"riskMultiplier":1})", "", "maxDailyWin"},
        Case{"set_trading_bot_running", R"({"botId":"v2","running":false})", R"(["v2",false])", ""},
        Case{"set_trading_bot_running", R"({"botId":"v2","running":"true"})", "", "running"},
        Case{"set_trading_bot_running", R"({"botId":"v2","running":1})", "", "running"},
        Case{"auth_restore", R"(null)", "null", ""},
        Case{"auth_restore", R"({"anything":[1,2]})", "null", ""},
        Case{"auth_restore", R"("text")", "null", ""}));

}  // namespace
}  // namespace quarrow
