#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace quarrow {

// A release version: decimal numbers joined by dots ("0.2.9"), compared number by number, where
// missing trailing numbers count as 0 ("1.2" equals "1.2.0").
class VersionNumber {
 public:
  // None unless the text is one or more dot-separated runs of at most 9 digits.
  static std::optional<VersionNumber> parse(std::string_view text);

  friend std::strong_ordering operator<=>(const VersionNumber& a, const VersionNumber& b);
  friend bool operator==(const VersionNumber& a, const VersionNumber& b) { return (a <=> b) == 0; }

 private:
  explicit VersionNumber(std::vector<std::uint32_t> parts) : parts_(std::move(parts)) {}

  std::vector<std::uint32_t> parts_;
};

}  // namespace quarrow
