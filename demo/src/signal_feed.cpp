/*
 * Derives trade signals instead of storing them: recent() hashes seed, bot id and slot number into
 * a key for each slot that can touch the window, then takes time, symbol, side, size and
 * protection from separately numbered hashes of that key. Signals made by issue() are kept in a
 * list under a mutex, and recent() merges those inside the window before it sorts and cuts. Both
 * paths build their JSON through signal_record.
 */
#include "signal_feed.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "deterministic_random.h"
#include "new_york_time.h"

namespace quarrow::demo {
namespace {

constexpr std::int64_t kWindowSeconds = 10 * 60;
constexpr std::size_t kMaxSignals = 50;
constexpr double kRiskFraction = 0.0018;

// Rounds down for negative values too, where plain division rounds toward zero: -1 by 600 gives
// -1, not 0. The divisor must be positive.
std::int64_t floor_div(std::int64_t value, std::int64_t divisor) {
  const std::int64_t quotient = value / divisor;
  return value % divisor < 0 ? quotient - 1 : quotient;
}

double round_to_step(const Instrument& instrument, double price) {
  return step_price(instrument, std::llround(price * instrument.steps_per_unit));
}

struct Protection {
  bool stop_loss;
  bool take_profit;
};

nlohmann::json signal_record(std::string id, const BotDefinition& bot, const Instrument& instrument, bool buy,
                             double price, int quantity, Protection protection, std::int64_t time) {
  const double direction = buy ? 1.0 : -1.0;
  // Stop distance: a price of 5000 at volatility 1 gives 9, and the target lies twice as far away,
  // at 18. The floor of two price steps keeps the stop off the entry price when the price is
  // small.
  const double risk = std::max(price * kRiskFraction * instrument.volatility, 2.0 / instrument.steps_per_unit);
  const auto level = [&](bool present, double distance) {
    return present ? nlohmann::json(round_to_step(instrument, price + direction * distance)) : nlohmann::json(nullptr);
  };
  return {{"id", std::move(id)},
          {"botId", bot.id},
          {"botName", bot.name},
          {"side", buy ? "BUY" : "SELL"},
          {"symbol", instrument.symbol},
          {"price", price},
          {"quantity", quantity},
          {"stopLoss", level(protection.stop_loss, -risk)},
          {"takeProfit", level(protection.take_profit, 2.0 * risk)},
          {"time", format_utc_time(time)}};
}

}  // namespace

SignalFeed::SignalFeed(const MarketData& market, const BotFleet& fleet, std::uint64_t seed)
    : market_(market), fleet_(fleet), seed_(seed) {}

nlohmann::json SignalFeed::recent(std::int64_t now) const {
  std::vector<Signal> signals;
  const std::int64_t window_start = now - kWindowSeconds;
  for (const BotDefinition& bot : fleet_.definitions()) {
    const std::int64_t period = bot.signal_period_seconds;
    for (std::int64_t slot = floor_div(window_start, period); slot <= floor_div(now, period); ++slot) {
      const std::uint64_t key = hash_of(seed_, hash_text(bot.id), static_cast<std::uint64_t>(slot));
      // The instant lies in the first half of the slot: with a period of 600, slot 3 yields a time
      // from 1800 to below 2100. Slots at the edges of the window can therefore fall outside it,
      // which the next check sorts out.
      const std::int64_t time =
          slot * period + static_cast<std::int64_t>(unit_interval(hash_of(key, 1)) * (period / 2));
      if (time <= window_start || time > now || !fleet_.running_at(bot, time)) continue;

      const auto symbol_index = static_cast<std::size_t>(hash_of(key, 2) % bot.symbols.size());
      const Instrument* instrument = find_instrument(bot.symbols[symbol_index]);
      if (instrument == nullptr) continue;
      const bool buy = unit_interval(hash_of(key, 3)) < 0.5;
      const int quantity =
          unit_interval(hash_of(key, 4)) < 0.2
              ? 1
              : instrument->min_quantity + static_cast<int>(unit_interval(hash_of(key, 5)) *
                                                            (instrument->max_quantity - instrument->min_quantity + 1));
      // Some signals come without a target, a few without any stop or target.
      const double protection = unit_interval(hash_of(key, 6));
      // A draw of 0.1 leaves both levels null, 0.2 gives a stop only, and 0.5 gives both.
      signals.push_back(
          {time, signal_record(bot.id + "-" + std::to_string(slot), bot, *instrument, buy,
                               market_.price_at(*instrument, time), quantity,
                               {.stop_loss = protection >= 0.15, .take_profit = protection >= 0.3}, time)});
    }
  }
  {
    std::lock_guard lock(issued_mutex_);
    for (const Signal& signal : issued_) {
      if (signal.time > window_start && signal.time <= now) signals.push_back(signal);
    }
  }
  // The cut below keeps the first entries, so the newest must lead; ids break ties to keep the
  // order the same between calls.
  std::sort(signals.begin(), signals.end(), [](const Signal& a, const Signal& b) {
    if (a.time != b.time) return a.time > b.time;
    return a.record["id"].get<std::string>() > b.record["id"].get<std::string>();
  });
  if (signals.size() > kMaxSignals) signals.resize(kMaxSignals);

  nlohmann::json list = nlohmann::json::array();
  for (Signal& signal : signals) list.push_back(std::move(signal.record));
  return {{"signals", std::move(list)}};
}

nlohmann::json SignalFeed::issue(const BotDefinition& bot, const Instrument& instrument, bool buy, std::int64_t now) {
  std::lock_guard lock(issued_mutex_);
  // The number comes from the list size under the lock, and the list only grows, so issued ids do
  // not repeat.
  nlohmann::json record = signal_record(bot.id + "-issued-" + std::to_string(issued_.size() + 1), bot, instrument, buy,
                                        market_.price_at(instrument, now), instrument.min_quantity,
                                        {.stop_loss = true, .take_profit = true}, now);
  issued_.push_back({now, record});
  return record;
}

}  // namespace quarrow::demo
