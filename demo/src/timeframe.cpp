/*
 * Converts bar sizes to and from their names and finds where bars begin. Minute and hour bars use
 * plain arithmetic on seconds, while day bars go through the New York calendar, since their length
 * changes with daylight saving.
 */
#include "timeframe.h"

#include <array>
#include <chrono>
#include <utility>

#include "new_york_time.h"

namespace quarrow::demo {
namespace {

constexpr std::array<std::pair<std::string_view, Timeframe>, 5> kNames{{
    {"1m", Timeframe::minute1},
    {"5m", Timeframe::minute5},
    {"15m", Timeframe::minute15},
    {"1h", Timeframe::hour1},
    {"1d", Timeframe::day1},
}};

std::int64_t fixed_length(Timeframe timeframe) {
  switch (timeframe) {
    case Timeframe::minute1:
      return 60;
    case Timeframe::minute5:
      return 300;
    case Timeframe::minute15:
      return 900;
    case Timeframe::hour1:
      return 3600;
    case Timeframe::day1:
      break;
  }
  // Days have no fixed length; both callers handle day1 before they ask, so this 0 does not become
  // a divisor.
  return 0;
}

// Rounds down for instants before 1970 too: -1 with a step of 60 gives -60, not 0.
std::int64_t floor_multiple(std::int64_t value, std::int64_t step) {
  const std::int64_t quotient = value / step;
  return (value % step < 0 ? quotient - 1 : quotient) * step;
}

}  // namespace

std::optional<Timeframe> parse_timeframe(std::string_view name) {
  for (const auto& [text, timeframe] : kNames) {
    if (text == name) return timeframe;
  }
  return std::nullopt;
}

std::string_view timeframe_name(Timeframe timeframe) {
  for (const auto& [text, candidate] : kNames) {
    if (candidate == timeframe) return text;
  }
  return {};
}

std::int64_t bar_start(Timeframe timeframe, std::int64_t utc_seconds) {
  if (timeframe == Timeframe::day1) return new_york_midnight(new_york_date(utc_seconds));
  return floor_multiple(utc_seconds, fixed_length(timeframe));
}

std::int64_t shift_bars(Timeframe timeframe, std::int64_t start, std::int64_t count) {
  if (timeframe != Timeframe::day1) return start + count * fixed_length(timeframe);
  // Counts calendar days rather than steps of 86400 seconds, so a shift across a 23 or 25 hour day
  // still lands on midnight.
  const std::chrono::sys_days day{new_york_date(start)};
  return new_york_midnight(std::chrono::year_month_day{day + std::chrono::days{count}});
}

}  // namespace quarrow::demo
