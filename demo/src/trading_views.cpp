/*
 * Turns positions, candles and fleet state into the JSON that the trading routes send. The
 * snapshot handles one bot after another, fetching a bot's positions once and deriving its equity,
 * performance and trade lists from them; the chart first settles a window of bars and then picks
 * the trades inside it. The caller passes the present time in, so everything in one answer refers
 * to the same second. Event lists hold pointers into a PositionList, which must therefore stay
 * alive until trade_list has copied them into JSON.
 */
#include "trading_views.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "new_york_time.h"
#include "performance.h"

namespace quarrow::demo {
namespace {

constexpr std::size_t kSnapshotCandles = 120;
// Caps only the snapshot's "trades" list; the lists under "tradesByPeriod" are not cut.
constexpr std::size_t kRecentTrades = 40;
// A rolling 604800 seconds back from now, not a calendar week.
constexpr std::int64_t kWeek = 7 * 86400;
constexpr std::string_view kSourceInterval = "1m";

// Finer bars cover less time: without gaps, 360 one-minute bars span 6 hours, 288 five-minute bars
// 24 hours and 168 hourly bars 7 days.
std::size_t chart_bar_count(Timeframe timeframe) {
  switch (timeframe) {
    case Timeframe::minute1:
      return 360;
    case Timeframe::minute5:
      return 288;
    case Timeframe::minute15:
      return 192;
    case Timeframe::hour1:
      return 168;
    case Timeframe::day1:
      return 90;
  }
  // Reached only by a value outside the enumerators; a timeframe added to the enum needs its own
  // case above.
  return 0;
}

// Entries and exits of the positions whose time lies in [from, to), newest first.
std::vector<const TradeEvent*> events_between(const PositionList& positions, std::int64_t from, std::int64_t to,
                                              std::string_view symbol = {}) {
  std::vector<const TradeEvent*> events;
  auto take = [&](const TradeEvent& event) {
    // The upper bound is exclusive, so callers pass now + 1 to include an event at now. An empty
    // symbol matches every symbol.
    if (event.time >= from && event.time < to && (symbol.empty() || event.symbol == symbol)) events.push_back(&event);
  };
  // Entry and exit are tested separately, so an exit inside the range is listed even when its
  // entry lies before it.
  for (const auto& position : positions) {
    take(position->entry);
    if (position->exit) take(*position->exit);
  }
  // Equal times fall back to the higher id first, since std::sort alone gives no fixed order for
  // ties.
  std::sort(events.begin(), events.end(), [](const TradeEvent* a, const TradeEvent* b) {
    return a->time != b->time ? a->time > b->time : a->id > b->id;
  });
  return events;
}

// Keeps the first `limit` events, which are the newest when the list comes from events_between.
nlohmann::json trade_list(const std::vector<const TradeEvent*>& events, std::size_t limit = SIZE_MAX) {
  nlohmann::json list = nlohmann::json::array();
  for (const TradeEvent* event : events) {
    if (list.size() == limit) break;
    list.push_back(trade_json(*event));
  }
  return list;
}

}  // namespace

nlohmann::json candle_json(const Candle& candle) {
  return {{"time", format_utc_time(candle.time)},
          {"open", candle.open},
          {"high", candle.high},
          {"low", candle.low},
          {"close", candle.close}};
}

nlohmann::json trade_json(const TradeEvent& trade) {
  const char* direction = trade.is_long ? "long" : "short";
  // Opening a long and closing a short both buy. A short's exit has is_entry false and is_long
  // false, which are equal, so BUY; a long's exit has false and true, so SELL.
  const bool buys = trade.is_entry == trade.is_long;
  // The candle time drops the seconds within the minute, so 125 becomes 120. A missing pnl is
  // written as null, unlike the optional prices below, whose keys are left out.
  nlohmann::json record{{"id", trade.id},
                        {"runId", trade.run_id},
                        {"symbol", trade.symbol},
                        {"time", format_utc_time(trade.time)},
                        {"candleTime", format_utc_time(trade.time - trade.time % 60)},
                        {"intent", std::string(trade.is_entry ? "enter_" : "exit_") + direction},
                        {"side", buys ? "BUY" : "SELL"},
                        {"price", trade.price},
                        {"quantity", trade.quantity},
                        {"pnl", trade.pnl ? nlohmann::json(*trade.pnl) : nlohmann::json(nullptr)},
                        {"reason", trade.reason}};
  if (trade.stop_loss) record["stopLoss"] = *trade.stop_loss;
  if (trade.take_profit) record["takeProfit"] = *trade.take_profit;
  if (trade.requested_price) record["requestedPrice"] = *trade.requested_price;
  return record;
}

// Only references are kept, so the market, fleet and trade book must outlive this object.
TradingViews::TradingViews(const MarketData& market, const BotFleet& fleet, const TradeBook& trades)
    : market_(market), fleet_(fleet), trades_(trades) {}

nlohmann::json TradingViews::snapshot(std::int64_t now) const {
  nlohmann::json bots = nlohmann::json::array();
  for (const BotDefinition& bot : fleet_.definitions()) bots.push_back(bot_snapshot(bot, now));
  return {{"bots", std::move(bots)}, {"marketDate", format_date(new_york_date(now))}};
}

nlohmann::json TradingViews::bot_snapshot(const BotDefinition& bot, std::int64_t now) const {
  // Fetched from the bot's start, not just the last week, because equity builds on all its earlier
  // results.
  const PositionList positions = trades_.positions(bot, fleet_.began_at(bot), now);
  // The day begins at midnight in New York, whereas the week is counted back from this very
  // second.
  const std::int64_t day_start = new_york_midnight(new_york_date(now));
  const std::int64_t week_start = now - kWeek;

  nlohmann::json candles = nlohmann::json::object();
  for (const std::string& symbol : bot.symbols) {
    nlohmann::json bars = nlohmann::json::array();
    // A symbol without an instrument still gets its key, with an empty array.
    if (const Instrument* instrument = find_instrument(symbol)) {
      // The current bar is one of the 120, so the first lies 119 bars back.
      const std::int64_t first = shift_bars(Timeframe::minute1, bar_start(Timeframe::minute1, now),
                                            -static_cast<std::int64_t>(kSnapshotCandles - 1));
      for (const Candle& candle : market_.bars(*instrument, Timeframe::minute1, first, kSnapshotCandles, now)) {
        bars.push_back(candle_json(candle));
      }
    }
    candles[symbol] = std::move(bars);
  }

  // Starts from the realised result and adds open positions at the latest price: 10000 with 50
  // realised and 20 lost on an open position gives 10030.
  double equity = realised_equity(positions, bot.starting_equity, now + 1);
  for (const auto& position : positions) {
    if (!position->exit) equity += position->unrealised_pnl;
  }

  nlohmann::json performance{{"day", performance_json(measure_period(positions, bot.starting_equity, day_start))},
                             {"week", performance_json(measure_period(positions, bot.starting_equity, week_start))}};
  if (bot.reports_all_time) {
    performance["allTime"] = performance_json(measure_period(positions, bot.starting_equity, fleet_.began_at(bot)));
  }

  const BotState state = fleet_.state(bot);
  // Rounded down to a whole tick, so the update time moves in steps of kTickSeconds.
  const std::int64_t latest_tick = now - now % kTickSeconds;
  const std::vector<const TradeEvent*> week_events = events_between(positions, week_start, now + 1);
  // A bot in error reports the time its state began instead of the latest tick. Equity is rounded
  // to two decimals: 100.456 becomes 100.46.
  return {{"id", bot.id},
          {"name", bot.name},
          {"status", status_name(state.status)},
          {"label", fleet_.label(bot)},
          {"strategy", bot.strategy},
          {"symbols", bot.symbols},
          {"candles", std::move(candles)},
          {"trades", trade_list(week_events, kRecentTrades)},
          {"tradesByPeriod",
           {{"day", trade_list(events_between(positions, day_start, now + 1))}, {"week", trade_list(week_events)}}},
          {"interval", kSourceInterval},
          {"updatedAt", format_utc_time(state.status == BotStatus::error ? state.since : latest_tick)},
          {"equity", std::round(equity * 100.0) / 100.0},
          {"performance", std::move(performance)},
          {"settings", fleet_.settings(bot)}};
}

nlohmann::json TradingViews::chart(const BotDefinition& bot, const Instrument& instrument, Timeframe timeframe,
                                   std::optional<std::int64_t> focus, std::int64_t now) const {
  const auto count = static_cast<std::int64_t>(chart_bar_count(timeframe));
  const std::int64_t current = bar_start(timeframe, now);
  std::int64_t first = shift_bars(timeframe, current, -(count - 1));
  if (focus) {
    // A focus in the future is pulled back to now; half the bar count then goes before the bar
    // that holds it.
    const std::int64_t centred = shift_bars(timeframe, bar_start(timeframe, std::min(*focus, now)), -(count / 2));
    // The earlier start wins, so a recent focus does not push the window past the present. With
    // 360 one-minute bars, a focus 60 bars back would start at 240, so 359 is used; a focus 1000
    // bars back starts at 1180.
    first = std::min(centred, first);
  }
  const std::vector<Candle> bars = market_.bars(instrument, timeframe, first, static_cast<std::size_t>(count), now);

  nlohmann::json candles = nlohmann::json::array();
  for (const Candle& candle : bars) candles.push_back(candle_json(candle));
  nlohmann::json trades = nlohmann::json::array();
  // Without bars there is no window end to compute, and back() on an empty vector is undefined.
  if (!bars.empty()) {
    // The window closes where the bar after the last would start, or just after now while that bar
    // is still running.
    const std::int64_t window_end = std::min(shift_bars(timeframe, bars.back().time, 1), now + 1);
    // Looks one trade slot further back to catch positions entered before the window that exit
    // inside it; events_between then drops the early entries.
    const PositionList positions =
        trades_.positions(bot, std::max(first - bot.trade_slot_seconds, fleet_.began_at(bot)), now);
    trades = trade_list(events_between(positions, first, window_end, instrument.symbol));
  }
  return {{"candles", std::move(candles)}, {"trades", std::move(trades)}, {"sourceInterval", kSourceInterval}};
}

}  // namespace quarrow::demo
