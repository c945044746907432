#pragma once

#include <cstdint>
#include <string>

namespace quarrow {

// The signed-in user as the trading service returned it.
struct AuthUser {
  std::string id;
  std::string email;
  std::string display_name;
  std::string role;
};

// The in-memory session: the short-lived access token and who it belongs to.
struct SessionState {
  std::string access_token;
  AuthUser user;
  std::uint64_t access_token_expires_at = 0;  // Unix seconds, UTC
};

}  // namespace quarrow
