#include "new_york_time.h"

#include <cstdio>

namespace quarrow::demo {
namespace {

using namespace std::chrono;

constexpr int kStandardOffset = -5 * 3600;
constexpr int kDaylightOffset = -4 * 3600;

std::int64_t to_seconds(sys_days day) { return duration_cast<seconds>(day.time_since_epoch()).count(); }

sys_days day_of(std::int64_t utc_seconds) { return floor<days>(sys_seconds{seconds{utc_seconds}}); }

}  // namespace

int new_york_utc_offset(std::int64_t utc_seconds) {
  const year y = year_month_day{day_of(utc_seconds)}.year();
  // 02:00 standard time is 07:00 UTC; 02:00 daylight time is 06:00 UTC.
  const std::int64_t dst_start = to_seconds(sys_days{y / March / Sunday[2]}) + 7 * 3600;
  const std::int64_t dst_end = to_seconds(sys_days{y / November / Sunday[1]}) + 6 * 3600;
  return utc_seconds >= dst_start && utc_seconds < dst_end ? kDaylightOffset : kStandardOffset;
}

year_month_day new_york_date(std::int64_t utc_seconds) {
  return year_month_day{day_of(utc_seconds + new_york_utc_offset(utc_seconds))};
}

std::int64_t new_york_midnight(year_month_day date) {
  const std::int64_t local_midnight_as_utc = to_seconds(sys_days{date});
  // Clocks change at 02:00 local time, so the offset five hours after local midnight taken as
  // UTC (still before the change instant on either transition day) is the offset at midnight.
  return local_midnight_as_utc - new_york_utc_offset(local_midnight_as_utc + 5 * 3600);
}

std::string format_date(year_month_day date) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()));
  return text;
}

std::string format_utc_time(std::int64_t utc_seconds) {
  const sys_days day = day_of(utc_seconds);
  const hh_mm_ss<seconds> clock{seconds{utc_seconds - to_seconds(day)}};
  char text[32];
  std::snprintf(text, sizeof text, "%sT%02d:%02d:%02dZ", format_date(year_month_day{day}).c_str(),
                static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                static_cast<int>(clock.seconds().count()));
  return text;
}

}  // namespace quarrow::demo
