/*
 * Prices an instrument at any instant by computing the whole UTC day around it and picking one
 * tick. Public calls turn seconds into tick indexes, visit_ticks splits the index range by day,
 * and day_path supplies each day's prices from a cache or generates them. Prices stay whole steps
 * until step_price converts them for the caller. The cache is the one mutable state and has its
 * own mutex; dropping an entry costs time but changes no price, because generation depends on the
 * seed, the instrument and the day alone.
 */
#include "market_data.h"

#include <algorithm>
#include <cmath>

#include "deterministic_random.h"

namespace quarrow::demo {
namespace {

constexpr std::int64_t kTicksPerDay = 86400 / kTickSeconds;
// Counts day paths across all instruments together. A path has 8640 four-byte steps, so a full
// cache holds roughly 14 MB.
constexpr std::size_t kCachedDays = 400;

// Daily anchors: an autoregressive walk, truncated where the weights have decayed below 1 %.
constexpr double kAnchorPersistence = 0.97;
constexpr int kAnchorTerms = 150;
constexpr double kDailyLogVolatility = 0.012;
// Intraday walk: about 2 % over a day before bridging.
const double kTickLogVolatility = 0.02 / std::sqrt(static_cast<double>(kTicksPerDay));

// The stream number is part of the hash input, so the anchor and tick sequences of the same symbol
// and day differ.
constexpr std::uint64_t kAnchorStream = 1;
constexpr std::uint64_t kTickStream = 2;

// Division in C++ rounds towards zero, which would put times before 1970 in the wrong tick or day:
// -1 / 10 gives 0 with remainder -1, corrected here to -1. The divisor must be positive.
std::int64_t floor_div(std::int64_t value, std::int64_t divisor) {
  const std::int64_t quotient = value / divisor;
  return value % divisor < 0 ? quotient - 1 : quotient;
}

std::int64_t ceil_div(std::int64_t value, std::int64_t divisor) { return -floor_div(-value, divisor); }

// Collects open, high, low and close in one pass. Ticks must be added oldest first, since the
// first one sets open and the latest one overwrites close.
struct StepRange {
  std::int32_t open = 0;
  std::int32_t high = 0;
  std::int32_t low = 0;
  std::int32_t close = 0;
  bool empty = true;

