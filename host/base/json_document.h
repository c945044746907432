#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace quarrow {

// Arrays and objects nested deeper than this are refused: copying, comparing and writing out a
// document recurse once per level, and nothing the host reads comes near it.
inline constexpr std::size_t kMaxJsonDepth = 64;

// Whether arrays and objects in `text` nest deeper than `limit` (counted outside strings; the
// text need not be valid JSON).
inline bool nests_deeper_than(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  bool in_string = false;
  for (std::size_t index = 0; index < text.size(); ++index) {
    const char c = text[index];
    if (in_string) {
      if (c == '\\') ++index;
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return false;
}

// `text` read as exactly one JSON value, or a discarded value (is_discarded()) when it is not or
// when it nests deeper than kMaxJsonDepth.
// nlohmann::json takes a NUL byte for the end of the input and would read "{}\0anything" as {};
// a raw NUL is never part of a JSON text (strings escape it), so such a text is refused.
template <typename Json = nlohmann::json>
Json parse_json_document(std::string_view text) {
  if (text.find('\0') != std::string_view::npos || nests_deeper_than(text, kMaxJsonDepth)) {
    return Json(Json::value_t::discarded);
  }
  return Json::parse(text, nullptr, /*allow_exceptions=*/false);
}

// The value of a JSON integer of 0 or more, written without fraction or exponent; "-0" is 0.
template <typename Json>
std::optional<std::uint64_t> non_negative_integer(const Json& value) {
  if (value.is_number_unsigned()) return value.template get<std::uint64_t>();
  // The reader keeps every integer of 0 or more unsigned except "-0".
  if (value.is_number_integer() && value.template get<std::int64_t>() == 0) return 0;
  return std::nullopt;
}

}  // namespace quarrow
