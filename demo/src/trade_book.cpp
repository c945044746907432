/*
 * Derives simulated trades from the seed, the market prices and the bots' run state. positions()
 * walks the slots of each symbol and asks trade_slot() for at most one trade per slot; that method
 * draws the entry from hashes of a slot key, then replays the price ticks up to now to find the
 * exit. A slot that has fully passed is cached, even when it held no trade, while a current slot
 * is worked out anew on each call. The mutex guards just that cache.
 */
#include "trade_book.h"

#include <algorithm>
#include <cmath>

#include "deterministic_random.h"
#include "new_york_time.h"

namespace quarrow::demo {
namespace {

constexpr double kTradeProbability = 0.6;
constexpr double kRiskFraction = 0.0018;  // stop distance as a share of the price, before volatility

std::int64_t floor_div(std::int64_t value, std::int64_t divisor) {
  const std::int64_t quotient = value / divisor;
  return value % divisor < 0 ? quotient - 1 : quotient;
}

double round_to_step(const Instrument& instrument, double price) {
  return step_price(instrument, std::llround(price * instrument.steps_per_unit));
}

double round_cents(double amount) { return std::round(amount * 100.0) / 100.0; }

// Slots of different symbols of one bot are staggered over the slot length.
std::int64_t slot_phase(const BotDefinition& bot, std::size_t symbol_index) {
  // With a slot length of 3600 and three symbols, the phases are 0, 1200 and 2400 before rounding
  // down to a whole tick.
  const std::int64_t phase =
      bot.trade_slot_seconds * static_cast<std::int64_t>(symbol_index) / static_cast<std::int64_t>(bot.symbols.size());
  return phase - phase % kTickSeconds;
}

}  // namespace

TradeBook::TradeBook(const MarketData& market, const BotFleet& fleet, std::uint64_t seed)
    : market_(market), fleet_(fleet), seed_(seed) {}

// Returns null when the symbol is unknown, the slot draws no trade, or the entry lies in the
// future, before the bot began or while it was not running. Each draw has its own hash number, so
// changing one leaves the others as they were.
std::shared_ptr<const Position> TradeBook::trade_slot(const BotDefinition& bot, std::size_t symbol_index,
                                                      std::int64_t slot, std::int64_t now) const {
  const std::string& symbol = bot.symbols[symbol_index];
  const Instrument* instrument = find_instrument(symbol);
  if (instrument == nullptr) return nullptr;
  const std::uint64_t key = hash_of(seed_, hash_text(bot.id), hash_text(symbol), static_cast<std::uint64_t>(slot));
  if (unit_interval(hash_of(key, 1)) >= kTradeProbability) return nullptr;

  const std::int64_t length = bot.trade_slot_seconds;
  // Entry falls in the first quarter of the slot and the hold limit is half of it, so a trade is
  // over by the three-quarter mark. That lets positions() cache a slot once its end has passed.
  const std::int64_t quarter_ticks = length / 4 / kTickSeconds;
  const std::int64_t entry_time =
      slot * length + slot_phase(bot, symbol_index) +
      static_cast<std::int64_t>(unit_interval(hash_of(key, 2)) * quarter_ticks) * kTickSeconds;
  if (entry_time > now || entry_time < fleet_.began_at(bot) || !fleet_.running_at(bot, entry_time)) return nullptr;

  const std::int64_t hold_limit = length / 2;
  const double entry_price = market_.price_at(*instrument, entry_time);
  // A draw below foresight picks the side by looking ahead to the price halfway through the hold;
  // otherwise a coin flip decides.
  const bool follows_coming_move = unit_interval(hash_of(key, 6)) < bot.foresight;
  const bool is_long = follows_coming_move ? market_.price_at(*instrument, entry_time + hold_limit / 2) > entry_price
                                           : unit_interval(hash_of(key, 3)) < 0.5;
  const double direction = is_long ? 1.0 : -1.0;
  const int quantity =
      instrument->min_quantity +
      static_cast<int>(unit_interval(hash_of(key, 4)) * (instrument->max_quantity - instrument->min_quantity + 1));
  // At a price of 5000 and volatility 1, a draw of 0.5 gives a factor of 1.0 and a stop distance
  // of 9; two price steps are the minimum.
  const double risk =
      std::max(entry_price * kRiskFraction * instrument->volatility * (0.8 + 0.4 * unit_interval(hash_of(key, 5))),
               2.0 / instrument->steps_per_unit);
  const double initial_stop = round_to_step(*instrument, entry_price - direction * risk);
  const double target = round_to_step(*instrument, entry_price + direction * 2.0 * risk);
  const double profit_lock = round_to_step(*instrument, entry_price + direction * 0.5 * risk);

  // Leaves room for eight symbols per slot, with an even id for the entry and the next odd one for
  // the exit: slot 10, symbol 1 gives 162 and 163.
  const std::int64_t id = slot * 16 + static_cast<std::int64_t>(symbol_index) * 2;
  const std::string run_id = bot.id + "-" + format_date(new_york_date(entry_time));
  Position position{.entry = {.id = id,
                              .run_id = run_id,
                              .symbol = symbol,
                              .time = entry_time,
                              .is_entry = true,
                              .is_long = is_long,
                              .price = entry_price,
                              .quantity = quantity,
                              .pnl = std::nullopt,
                              .reason = is_long ? bot.long_entry_reason : bot.short_entry_reason,
                              .stop_loss = initial_stop,
                              .take_profit = target,
                              .requested_price = std::nullopt},
                    .exit = std::nullopt};

  // Closing sets the entry's pnl to 0 and puts the result on the exit; an open trade has no entry
  // pnl. A long from 100 filled at 98 with quantity 2 and point value 5 gives -20.
  auto close_at = [&](std::int64_t time, double fill, double requested, std::string reason) {
    position.entry.pnl = 0.0;
    position.exit =
        TradeEvent{.id = id + 1,
                   .run_id = run_id,
                   .symbol = symbol,
                   .time = time,
                   .is_entry = false,
                   .is_long = is_long,
                   .price = fill,
                   .quantity = quantity,
                   .pnl = round_cents((fill - entry_price) * direction * quantity * instrument->point_value),
                   .reason = std::move(reason),
                   .stop_loss = std::nullopt,
                   .take_profit = std::nullopt,
                   .requested_price = requested};
  };

  double stop = initial_stop;
  bool stop_moved = false;
  const std::int64_t last_tick = std::min(entry_time + hold_limit, now);
  market_.for_each_tick(*instrument, entry_time + kTickSeconds, last_tick + 1, [&](std::int64_t time, double price) {
    const double gain = (price - entry_price) * direction;
    // The stop is tested before target and time. It fills at the tick's price, which may be worse
    // than the stop level, while a target fills exactly at its level.
    if ((price - stop) * direction <= 0.0) {
      close_at(time, price, stop, stop_moved ? "Stop moved into profit was hit" : "Stop loss hit");
    } else if ((price - target) * direction >= 0.0) {
      close_at(time, target, target, "Take profit reached");
    } else if (time == entry_time + hold_limit) {
      close_at(time, price, price, "Time exit after " + std::to_string(hold_limit / 60) + " minutes");
    } else if (bot.moves_stop_into_profit && !stop_moved && gain >= risk) {
      // Takes effect from the next tick. For a long at 100 with risk 2, reaching 102 moves the
      // stop from 98 to 101.
      stop = profit_lock;
      stop_moved = true;
    }
    return !position.exit;
  });
  if (!position.exit) {
    position.unrealised_pnl = round_cents((market_.price_at(*instrument, now) - entry_price) * direction * quantity *
                                          instrument->point_value);
  }
  return std::make_shared<const Position>(std::move(position));
}

PositionList TradeBook::positions(const BotDefinition& bot, std::int64_t from, std::int64_t now) const {
  PositionList result;
  const std::int64_t length = bot.trade_slot_seconds;
  for (std::size_t symbol_index = 0; symbol_index < bot.symbols.size(); ++symbol_index) {
    const std::int64_t phase = slot_phase(bot, symbol_index);
    for (std::int64_t slot = floor_div(from - phase, length); slot <= floor_div(now - phase, length); ++slot) {
      // The key holds the address of the definition, so a copy of the same bot would miss the
      // entries already cached.
      const auto key = std::make_tuple(&bot, symbol_index, slot);
      const bool finished = (slot + 1) * length + phase <= now;
      std::shared_ptr<const Position> position;
      bool known = false;
      if (finished) {
        std::lock_guard lock(cache_mutex_);
        // A cached null means the slot held no trade, hence the separate known flag.
        if (auto it = finished_slots_.find(key); it != finished_slots_.end()) {
          position = it->second;
          known = true;
        }
      }
      if (!known) {
        // Runs without the lock; if two threads work out the same slot, emplace keeps the first
        // entry.
        position = trade_slot(bot, symbol_index, slot, now);
        if (finished) {
          std::lock_guard lock(cache_mutex_);
          finished_slots_.emplace(key, position);
        }
      }
      // The slot that contains from can have its entry before from, and such a trade is left out.
      if (position && position->entry.time >= from) result.push_back(std::move(position));
    }
  }
  std::sort(result.begin(), result.end(), [](const auto& a, const auto& b) {
    return a->entry.time != b->entry.time ? a->entry.time < b->entry.time : a->entry.id < b->entry.id;
  });
  return result;
}

}  // namespace quarrow::demo
