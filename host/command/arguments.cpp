/*
 * Reads typed values out of a JSON object by key. The accessors look a key up with `find` and call
 * `fail` when the value does not suit them; `fail` always throws, which is why the pointer can be
 * dereferenced after the check. The optional accessors take a missing key and an explicit null
 * alike as no value.
 */
#include "command/arguments.h"

#include <limits>

namespace quarrow {

// Keeps a view and a reference, so the command name and the JSON must outlive the reader.
ArgumentReader::ArgumentReader(std::string_view command, const nlohmann::json& arguments)
    : command_(command), arguments_(arguments) {}

// Arguments that are not an object make any key count as missing. A key holding null is found, and
// yields a pointer to a null value.
const nlohmann::json* ArgumentReader::find(std::string_view key) const {
  if (!arguments_.is_object()) return nullptr;
  auto it = arguments_.find(key);
  return it == arguments_.end() ? nullptr : &*it;
}

// Tells a missing key from a mistyped one: text under a key read as a number ends in "expected a
// number, found string".
void ArgumentReader::fail(std::string_view key, std::string_view expected) const {
  const nlohmann::json* value = find(key);
  std::string found = value == nullptr ? "it is missing" : std::string("found ") + value->type_name();
  throw ArgumentError("invalid args `" + std::string(key) + "` for command `" + std::string(command_) +
                      "`: expected " + std::string(expected) + ", " + found);
}

std::string ArgumentReader::string(std::string_view key) const {
  const nlohmann::json* value = find(key);
  if (value == nullptr || !value->is_string()) fail(key, "a string");
  return value->get<std::string>();
}

bool ArgumentReader::boolean(std::string_view key) const {
  const nlohmann::json* value = find(key);
  if (value == nullptr || !value->is_boolean()) fail(key, "a boolean");
  return value->get<bool>();
}

// Integers are accepted too; beyond 2^53 the conversion to double may round them.
double ArgumentReader::number(std::string_view key) const {
  const nlohmann::json* value = find(key);
  if (value == nullptr || !value->is_number()) fail(key, "a number");
  return value->get<double>();
}

std::optional<double> ArgumentReader::optional_number(std::string_view key) const {
  const nlohmann::json* value = find(key);
  if (value == nullptr || value->is_null()) return std::nullopt;
  if (!value->is_number()) fail(key, "a number or null");
  return value->get<double>();
}

std::optional<std::int64_t> ArgumentReader::optional_integer(std::string_view key) const {
  const nlohmann::json* value = find(key);
  if (value == nullptr || value->is_null()) return std::nullopt;
  // The parser keeps the written form: integers stay integer-typed, beyond 2^64-1 they become floats.
  if (value->is_number_integer() && !value->is_number_unsigned()) return value->get<std::int64_t>();
  // `is_number_integer` also holds for unsigned values, so the branch above leaves those to this
  // range check: 9223372036854775807 passes, 9223372036854775808 does not.
  if (value->is_number_unsigned() &&
      value->get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return static_cast<std::int64_t>(value->get<std::uint64_t>());
  }
  fail(key, "an integer within the signed 64-bit range, or null");
}

std::int64_t ArgumentReader::integer(std::string_view key) const {
  const nlohmann::json* value = find(key);
  // Checked first, because `optional_integer` would accept a missing or null value; a wrong type
  // or range throws inside that call.
  if (value == nullptr || value->is_null()) fail(key, "an integer");
  if (auto result = optional_integer(key)) return *result;
  fail(key, "an integer");
}

}  // namespace quarrow
