/*
 * Parses dotted version texts into numbers and orders them, so that 0.10 ranks above 0.9, which a
 * plain text comparison would get wrong.
 */
#include "update/version_number.h"

#include <algorithm>

namespace quarrow {

std::optional<VersionNumber> VersionNumber::parse(std::string_view text) {
  // Nine digits give at most 999,999,999, which fits 32 bits, so the sum below cannot overflow.
  constexpr std::size_t kMaxDigits = 9;
  std::vector<std::uint32_t> parts;
  while (true) {
    const std::size_t dot = std::min(text.find('.'), text.size());
    const std::string_view digits = text.substr(0, dot);
    // Also rejects "1.", ".1" and "1..2", whose split leaves an empty run.
    if (digits.empty() || digits.size() > kMaxDigits) return std::nullopt;
    std::uint32_t part = 0;
    for (char digit : digits) {
      if (digit < '0' || digit > '9') return std::nullopt;
      part = part * 10 + static_cast<std::uint32_t>(digit - '0');
    }
    parts.push_back(part);
    if (dot == text.size()) return VersionNumber(std::move(parts));
    text.remove_prefix(dot + 1);
  }
}

std::strong_ordering operator<=>(const VersionNumber& a, const VersionNumber& b) {
  const std::size_t length = std::max(a.parts_.size(), b.parts_.size());
  for (std::size_t i = 0; i < length; ++i) {
    // For 1.2 against 1.2.1 the third round compares 0 with 1: less.
    const std::uint32_t left = i < a.parts_.size() ? a.parts_[i] : 0;
    const std::uint32_t right = i < b.parts_.size() ? b.parts_[i] : 0;
    if (left != right) return left <=> right;
  }
  return std::strong_ordering::equal;
}

}  // namespace quarrow
