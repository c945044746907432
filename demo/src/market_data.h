#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "instruments.h"
#include "timeframe.h"

// Generated prices: one tick every kTickSeconds per instrument, a pure function of the seed and
// the tick's time. Each UTC day is a random walk bridged between two daily anchor levels (a
// mean-reverting walk over days), so any instant can be priced without replaying history. Bars
// of every timeframe are the first, highest, lowest and last tick of their interval, so a higher
// timeframe's bar equals the aggregate of the lower timeframe's bars it spans; the current bar
// holds only the ticks up to now and grows as time passes.
namespace quarrow::demo {

inline constexpr std::int64_t kTickSeconds = 10;

struct Candle {
  std::int64_t time;  // start of the bar, Unix seconds
  double open;
  double high;
  double low;
  double close;
};

class MarketData {
 public:
  explicit MarketData(std::uint64_t seed);

  // Price of the last tick at or before the instant.
  double price_at(const Instrument& instrument, std::int64_t utc_seconds) const;

  // Calls visit(tick time, price) for every tick in [from, to), oldest first, until it returns false.
  void for_each_tick(const Instrument& instrument, std::int64_t from, std::int64_t to,
                     const std::function<bool(std::int64_t, double)>& visit) const;

  // The bar that starts at `start`, from its ticks up to `now`; none when it has no tick yet.
  std::optional<Candle> bar(const Instrument& instrument, Timeframe timeframe, std::int64_t start,
                            std::int64_t now) const;

  // Up to `count` consecutive bars from the bar starting at `first_start`, ending at the latest
  // bar that has begun by `now`.
  std::vector<Candle> bars(const Instrument& instrument, Timeframe timeframe, std::int64_t first_start,
                           std::size_t count, std::int64_t now) const;

 private:
  using DayPath = std::vector<std::int32_t>;  // price steps of each tick of one UTC day

  std::shared_ptr<const DayPath> day_path(const Instrument& instrument, std::int64_t day) const;
  DayPath generate_day_path(const Instrument& instrument, std::int64_t day) const;
  double anchor_level(std::uint64_t symbol_key, std::int64_t day) const;

  // Visits the price steps of the ticks with index in [first_tick, end_tick).
  template <typename Visit>
  void visit_ticks(const Instrument& instrument, std::int64_t first_tick, std::int64_t end_tick, Visit&& visit) const;

  std::uint64_t seed_;
  mutable std::mutex cache_mutex_;
  mutable std::map<std::pair<std::uint64_t, std::int64_t>, std::shared_ptr<const DayPath>> cache_;
  mutable std::deque<std::pair<std::uint64_t, std::int64_t>> cache_order_;
};

}  // namespace quarrow::demo
