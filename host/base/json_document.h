#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace quarrow {

// `text` read as exactly one JSON value, or a discarded value (is_discarded()) when it is not.
// nlohmann::json takes a NUL byte for the end of the input and would read "{}\0anything" as {};
// a raw NUL is never part of a JSON text (strings escape it), so such a text is refused.
template <typename Json = nlohmann::json>
Json parse_json_document(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return Json(Json::value_t::discarded);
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
