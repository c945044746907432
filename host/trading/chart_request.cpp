/*
 * Checks the bot id, symbol, timeframe and focus time of a chart query before joining them into a
 * path, because the parts are appended without percent-encoding and the character rules alone keep
 * out separators such as '/', '&' and '#'.
 */
#include "trading/chart_request.h"

#include <algorithm>
#include <array>

#include "base/ascii.h"

namespace quarrow {
namespace {

bool is_symbol_character(char c) {
  return is_ascii_alphanumeric(c) || c == '-' || c == '.' || c == '=' || c == '^' || c == '_';
}

constexpr std::array<std::string_view, 5> kTimeframes = {"1m", "5m", "15m", "1h", "1d"};
constexpr std::size_t kMaxSymbolLength = 24;

}  // namespace

bool is_valid_bot_id(std::string_view bot_id) {
  return std::all_of(bot_id.begin(), bot_id.end(), [](char c) { return is_ascii_alphanumeric(c) || c == '-'; });
}

std::optional<std::string> chart_request_path(std::string_view bot_id, std::string_view symbol,
                                              std::string_view timeframe, std::optional<std::int64_t> focus_time) {
  if (!is_valid_bot_id(bot_id)) return std::nullopt;
  if (symbol.empty() || symbol.size() > kMaxSymbolLength) return std::nullopt;
  if (!std::all_of(symbol.begin(), symbol.end(), is_symbol_character)) return std::nullopt;
  if (std::find(kTimeframes.begin(), kTimeframes.end(), timeframe) == kTimeframes.end()) return std::nullopt;
  if (focus_time && *focus_time < 0) return std::nullopt;

  std::string path = "/v1/trading/bots/";
  path.append(bot_id).append("/candles?symbol=").append(symbol).append("&timeframe=").append(timeframe);
  // Tests presence, not value, so a focus of 0 is sent: "b1", "ABC", "5m" and 0 end in
  // "b1/candles?symbol=ABC&timeframe=5m&focus=0".
  if (focus_time) path.append("&focus=").append(std::to_string(*focus_time));
  return path;
}

}  // namespace quarrow
