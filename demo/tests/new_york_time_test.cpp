/*
 * Checks the conversion from UTC seconds to New York offsets and dates, and the bar boundaries
 * built on it. The date tests and four of the offset cases sit on both sides of a change, one
 * second apart. The day bar tests then take New York midnights as bar starts and measure the
 * distance to the neighbouring ones. No clock is read, so the results do not depend on when the
 * tests run.
 */
#include "new_york_time.h"

#include <gtest/gtest.h>

#include <chrono>

#include "timeframe.h"

namespace quarrow::demo {
namespace {

using namespace std::chrono;

// Day and time of day are both UTC. The parts are simply added to the seconds at 00:00 of the day,
// without a range check.
std::int64_t at(year_month_day day, int hour, int minute, int second) {
  return duration_cast<seconds>(sys_days{day}.time_since_epoch()).count() + hour * 3600 + minute * 60 + second;
}

TEST(NewYorkTime, OffsetChangesAtTheUnitedStatesTransitionInstants) {
  const struct {
    std::int64_t utc;
    int offset;
  } cases[] = {
      {at(2025y / March / 9, 6, 59, 59), -5 * 3600},     // 01:59:59 EST
      {at(2025y / March / 9, 7, 0, 0), -4 * 3600},       // 03:00:00 EDT
      {at(2025y / November / 2, 5, 59, 59), -4 * 3600},  // 01:59:59 EDT
      {at(2025y / November / 2, 6, 0, 0), -5 * 3600},    // 01:00:00 EST
      {at(2024y / March / 10, 7, 0, 0), -4 * 3600},     {at(2025y / July / 1, 12, 0, 0), -4 * 3600},
      {at(2025y / January / 15, 12, 0, 0), -5 * 3600},
  };
  for (const auto& [utc, offset] : cases) {
    EXPECT_EQ(new_york_utc_offset(utc), offset) << format_utc_time(utc);
  }
}

TEST(NewYorkTime, MarketDateTurnsAtNewYorkMidnight) {
  // Midnight is 04:00Z in daylight time and 05:00Z in standard time, so the last second of the old
  // date differs between March and January.
  EXPECT_EQ(format_date(new_york_date(at(2025y / March / 13, 3, 59, 59))), "2025-03-12");
  EXPECT_EQ(format_date(new_york_date(at(2025y / March / 13, 4, 0, 0))), "2025-03-13");
  EXPECT_EQ(format_date(new_york_date(at(2025y / January / 1, 4, 59, 59))), "2024-12-31");
  EXPECT_EQ(format_date(new_york_date(at(2025y / January / 1, 5, 0, 0))), "2025-01-01");
}

TEST(NewYorkTime, DayBarsSpanTwentyThreeAndTwentyFiveHoursOnTransitionDays) {
  const std::int64_t march_9 = new_york_midnight(2025y / March / 9);
  EXPECT_EQ(format_utc_time(march_9), "2025-03-09T05:00:00Z");
  // March 9 starts at 05:00Z and March 10 at 04:00Z, which leaves 23 hours. Adding a fixed 86400
  // seconds would land on 01:00 New York time.
  EXPECT_EQ(shift_bars(Timeframe::day1, march_9, 1) - march_9, 23 * 3600);

  const std::int64_t november_2 = new_york_midnight(2025y / November / 2);
  EXPECT_EQ(format_utc_time(november_2), "2025-11-02T04:00:00Z");
  EXPECT_EQ(shift_bars(Timeframe::day1, november_2, 1) - november_2, 25 * 3600);
  EXPECT_EQ(shift_bars(Timeframe::day1, november_2, -1), new_york_midnight(2025y / November / 1));

  // 22 hours after the start it is 23:00 on March 9, still the same bar; one hour later is
  // midnight, which starts its own bar.
  EXPECT_EQ(bar_start(Timeframe::day1, march_9 + 22 * 3600), march_9);
  EXPECT_EQ(bar_start(Timeframe::day1, march_9 + 23 * 3600), march_9 + 23 * 3600);
}

TEST(NewYorkTime, MinuteAndHourBarsAlignToTheirLength) {
  const std::int64_t t = at(2025y / March / 12, 15, 37, 42);
  EXPECT_EQ(format_utc_time(bar_start(Timeframe::minute1, t)), "2025-03-12T15:37:00Z");
  EXPECT_EQ(format_utc_time(bar_start(Timeframe::minute5, t)), "2025-03-12T15:35:00Z");
  EXPECT_EQ(format_utc_time(bar_start(Timeframe::minute15, t)), "2025-03-12T15:30:00Z");
  EXPECT_EQ(format_utc_time(bar_start(Timeframe::hour1, t)), "2025-03-12T15:00:00Z");
  EXPECT_EQ(format_utc_time(bar_start(Timeframe::day1, t)), "2025-03-12T04:00:00Z");
}

}  // namespace
}  // namespace quarrow::demo
