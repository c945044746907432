/*
 * Classifies, folds, compares and hex-encodes characters by plain range checks. Bytes of 0x80 and
 * above, negative where char is signed, belong to no class and are folded to themselves, so UTF-8
 * text can be compared safely: its non-ASCII bytes must match exactly.
 */
#pragma once

#include <string>
#include <string_view>

namespace quarrow {

// Character tests and case folding of ASCII only, whatever the locale.
constexpr bool is_ascii_digit(int c) { return c >= '0' && c <= '9'; }
constexpr bool is_ascii_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool is_ascii_alphanumeric(int c) { return is_ascii_digit(c) || is_ascii_alpha(c); }
constexpr bool is_ascii_hex_digit(int c) {
  return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
constexpr char to_ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The value of a hex digit; `c` must satisfy is_ascii_hex_digit.
constexpr int hex_digit_value(int c) {
  // Folding first lets one subtraction serve both cases: 'F' becomes 'f', and 'f' - 'a' + 10 is
  // 15.
  return is_ascii_digit(c) ? c - '0' : to_ascii_lower(static_cast<char>(c)) - 'a' + 10;
}

inline constexpr std::string_view kLowerHexDigits = "0123456789abcdef";
inline constexpr std::string_view kUpperHexDigits = "0123456789ABCDEF";

constexpr bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (to_ascii_lower(a[i]) != to_ascii_lower(b[i])) return false;
  }
  return true;
}

// Tries each start position in turn; an empty `part` is found in any text, even an empty one.
constexpr bool contains_ignoring_ascii_case(std::string_view text, std::string_view part) {
  if (part.size() > text.size()) return false;
  for (std::size_t start = 0; start + part.size() <= text.size(); ++start) {
    if (equals_ignoring_ascii_case(text.substr(start, part.size()), part)) return true;
  }
  return false;
}

// Two lower-case hex digits per byte.
inline std::string to_lower_hex(std::string_view bytes) {
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (char c : bytes) {
    // Without this conversion a signed char such as 0xAF would be negative and the shift would
    // give a bad index; as unsigned it yields 10 and 15, "af".
    const auto byte = static_cast<unsigned char>(c);
    hex += kLowerHexDigits[byte >> 4];
    hex += kLowerHexDigits[byte & 0xF];
  }
  return hex;
}

}  // namespace quarrow
