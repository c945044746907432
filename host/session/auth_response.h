#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "session/session_state.h"

namespace quarrow {

// The body of every successful login, registration and refresh answer.
struct AuthResponse {
  std::string access_token;
  std::uint64_t access_token_expires_at = 0;
  std::string refresh_token;
  AuthUser user;
};

// nullopt unless the body is a JSON object with all four members of the right types:
// `accessTokenExpiresAt` an integer of 0 or more, `user` with four text members. Other members
// are ignored.
std::optional<AuthResponse> decode_auth_response(std::string_view body);

// {"id", "email", "displayName", "role"} in this order.
nlohmann::ordered_json auth_user_json(const AuthUser& user);

}  // namespace quarrow
