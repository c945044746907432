#pragma once

#include <chrono>
#include <cstdint>
#include <string>

// Calendar arithmetic in New York time (America/New_York) and date-time texts.
// Daylight saving time follows the current United States rule (second Sunday of March to the
// first Sunday of November, changing at 02:00 local time), applied to every year.
namespace quarrow::demo {

// Offset of New York from UTC at the instant, in seconds (-14400 or -18000).
int new_york_utc_offset(std::int64_t utc_seconds);

std::chrono::year_month_day new_york_date(std::int64_t utc_seconds);

// The instant at which the New York calendar day begins.
std::int64_t new_york_midnight(std::chrono::year_month_day date);

// "YYYY-MM-DD".
std::string format_date(std::chrono::year_month_day date);

// ISO 8601 in UTC with a designator: "YYYY-MM-DDTHH:MM:SSZ".
std::string format_utc_time(std::int64_t utc_seconds);

}  // namespace quarrow::demo
