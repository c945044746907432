#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace quarrow {

// The first argument of a call that is missing or of the wrong type.
class ArgumentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads a command's arguments from the page's argument object, one key at a time, in the order
// the command declares them. Extra keys are ignored. Every accessor throws ArgumentError naming
// the key and the command.
class ArgumentReader {
 public:
  ArgumentReader(std::string_view command, const nlohmann::json& arguments);

  std::string string(std::string_view key) const;
  bool boolean(std::string_view key) const;
  double number(std::string_view key) const;
  std::optional<double> optional_number(std::string_view key) const;
  // Accepts only numbers written as integers that fit a signed 64-bit value (2.0 and 1e3 are
  // refused).
  std::optional<std::int64_t> optional_integer(std::string_view key) const;
  std::int64_t integer(std::string_view key) const;

 private:
  const nlohmann::json* find(std::string_view key) const;
  [[noreturn]] void fail(std::string_view key, std::string_view expected) const;

  std::string_view command_;
  const nlohmann::json& arguments_;
};

}  // namespace quarrow
