// The invitation answer: decoded only when it is a JSON text, and exactly when a second JSON reader finds `code` and `role` texts
// and an `expiresAt` integer of 0 or more; the page gets exactly those three keys in that order,
// with the same values, and that record decodes to itself.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "check.h"
#include "json_reference.h"
#include "trading/account_invites.h"
#include "trading/json_validation.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  const auto decoded = quarrow::decode_invite_response(body);

  if (decoded) {
    FUZZ_CHECK(quarrow::is_valid_json(body), "only a JSON text decodes");
    FUZZ_CHECK(decoded->size() == 3, "an invitation has three keys");
    auto key = decoded->begin();
    FUZZ_CHECK(key.key() == "code" && (++key).key() == "role" && (++key).key() == "expiresAt",
               "an invitation's keys are code, role, expiresAt");
    FUZZ_CHECK(quarrow::decode_invite_response(decoded->dump()) == decoded, "an invitation decodes to itself");
  }

  static simdjson::dom::parser parser;
  const auto root = quarrow::fuzz::parse_reference(parser, body);
  if (!root) return 0;  // numbers or escapes the second reader refuses; no claim either way
  const auto code = quarrow::fuzz::text_member(*root, "code");
  const auto role = quarrow::fuzz::text_member(*root, "role");
  const auto expires_at = quarrow::fuzz::non_negative_integer_member(*root, "expiresAt");
  FUZZ_CHECK(decoded.has_value() == (code && role && expires_at),
             "an invitation decodes exactly when its members are valid");
  if (decoded) {
    FUZZ_CHECK(decoded->at("code") == std::string(*code) && decoded->at("role") == std::string(*role) &&
                   decoded->at("expiresAt") == *expires_at,
               "decoding keeps the invitation's values");
  }
  return 0;
}
