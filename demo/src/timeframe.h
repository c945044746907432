#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// Chart bar sizes. Minute and hour bars are aligned to UTC multiples of their length (New York
// differs from UTC by whole hours); day bars run from one New York midnight to the next.
namespace quarrow::demo {

enum class Timeframe { minute1, minute5, minute15, hour1, day1 };

std::optional<Timeframe> parse_timeframe(std::string_view name);
std::string_view timeframe_name(Timeframe timeframe);

// Start of the bar that contains the instant.
std::int64_t bar_start(Timeframe timeframe, std::int64_t utc_seconds);

// Start of the bar `count` bars after (or, when negative, before) the bar starting at `start`.
std::int64_t shift_bars(Timeframe timeframe, std::int64_t start, std::int64_t count);

}  // namespace quarrow::demo