  void add(std::int32_t steps) {
    if (empty) {
      open = high = low = steps;
      empty = false;
    }
    high = std::max(high, steps);
    low = std::min(low, steps);
    close = steps;
  }
};

}  // namespace

MarketData::MarketData(std::uint64_t seed) : seed_(seed) {}

// Sums the day's own random step and those of the 149 days before it, each weighted 0.97 times the
// one after it. Neighbouring days share nearly all their steps, so their levels lie close
// together.
double MarketData::anchor_level(std::uint64_t symbol_key, std::int64_t day) const {
  double level = 0.0;
  double weight = 1.0;
  for (int lag = 0; lag < kAnchorTerms; ++lag) {
    level += weight * kDailyLogVolatility *
             unit_variance_step(hash_of(seed_, symbol_key, kAnchorStream, static_cast<std::uint64_t>(day - lag)));
    weight *= kAnchorPersistence;
  }
  return level;
}

MarketData::DayPath MarketData::generate_day_path(const Instrument& instrument, std::int64_t day) const {
  const std::uint64_t symbol_key = hash_text(instrument.symbol);
  const double start = anchor_level(symbol_key, day);
  const double end = anchor_level(symbol_key, day + 1);

  // One splitmix64 sequence per symbol and day.
  std::uint64_t state = hash_of(seed_, symbol_key, kTickStream, static_cast<std::uint64_t>(day));
  std::vector<double> walk(kTicksPerDay + 1, 0.0);
  for (std::int64_t k = 0; k < kTicksPerDay; ++k) {
    state += 0x9e3779b97f4a7c15ULL;
    walk[k + 1] = walk[k] + kTickLogVolatility * unit_variance_step(mix64(state));
  }

  DayPath path(kTicksPerDay);
  for (std::int64_t k = 0; k < kTicksPerDay; ++k) {
    const double fraction = static_cast<double>(k) / kTicksPerDay;
    // Subtracting the walk's final value in proportion to the time passed pins both ends: the
    // level is exactly start at k = 0 and would reach end at fraction 1. That is the next day's
    // start, so prices do not jump at midnight.
    const double level = start + fraction * (end - start) + walk[k] - fraction * walk[kTicksPerDay];
    const double price = instrument.base_price * std::exp(instrument.volatility * level);
    path[k] = static_cast<std::int32_t>(std::llround(price * instrument.steps_per_unit));
  }
  return path;
}

std::shared_ptr<const MarketData::DayPath> MarketData::day_path(const Instrument& instrument, std::int64_t day) const {
  const auto key = std::make_pair(hash_text(instrument.symbol), day);
  {
    std::lock_guard lock(cache_mutex_);
    if (auto it = cache_.find(key); it != cache_.end()) return it->second;
  }
  // Generated without the lock, so other threads can use the cache meanwhile. Two threads may
  // compute the same day; the first to insert wins and the other returns the stored, identical
  // path.
  auto path = std::make_shared<const DayPath>(generate_day_path(instrument, day));
  std::lock_guard lock(cache_mutex_);
  auto [it, inserted] = cache_.emplace(key, path);
  if (inserted) {
    // Queued only on insertion, so the queue and the map hold the same keys. The oldest insertion
    // is evicted, however recently it was read; a caller still using that path keeps it alive
    // through its shared_ptr.
    cache_order_.push_back(key);
    if (cache_order_.size() > kCachedDays) {
      cache_.erase(cache_order_.front());
      cache_order_.pop_front();
    }
  }
  return it->second;
}

template <typename Visit>
void MarketData::visit_ticks(const Instrument& instrument, std::int64_t first_tick, std::int64_t end_tick,
                             Visit&& visit) const {
  std::int64_t tick = first_tick;
  while (tick < end_tick) {
    const std::int64_t day = floor_div(tick, kTicksPerDay);
    const auto path = day_path(instrument, day);
    const std::int64_t day_end = std::min(end_tick, (day + 1) * kTicksPerDay);
    for (; tick < day_end; ++tick) {
      if (!visit(tick, (*path)[tick - day * kTicksPerDay])) return;
    }
  }
}

double MarketData::price_at(const Instrument& instrument, std::int64_t utc_seconds) const {
  const std::int64_t tick = floor_div(utc_seconds, kTickSeconds);
  double price = 0.0;
  visit_ticks(instrument, tick, tick + 1, [&](std::int64_t, std::int32_t steps) {
    price = step_price(instrument, steps);
    // The range holds a single tick, and false ends the visit after it.
    return false;
  });
  return price;
}

void MarketData::for_each_tick(const Instrument& instrument, std::int64_t from, std::int64_t to,
                               const std::function<bool(std::int64_t, double)>& visit) const {
  // Rounding both ends up keeps the range half-open: from 5 to 25 gives ticks 1 and 2, at 10 and
  // 20 seconds.
  visit_ticks(
      instrument, ceil_div(from, kTickSeconds), ceil_div(to, kTickSeconds),
      [&](std::int64_t tick, std::int32_t steps) { return visit(tick * kTickSeconds, step_price(instrument, steps)); });
}

std::optional<Candle> MarketData::bar(const Instrument& instrument, Timeframe timeframe, std::int64_t start,
                                      std::int64_t now) const {
  // The end is exclusive, so now + 1 lets a tick that falls exactly on now count.
  const std::int64_t end = std::min(shift_bars(timeframe, start, 1), now + 1);
  StepRange range;
  visit_ticks(instrument, ceil_div(start, kTickSeconds), ceil_div(end, kTickSeconds),
              [&](std::int64_t, std::int32_t steps) {
                range.add(steps);
                return true;
              });
  if (range.empty) return std::nullopt;
  return Candle{start, step_price(instrument, range.open), step_price(instrument, range.high),
                step_price(instrument, range.low), step_price(instrument, range.close)};
}

std::vector<Candle> MarketData::bars(const Instrument& instrument, Timeframe timeframe, std::int64_t first_start,
                                     std::size_t count, std::int64_t now) const {
  std::vector<Candle> result;
  for (std::int64_t start = first_start; result.size() < count && start <= now;
       start = shift_bars(timeframe, start, 1)) {
    // An interval without ticks is skipped and does not count towards the limit.
    if (auto candle = bar(instrument, timeframe, start, now)) result.push_back(*candle);
  }
  return result;
}

}  // namespace quarrow::demo
