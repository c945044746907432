#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include <simdjson.h>

// Answers read by simdjson, a second JSON reader beside the host's, with the page's JSON.parse
// meaning of repeated members: the last one counts.
namespace quarrow::fuzz {

inline std::optional<simdjson::dom::element> parse_reference(simdjson::dom::parser& parser, std::string_view text) {
  simdjson::dom::element root;
  if (parser.parse(text.data(), text.size()).get(root) != simdjson::SUCCESS) return std::nullopt;
  return root;
}

inline std::optional<simdjson::dom::element> member(simdjson::dom::element object, std::string_view key) {
  simdjson::dom::object fields;
  if (object.get_object().get(fields) != simdjson::SUCCESS) return std::nullopt;
  std::optional<simdjson::dom::element> found;
  for (const auto field : fields) {
    if (field.key == key) found = field.value;
  }
  return found;
}

inline std::optional<std::string_view> text_member(simdjson::dom::element object, std::string_view key) {
  const auto value = member(object, key);
  std::string_view text;
  if (!value || value->get_string().get(text) != simdjson::SUCCESS) return std::nullopt;
  return text;
}

// An integer of 0 or more (-0 included); fractions and exponents make a double, never an integer.
inline std::optional<std::uint64_t> non_negative_integer_member(simdjson::dom::element object, std::string_view key) {
  const auto value = member(object, key);
  std::uint64_t number = 0;
  if (!value || value->get_uint64().get(number) != simdjson::SUCCESS) return std::nullopt;
  return number;
}

}  // namespace quarrow::fuzz
