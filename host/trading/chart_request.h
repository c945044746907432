#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quarrow {

// Every character is an ASCII letter, digit or '-' (the empty id passes).
bool is_valid_bot_id(std::string_view bot_id);

// The path of a chart query, or nullopt when a rule fails: bot id characters, symbol length
// (1-24), symbol characters (letters, digits, "-.=^_"), timeframe (1m 5m 15m 1h 1d), focus >= 0.
std::optional<std::string> chart_request_path(std::string_view bot_id, std::string_view symbol,
                                              std::string_view timeframe, std::optional<std::int64_t> focus_time);

}  // namespace quarrow
