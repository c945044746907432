#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <variant>

#include "clock.h"

// Sign-in sessions and their opaque random tokens: short-lived access tokens and one-use refresh
// tokens. Each refresh rotates the pair; presenting a refresh token a second time ends the whole
// session. Only a hash of each token is kept.
namespace quarrow::demo {

struct IssuedTokens {
  std::string access_token;
  std::int64_t access_token_expires_at;  // Unix seconds
  std::string refresh_token;
};

enum class TokenProblem { unknown, expired, reused };

struct Rotation {
  IssuedTokens tokens;
  std::string user_id;
};

class TokenStore {
 public:
  static constexpr std::int64_t kRefreshTokenLifetime = 30 * 86400;

  TokenStore(std::shared_ptr<const Clock> clock, std::int64_t access_token_lifetime);

  IssuedTokens start_session(const std::string& user_id);

  // Exchanges an unused refresh token for a new pair of the same session.
  std::variant<Rotation, TokenProblem> rotate(std::string_view refresh_token);

  // Ends the session of the refresh token (used or not); unknown tokens are ignored.
  void end_session(std::string_view refresh_token);

  // Ends every session that has not ended yet, as a server revoking all sign-ins would; answers
  // how many it ended.
  int end_all_sessions();

  // The user of a valid access token.
  std::variant<std::string, TokenProblem> user_for(std::string_view access_token) const;

 private:
  struct Session {
    std::string user_id;
    bool ended = false;
  };
  struct Token {
    std::int64_t session;
    std::int64_t expires_at;  // Unix seconds; the token is refused from this second on
    bool used = false;
  };

  IssuedTokens issue(std::int64_t session);  // holds mutex_
  void forget_expired_access_tokens();       // holds mutex_

  std::shared_ptr<const Clock> clock_;
  std::int64_t access_token_lifetime_;
  mutable std::mutex mutex_;
  std::int64_t next_session_ = 1;
  std::map<std::int64_t, Session> sessions_;
  std::map<std::string, Token, std::less<>> access_tokens_;   // key: token hash
  std::map<std::string, Token, std::less<>> refresh_tokens_;  // key: token hash
};

}  // namespace quarrow::demo
