// The sign-in, registration and refresh answer: decoded only when it is a JSON text, and exactly
// when a second JSON reader finds the four members of their types, with the same values; a decoded
// answer written out again decodes to itself.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "check.h"
#include "json_reference.h"
#include "session/auth_response.h"
#include "trading/json_validation.h"

namespace {

using quarrow::AuthResponse;

// Expects what the decoder should give, read through simdjson so that the two readers share no
// code. A repeated member counts by its last value: `{"user":1,"user":{...}}` is judged by the
// object. The texts come back as views into the parser's storage, so the result copies them into
// strings of its own.
std::optional<AuthResponse> reference_decoding(simdjson::dom::element root) {
  const auto access_token = quarrow::fuzz::text_member(root, "accessToken");
  const auto refresh_token = quarrow::fuzz::text_member(root, "refreshToken");
  const auto expires_at = quarrow::fuzz::non_negative_integer_member(root, "accessTokenExpiresAt");
  const auto user = quarrow::fuzz::member(root, "user");
  // `user` has to be present before it is dereferenced below. It may still be a number or a text
  // here; its own members are then not found and the answer is refused.
  if (!access_token || !refresh_token || !expires_at || !user) return std::nullopt;
  const auto id = quarrow::fuzz::text_member(*user, "id");
  const auto email = quarrow::fuzz::text_member(*user, "email");
  const auto display_name = quarrow::fuzz::text_member(*user, "displayName");
  const auto role = quarrow::fuzz::text_member(*user, "role");
  if (!id || !email || !display_name || !role) return std::nullopt;
  return AuthResponse{std::string(*access_token), *expires_at, std::string(*refresh_token),
                      {std::string(*id), std::string(*email), std::string(*display_name), std::string(*role)}};
}

// Both checks on values rest on this comparison, so a field added to `AuthResponse` goes unchecked
// until it is compared here and filled in by `reference_decoding`.
bool same(const AuthResponse& a, const AuthResponse& b) {
  return a.access_token == b.access_token && a.access_token_expires_at == b.access_token_expires_at &&
         a.refresh_token == b.refresh_token && a.user.id == b.user.id && a.user.email == b.user.email &&
         a.user.display_name == b.user.display_name && a.user.role == b.user.role;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  const auto decoded = quarrow::decode_auth_response(body);

  // Runs before simdjson is asked, so the round trip also covers texts that the second reader
  // refuses.
  if (decoded) {
    FUZZ_CHECK(quarrow::is_valid_json(body), "only a JSON text decodes");
    const nlohmann::ordered_json written = {{"accessToken", decoded->access_token},
                                            {"accessTokenExpiresAt", decoded->access_token_expires_at},
                                            {"refreshToken", decoded->refresh_token},
                                            {"user", quarrow::auth_user_json(decoded->user)}};
    const auto again = quarrow::decode_auth_response(written.dump());
    FUZZ_CHECK(again && same(*again, *decoded), "a decoded answer written out decodes to itself");
  }

  // Kept between runs to reuse its buffers. `root` and the views taken from it stay valid only
  // until the next parse.
  static simdjson::dom::parser parser;
  const auto root = quarrow::fuzz::parse_reference(parser, body);
  if (!root) return 0;  // numbers or escapes the second reader refuses; no claim either way
  const auto expected = reference_decoding(*root);
  // Has to come before the comparison of values, which dereferences `expected` after testing only
  // `decoded`.
  FUZZ_CHECK(decoded.has_value() == expected.has_value(), "an answer decodes exactly when its members are valid");
  if (decoded) FUZZ_CHECK(same(*decoded, *expected), "decoding keeps the answer's values");
  return 0;
}
