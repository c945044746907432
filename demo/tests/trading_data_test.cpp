/*
 * Checks the trading snapshot and the chart data of a demo service as a client would read them.
 * The expect_ helpers hold single candles, trades and performance figures to their rules, and the
 * tests then compare the parts with one another: exits with entries, long bars with short ones,
 * and period figures with the trades they are counted from. The clock is moved by hand, so the
 * current bar, the market date and the period limits can be worked out exactly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <vector>

#include "new_york_time.h"
#include "support/service_harness.h"
#include "support/time_text.h"
#include "timeframe.h"

namespace quarrow::demo::testing {
namespace {

// Checks the shape alone: a month of 99 would match. Times in this form are what unix_seconds_of()
// can read.
const std::regex kIsoUtcTime(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}Z)");
const std::regex kBotId(R"([A-Za-z0-9-]+)");
// Inside the brackets ^ is literal because it is not first, and - because it is last. ES=F
// matches; an empty text or one of 25 characters does not.
const std::regex kSymbol(R"([A-Za-z0-9.=^_-]{1,24})");

bool is_time(const nlohmann::json& value) {
  // The type is tested first because get<std::string>() throws on a value that is not a string.
  return value.is_string() && std::regex_match(value.get<std::string>(), kIsoUtcTime);
}
bool is_number_or_null(const nlohmann::json& value) { return value.is_number() || value.is_null(); }

// A failed ASSERT returns from this helper alone; the calling test goes on with its next check.
// The same holds for the trade and performance helpers below.
void expect_candle(const nlohmann::json& candle) {
  ASSERT_TRUE(candle.is_object());
  EXPECT_TRUE(is_time(candle["time"])) << candle;
  for (const char* member : {"open", "high", "low", "close"}) ASSERT_TRUE(candle[member].is_number()) << candle;
  // The low may equal the open or close but not lie above either. With an open of 12 and a close
  // of 11 the low must be 11 or less, and the high 12 or more.
  EXPECT_LE(candle["low"].get<double>(), std::min(candle["open"].get<double>(), candle["close"].get<double>()))
      << candle;
  EXPECT_GE(candle["high"].get<double>(), std::max(candle["open"].get<double>(), candle["close"].get<double>()))
      << candle;
}

void expect_trade(const nlohmann::json& trade) {
  ASSERT_TRUE(trade.is_object());
  EXPECT_TRUE(trade["id"].is_number_integer()) << trade;
  EXPECT_TRUE(trade["runId"].is_string()) << trade;
  EXPECT_TRUE(std::regex_match(trade["symbol"].get<std::string>(), kSymbol)) << trade;
  EXPECT_TRUE(is_time(trade["time"])) << trade;
  EXPECT_TRUE(is_time(trade["candleTime"])) << trade;
  // Integer division cuts the trade time down to its minute: 15:30:25 gives a candle time of
  // 15:30:00.
  EXPECT_EQ(unix_seconds_of(trade["candleTime"]), unix_seconds_of(trade["time"]) / 60 * 60) << trade;
  EXPECT_TRUE(trade["price"].is_number()) << trade;
  EXPECT_TRUE(is_number_or_null(trade["pnl"])) << trade;
  EXPECT_TRUE(trade["reason"].is_string()) << trade;

  // Closing a position takes the opposite side of opening it, so enter_short and exit_long both
  // sell.
  static const std::map<std::string, std::string> kSideOfIntent{
      {"enter_long", "BUY"}, {"exit_long", "SELL"}, {"enter_short", "SELL"}, {"exit_short", "BUY"}};
  const auto side = kSideOfIntent.find(trade["intent"].get<std::string>());
  ASSERT_NE(side, kSideOfIntent.end()) << trade;
  EXPECT_EQ(trade["side"], side->second) << trade;

  const bool entry = trade["intent"].get<std::string>().starts_with("enter_");
  const bool long_side = trade["intent"].get<std::string>().ends_with("long");
  if (entry) {
    ASSERT_TRUE(trade["stopLoss"].is_number() && trade["takeProfit"].is_number()) << trade;
    const double price = trade["price"].get<double>();
    // Both lines compare truth values so that one check serves both directions. For a short entry
    // at 100, a stop of 101 and a target of 98 make both comparisons false, which equals
    // long_side.
    EXPECT_EQ(trade["stopLoss"].get<double>() < price, long_side) << trade;
    EXPECT_EQ(trade["takeProfit"].get<double>() > price, long_side) << trade;
    EXPECT_FALSE(trade.contains("requestedPrice")) << trade;
  } else {
    // An exit has the price it asked for and a settled pnl; an entry has the stop and the target
    // in their place.
    EXPECT_TRUE(trade["requestedPrice"].is_number()) << trade;
    EXPECT_TRUE(trade["pnl"].is_number()) << trade;
    EXPECT_FALSE(trade.contains("stopLoss")) << trade;
  }
}

void expect_performance(const nlohmann::json& performance) {
  ASSERT_TRUE(performance.is_object());
  for (const char* member : {"profit", "profitPct", "winRate", "drawdown"})
    EXPECT_TRUE(performance[member].is_number()) << member;
  EXPECT_TRUE(performance["tradeCount"].is_number_integer());
  // Drawdown is given as zero or a negative number, and the win rate as a percentage and not as a
  // fraction.
  EXPECT_LE(performance["drawdown"].get<double>(), 0);
  EXPECT_GE(performance["winRate"].get<double>(), 0);
  EXPECT_LE(performance["winRate"].get<double>(), 100);
}

class TradingDataTest : public ::testing::Test {
 protected:
  HttpReply candles(const std::string& query) const {
    // The query is appended as it is, so a test decides itself whether to encode the = in ES=F.
    return service.http().get("/v1/trading/bots/v2/candles?" + query, token);
  }
  nlohmann::json bars(const std::string& query) const {
    const HttpReply reply = candles(query);
    EXPECT_EQ(reply.status, 200) << query << ": " << reply.body;
    return reply.json()["candles"];
  }

  ServiceHarness service;
  // Depends on the service declared above it, which has to be built first.
  std::string token = service.sign_in_as("viewer").access_token;
};

TEST_F(TradingDataTest, SnapshotHoldsEveryMemberTheClientReadsWithItsType) {
  const HttpReply reply = service.http().get("/v1/trading/snapshot", token);
  ASSERT_EQ(reply.status, 200);
  const nlohmann::json snapshot = reply.json();
  EXPECT_EQ(snapshot["marketDate"], "2025-03-12");
  const nlohmann::json& bots = snapshot["bots"];
  ASSERT_TRUE(bots.is_array());
  ASSERT_GE(bots.size(), 3u);
  // The focus test below takes its trade from the first bot and asks for the candles of v2, so it
  // relies on this order.
  EXPECT_EQ(bots[0]["id"], "v2");

  std::set<std::string> statuses;
  bool future_traded = false;
  int without_all_time = 0;
  for (const nlohmann::json& bot : bots) {
    SCOPED_TRACE(bot["id"].dump());
    EXPECT_TRUE(std::regex_match(bot["id"].get<std::string>(), kBotId));
    for (const char* member : {"name", "status", "label", "strategy", "interval", "updatedAt"}) {
      EXPECT_TRUE(bot[member].is_string()) << member;
    }
    statuses.insert(bot["status"].get<std::string>());
    EXPECT_TRUE(is_time(bot["updatedAt"]));
    EXPECT_TRUE(bot["equity"].is_number());

    ASSERT_TRUE(bot["symbols"].is_array());
    ASSERT_FALSE(bot["symbols"].empty());
    for (const nlohmann::json& symbol : bot["symbols"]) {
      ASSERT_TRUE(symbol.is_string());
      EXPECT_TRUE(std::regex_match(symbol.get<std::string>(), kSymbol));
      future_traded = future_traded || symbol.get<std::string>().ends_with("=F");
      const nlohmann::json& symbol_candles = bot["candles"][symbol.get<std::string>()];
      ASSERT_TRUE(symbol_candles.is_array());
      ASSERT_FALSE(symbol_candles.empty());
      for (const nlohmann::json& candle : symbol_candles) expect_candle(candle);
      // The last candle is the one still forming. At the start time of 15:30:25Z it is the bar of
      // 15:30:00Z.
      EXPECT_EQ(unix_seconds_of(symbol_candles.back()["time"]), bar_start(Timeframe::minute1, service.now()));
    }

    for (const nlohmann::json& trade : bot["trades"]) expect_trade(trade);
    for (const char* period : {"day", "week"}) {
      ASSERT_TRUE(bot["tradesByPeriod"][period].is_array()) << period;
      for (const nlohmann::json& trade : bot["tradesByPeriod"][period]) expect_trade(trade);
      expect_performance(bot["performance"][period]);
    }
    // The allTime figures may be absent. The counts after the loop require at least one bot
    // without them and at least one with them.
    if (bot["performance"].contains("allTime")) {
      expect_performance(bot["performance"]["allTime"]);
    } else {
      ++without_all_time;
    }

    const nlohmann::json& settings = bot["settings"];
    // A bot may have null settings. If it has settings, their three limits may be null but the
    // multiplier may not.
    if (!settings.is_null()) {
      for (const char* member : {"capital", "maxDailyLoss", "maxDailyWin"})
        EXPECT_TRUE(is_number_or_null(settings[member]));
      EXPECT_TRUE(settings["riskMultiplier"].is_number());
    }
  }
  // Comparing the whole set demands at least one bot in each of the three states and rules out a
  // fourth.
  EXPECT_EQ(statuses, (std::set<std::string>{"Live", "Paused", "Error"}));
  EXPECT_TRUE(future_traded);
  EXPECT_GE(without_all_time, 1);
  EXPECT_LT(without_all_time, static_cast<int>(bots.size()));
}

TEST_F(TradingDataTest, TradesPairEntriesWithExitsAndShowStopsTargetsAndOpenPositions) {
  const nlohmann::json bots = service.http().get("/v1/trading/snapshot", token).json()["bots"];
  bool take_profit_exit = false;
  bool stop_moved_into_profit = false;
  for (const nlohmann::json& bot : bots) {
    // An entry and its exit have consecutive ids: entry 41 is closed by exit 42. Indexing by id
    // lets each look up the other, whatever the order of the list.
    std::map<std::int64_t, nlohmann::json> by_id;
    for (const nlohmann::json& trade : bot["tradesByPeriod"]["week"]) by_id[trade["id"].get<std::int64_t>()] = trade;
    for (const auto& [id, trade] : by_id) {
      const bool entry = trade["intent"].get<std::string>().starts_with("enter_");
      if (entry) {
        // pnl is null exactly while the position is open.
        EXPECT_EQ(trade["pnl"].is_null(), !by_id.contains(id + 1)) << trade;
        // An entry is done here; the pair itself is compared once, when the loop reaches the exit.
        continue;
      }
      const auto entry_of = by_id.find(id - 1);
      if (entry_of == by_id.end()) continue;  // entered before the week
      const nlohmann::json& opened = entry_of->second;
      EXPECT_EQ(opened["runId"], trade["runId"]);
      EXPECT_EQ(opened["symbol"], trade["symbol"]);
      // Drops "enter_" (6 characters) and "exit_" (5), leaving "long" or "short" on both sides, so
      // a long entry cannot be closed by a short exit.
      EXPECT_EQ(opened["intent"].get<std::string>().substr(6), trade["intent"].get<std::string>().substr(5));
      EXPECT_LT(unix_seconds_of(opened["time"]), unix_seconds_of(trade["time"]));

      // Turns a price difference into a gain for either direction: a short from 100 to 99 gives -1
      // * -1 = 1.
      const double direction = trade["intent"] == "exit_long" ? 1.0 : -1.0;
      const double requested = trade["requestedPrice"].get<double>();
      const std::string reason = trade["reason"].get<std::string>();
      if (reason.find("Take profit") != std::string::npos) {
        take_profit_exit = true;
        // The requested price has to be the entry's target exactly, without a tolerance.
        EXPECT_EQ(requested, opened["takeProfit"].get<double>());
        EXPECT_GT(trade["pnl"].get<double>(), 0);
      }
      // A stop starts on the losing side of the entry price. An exit at a stop on the winning
      // side, such as 101 for a long from 100, shows that the stop was moved in between.
      if (reason.find("Stop") != std::string::npos && (requested - opened["price"].get<double>()) * direction > 0) {
        stop_moved_into_profit = true;
      }
    }
  }
  // The two kinds of exit have to occur somewhere among the bots; otherwise the branches above
  // would have checked nothing.
  EXPECT_TRUE(take_profit_exit);
  EXPECT_TRUE(stop_moved_into_profit);
}

TEST_F(TradingDataTest, ChartDataEndsWithTheCurrentBarAndKeepsFuturesSymbolsWhole) {
  const HttpReply reply = candles("symbol=ES=F&timeframe=1m");
  ASSERT_EQ(reply.status, 200) << reply.body;
  const nlohmann::json chart = reply.json();
  EXPECT_EQ(chart["sourceInterval"], "1m");
  const nlohmann::json& list = chart["candles"];
  // 360 one-minute bars cover six hours, and the loop below allows no gap or repeat between them.
  ASSERT_EQ(list.size(), 360u);
  for (std::size_t i = 0; i < list.size(); ++i) {
    expect_candle(list[i]);
    if (i > 0) {
      EXPECT_EQ(unix_seconds_of(list[i]["time"]) - unix_seconds_of(list[i - 1]["time"]), 60);
    }
  }
  EXPECT_EQ(unix_seconds_of(list.back()["time"]), bar_start(Timeframe::minute1, service.now()));
  ASSERT_TRUE(chart["trades"].is_array());
  for (const nlohmann::json& trade : chart["trades"]) {
    expect_trade(trade);
    EXPECT_EQ(trade["symbol"], "ES=F");
    EXPECT_GE(unix_seconds_of(trade["time"]), unix_seconds_of(list.front()["time"]));
  }
  // The encoded and the plain = must name the same symbol. The clock has not moved, so even the
  // bar still forming is equal.
  EXPECT_EQ(bars("symbol=ES%3DF&timeframe=1m"), list);
}

TEST_F(TradingDataTest, HigherTimeframeBarsAggregateTheLowerOnes) {
  const struct {
    const char* higher;
    const char* lower;
    std::int64_t ratio;
  } cases[] = {{"5m", "1m", 5}, {"15m", "5m", 3}, {"1h", "15m", 4}};
  for (const auto& [higher, lower, ratio] : cases) {
    SCOPED_TRACE(higher);
    const nlohmann::json upper = bars(std::string("symbol=NQ=F&timeframe=") + higher);
    const nlohmann::json parts = bars(std::string("symbol=NQ=F&timeframe=") + lower);
    std::map<std::int64_t, nlohmann::json> part_at;
    for (const nlohmann::json& part : parts) part_at[unix_seconds_of(part["time"])] = part;
    // The spacing of the first two lower bars gives their length, and the ratio turns it into that
    // of the higher bar: 60 * 5 = 300 seconds for 5m. At least two lower bars are needed.
    const std::int64_t length = (unix_seconds_of(parts[1]["time"]) - unix_seconds_of(parts[0]["time"])) * ratio;
    int compared = 0;
    for (const nlohmann::json& bar : upper) {
      const std::int64_t start = unix_seconds_of(bar["time"]);
      // The higher list can reach further back than the lower one; such bars have no parts to be
      // compared with.
      if (!part_at.contains(start)) continue;
      double high = bar["open"].get<double>();
      double low = high;
      nlohmann::json last;
      // Stops at the first part that is not there, so the bar still forming is checked too. At
      // 15:30:25 the 1h bar of 15:00 has the 15m parts 15:00, 15:15 and 15:30, but not 15:45. The
      // first part is known to exist, so last is set.
      for (std::int64_t t = start; t < start + length && part_at.contains(t); t += length / ratio) {
        high = std::max(high, part_at[t]["high"].get<double>());
        low = std::min(low, part_at[t]["low"].get<double>());
        last = part_at[t];
      }
      EXPECT_EQ(bar["open"], part_at[start]["open"]) << bar;
      EXPECT_EQ(bar["high"].get<double>(), high) << bar;
      EXPECT_EQ(bar["low"].get<double>(), low) << bar;
      EXPECT_EQ(bar["close"], last["close"]) << bar;
      ++compared;
    }
    // Guards against two lists that hardly overlap, in which case the loop would skip nearly
    // everything.
    EXPECT_GE(compared, 20);
  }
}

TEST_F(TradingDataTest, CurrentBarAdvancesWithTime) {
  const nlohmann::json before = bars("symbol=ES=F&timeframe=5m").back();
  // Moves from 15:30:25 to 15:30:55, inside the same five-minute bar. Time and open must stay,
  // while high and low may only widen. The close is not compared, since it may move either way.
  service.clock().advance(30);
  const nlohmann::json after = bars("symbol=ES=F&timeframe=5m").back();
  EXPECT_EQ(after["time"], before["time"]);
  EXPECT_EQ(after["open"], before["open"]);
  EXPECT_GE(after["high"].get<double>(), before["high"].get<double>());
  EXPECT_LE(after["low"].get<double>(), before["low"].get<double>());

  // Now 15:35:55, which is one bar further and not two, so the last bar starts exactly 300 seconds
  // later.
  service.clock().advance(300);
  const nlohmann::json next = bars("symbol=ES=F&timeframe=5m");
  EXPECT_EQ(unix_seconds_of(next.back()["time"]), unix_seconds_of(before["time"]) + 300);
}

TEST_F(TradingDataTest, FocusCentresTheBarsOnTheFocusedTrade) {
  const nlohmann::json week =
      service.http().get("/v1/trading/snapshot", token).json()["bots"][0]["tradesByPeriod"]["week"];
  nlohmann::json focused;
  for (const nlohmann::json& trade : week) {
    // A centred chart needs about twelve hours of bars after the trade. Three days leave ample
    // room for that, while the trade is still inside the week's list.
    if (trade["symbol"] == "ES=F" && unix_seconds_of(trade["time"]) < service.now() - 3 * 86400) {
      focused = trade;
      break;
    }
  }
  ASSERT_FALSE(focused.is_null());
  const std::int64_t focus = unix_seconds_of(focused["time"]);

  const HttpReply reply = candles("symbol=ES=F&timeframe=5m&focus=" + std::to_string(focus));
  ASSERT_EQ(reply.status, 200) << reply.body;
  const nlohmann::json chart = reply.json();
  const nlohmann::json& list = chart["candles"];
  ASSERT_EQ(list.size(), 288u);
  // 288 five-minute bars are 24 hours, and index 144 is the middle: 144 bars come before the
  // focused one. The focus is cut down to its bar start, so 10:07:20 is found at 10:05:00.
  EXPECT_EQ(unix_seconds_of(list[144]["time"]), focus / 300 * 300);
  bool trade_included = false;
  for (const nlohmann::json& trade : chart["trades"]) {
    trade_included = trade_included || trade == focused;
    EXPECT_GE(unix_seconds_of(trade["time"]), unix_seconds_of(list.front()["time"]));
    // The last bar covers 300 seconds from its start, so the end of the range is exclusive.
    EXPECT_LT(unix_seconds_of(trade["time"]), unix_seconds_of(list.back()["time"]) + 300);
  }
  EXPECT_TRUE(trade_included);

  // A focus too recent to be centred gives the latest bars.
  EXPECT_EQ(bars("symbol=ES=F&timeframe=5m&focus=" + std::to_string(service.now() - 600)),
            bars("symbol=ES=F&timeframe=5m"));
}

TEST_F(TradingDataTest, ChartRequestsAreChecked) {
  // A missing timeframe gets the same answer as an unknown one, and 1H is unknown because case
  // counts. An unknown bot or a symbol it does not trade is 404, while malformed or missing
  // parameters are 400.
  const struct {
    std::string path;
    int status;
    std::string error;
  } cases[] = {
      {"/v1/trading/bots/v9/candles?symbol=ES=F&timeframe=1m", 404, "Unknown trading bot"},
      {"/v1/trading/bots/v2/candles?symbol=AAPL&timeframe=1m", 404, "Momentum v2 does not trade AAPL"},
      {"/v1/trading/bots/v2/candles?timeframe=1m", 400, "symbol is required"},
      {"/v1/trading/bots/v2/candles?symbol=ES=F&timeframe=1H", 400, "timeframe must be one of 1m, 5m, 15m, 1h, 1d"},
      {"/v1/trading/bots/v2/candles?symbol=ES=F", 400, "timeframe must be one of 1m, 5m, 15m, 1h, 1d"},
      {"/v1/trading/bots/v2/candles?symbol=ES=F&timeframe=1m&focus=-1", 400, "focus must be whole Unix seconds"},
      {"/v1/trading/bots/v2/candles?symbol=ES=F&timeframe=1m&focus=1.5", 400, "focus must be whole Unix seconds"},
  };
  for (const auto& [path, status, error] : cases) {
    const HttpReply reply = service.http().get(path, token);
    EXPECT_EQ(reply.status, status) << path;
    EXPECT_EQ(reply.error_text(), error) << path;
  }
}

// The figures of a period as the client would count them from the period's trade list.
struct CountedPeriod {
  int exits = 0;
  // Exits with a pnl above zero; one that breaks even counts as an exit but not as a win.
  int wins = 0;
  double profit = 0.0;
};

CountedPeriod count_exits(const nlohmann::json& trades) {
  CountedPeriod counted;
  for (const nlohmann::json& trade : trades) {
    // A closed entry has a pnl as well, so counting entries too would add the same position twice.
    if (!trade["intent"].get<std::string>().starts_with("exit_")) continue;
    ++counted.exits;
    counted.wins += trade["pnl"].get<double>() > 0 ? 1 : 0;
    counted.profit += trade["pnl"].get<double>();
  }
  return counted;
}

TEST(TradingDataConsistency, PerformanceAndMarketDateAgreeWithTheTradesOfEachPeriod) {
  ServiceHarness service;
  // In the session, half an hour after New York midnight, and two days later.
  for (const std::int64_t offset : {0, 13 * 3600, 61 * 3600}) {
    // The offsets are measured from the start, but advance() takes a step: the third round moves
    // 61 - 13 = 48 hours. The rounds run at 15:30:25Z, then at 00:30:25 New York time on March 13
    // and on March 15.
    service.clock().advance(offset - (service.now() - kTestStart));
    const std::int64_t now = service.now();
    SCOPED_TRACE(format_utc_time(now));
    // Signs in again each round because the last step of 48 hours is longer than the token
    // lifetime of 86400 seconds.
    const std::string token = service.sign_in_as("viewer").access_token;
    const nlohmann::json snapshot = service.http().get("/v1/trading/snapshot", token).json();
    EXPECT_EQ(snapshot["marketDate"], format_date(new_york_date(now)));

    // The day begins at New York midnight, but the week is the last 7 * 86400 seconds and not a
    // calendar week. Half an hour after midnight the day list is therefore short and may be empty.
    const std::map<std::string, std::int64_t> period_start{{"day", new_york_midnight(new_york_date(now))},
                                                           {"week", now - 7 * 86400}};
    for (const nlohmann::json& bot : snapshot["bots"]) {
      SCOPED_TRACE(bot["id"].dump());
      for (const auto& [period, start] : period_start) {
        SCOPED_TRACE(period);
        const nlohmann::json& trades = bot["tradesByPeriod"][period];
        for (std::size_t i = 0; i < trades.size(); ++i) {
          const std::int64_t time = unix_seconds_of(trades[i]["time"]);
          EXPECT_GE(time, start);
          EXPECT_LE(time, now);
          if (i > 0) {
            // The list runs newest first, and trades of the same second may follow each other.
            EXPECT_LE(time, unix_seconds_of(trades[i - 1]["time"]));
          }
        }
        const CountedPeriod counted = count_exits(trades);
        const nlohmann::json& performance = bot["performance"][period];
        EXPECT_EQ(performance["tradeCount"], counted.exits);
        // The tolerances are half a step of the second decimal for profit and of the first for the
        // win rate. 2 wins in 3 exits are 66.67, so 66.7 passes. Without exits the rate must be 0,
        // which also avoids a division by zero.
        EXPECT_NEAR(performance["profit"].get<double>(), counted.profit, 0.005);
        EXPECT_NEAR(performance["winRate"].get<double>(),
                    counted.exits == 0 ? 0.0 : 100.0 * counted.wins / counted.exits, 0.05);
      }

      const nlohmann::json& week = bot["tradesByPeriod"]["week"];
      std::set<std::int64_t> week_ids;
      for (const nlohmann::json& trade : week) week_ids.insert(trade["id"].get<std::int64_t>());
      // The day starts at most 25 hours back, so its trades have to appear in the week as well.
      for (const nlohmann::json& trade : bot["tradesByPeriod"]["day"])
        EXPECT_TRUE(week_ids.contains(trade["id"].get<std::int64_t>()));
      // The general list is the newest 40 trades of the week. The minimum keeps the end iterator
      // inside a week with fewer.
      const std::size_t recent = std::min<std::size_t>(week.size(), 40);
      EXPECT_EQ(bot["trades"], nlohmann::json(std::vector<nlohmann::json>(week.begin(), week.begin() + recent)));
      if (bot["performance"].contains("allTime")) {
        EXPECT_GE(bot["performance"]["allTime"]["tradeCount"], bot["performance"]["week"]["tradeCount"]);
      }
    }
  }
}

TEST(TradingDataMarketDate, FollowsTheNewYorkCalendarDay) {
  // 2025-03-13T02:30:00Z is still the evening of March 12 in New York.
  ServiceHarness service({.start = 1741833000});
  const std::string token = service.sign_in_as("viewer").access_token;
  EXPECT_EQ(service.http().get("/v1/trading/snapshot", token).json()["marketDate"], "2025-03-12");
  // Moves from 22:30 to 00:30 New York time. The UTC date is March 13 at both requests, so a
  // market date taken from UTC would fail the first check.
  service.clock().advance(2 * 3600);
  EXPECT_EQ(service.http().get("/v1/trading/snapshot", token).json()["marketDate"], "2025-03-13");
}

}  // namespace
}  // namespace quarrow::demo::testing
