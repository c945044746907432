/*
 * Checks generated candles against each other instead of against stored prices: a longer bar must
 * equal the shorter bars inside it, and the close of an unfinished bar must equal the price at
 * that moment. Bars are requested together with a current time, which decides whether the last one
 * is still growing. Prices follow from the seed, so separate MarketData objects can be compared
 * directly.
 */
#include "market_data.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "new_york_time.h"

namespace quarrow::demo {
namespace {

using namespace std::chrono;

const Instrument& es() { return *find_instrument("ES=F"); }

// The bars must be non-empty and in time order, because the open comes from the first and the
// close from the last.
Candle aggregate(const std::vector<Candle>& bars) {
  Candle result{bars.front().time, bars.front().open, bars.front().high, bars.front().low, bars.back().close};
  for (const Candle& bar : bars) {
    result.high = std::max(result.high, bar.high);
    result.low = std::min(result.low, bar.low);
  }
  return result;
}

void expect_same_bar(const Candle& actual, const Candle& expected) {
  EXPECT_EQ(actual.time, expected.time);
  EXPECT_EQ(actual.open, expected.open);
  EXPECT_EQ(actual.high, expected.high);
  EXPECT_EQ(actual.low, expected.low);
  EXPECT_EQ(actual.close, expected.close);
}

// Every bar of `higher` equals the aggregate of the `lower` bars that start inside it.
void expect_higher_aggregates_lower(const MarketData& market, Timeframe higher, Timeframe lower, std::int64_t first,
                                    std::size_t count, std::int64_t now) {
  for (const Candle& bar : market.bars(es(), higher, first, count, now)) {
    const std::int64_t end = shift_bars(higher, bar.time, 1);
    std::vector<Candle> parts;
    // Stops at now because a bar that has not begun has no value to dereference, so a current bar
    // is built from the parts started so far. Steps go through shift_bars since New York days
    // differ in length.
    for (std::int64_t start = bar.time; start < end && start <= now; start = shift_bars(lower, start, 1)) {
      parts.push_back(*market.bar(es(), lower, start, now));
    }
    SCOPED_TRACE(format_utc_time(bar.time));
    expect_same_bar(bar, aggregate(parts));
  }
}

TEST(MarketData, HigherTimeframesAggregateLowerOnesIncludingTheCurrentBar) {
  const MarketData market(7);
  const std::int64_t now = 1741793425;  // 2025-03-12T15:30:25Z
  // The range starts 12 five-minute bars back, which makes the 13th bar the current one. It began
  // at 15:30:00, so at 15:30:25 it consists of a single minute bar.
  expect_higher_aggregates_lower(market, Timeframe::minute5, Timeframe::minute1,
                                 bar_start(Timeframe::minute5, now) - 3600, 13, now);
  expect_higher_aggregates_lower(market, Timeframe::hour1, Timeframe::minute15,
                                 bar_start(Timeframe::hour1, now) - 6 * 3600, 7, now);
}

TEST(MarketData, DayBarsAggregateTheHoursOfTheNewYorkDayAcrossClockChanges) {
  const MarketData market(7);
  const std::int64_t march_9 = new_york_midnight(2025y / March / 9);  // 23 hours long
  // The first day is built from 23 hour bars and the second from 24. Both have ended by the time
  // given, 72 hours after the start.
  expect_higher_aggregates_lower(market, Timeframe::day1, Timeframe::hour1, march_9, 2, march_9 + 3 * 86400);
}

TEST(MarketData, CurrentBarGrowsWithTimeAndFinishedBarsNeverChange) {
  const MarketData market(7);
  const std::int64_t start = 1741793400;
  const Candle early = *market.bar(es(), Timeframe::minute1, start, start + 20);
  const Candle later = *market.bar(es(), Timeframe::minute1, start, start + 50);
  EXPECT_EQ(later.open, early.open);
  EXPECT_GE(later.high, early.high);
  EXPECT_LE(later.low, early.low);
  EXPECT_EQ(early.close, market.price_at(es(), start + 20));
  EXPECT_EQ(later.close, market.price_at(es(), start + 50));

  expect_same_bar(*market.bar(es(), Timeframe::minute1, start, start + 60),
                  *market.bar(es(), Timeframe::minute1, start, start + 86400));
  EXPECT_FALSE(market.bar(es(), Timeframe::minute1, start + 60, start + 59).has_value());
}

TEST(MarketData, PricesDependOnlyOnTheSeedAndLieOnTheInstrumentsPriceSteps) {
  const MarketData market(7);
  const MarketData same_seed(7);
  const MarketData other_seed(8);
  bool differs = false;
  // 370 is not a multiple of 60, so the ten samples fall on varying seconds within the minute.
  for (std::int64_t t = 1741793400; t < 1741793400 + 3600; t += 370) {
    const double price = market.price_at(es(), t);
    EXPECT_EQ(price, same_seed.price_at(es(), t));
    EXPECT_EQ(price * 4, std::round(price * 4)) << price;  // quarter points
    EXPECT_GT(price, 0);
    differs = differs || price != other_seed.price_at(es(), t);
  }
  EXPECT_TRUE(differs);
  const double share = market.price_at(*find_instrument("AAPL"), 1741793400);
  // Most cent values have no exact binary form, unlike quarters, so a small tolerance is needed.
  EXPECT_NEAR(share * 100, std::round(share * 100), 1e-6);
}

}  // namespace
}  // namespace quarrow::demo
