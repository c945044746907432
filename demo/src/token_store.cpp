/*
 * Keeps sessions and two maps of token hashes, all guarded by one mutex. start_session and rotate
 * both hand out pairs through issue(); rotate marks the old refresh token as used but keeps it, so
 * that a second use can be recognised. Ending a session only sets its flag, which rotate and
 * user_for check, so the session's tokens stop working at once.
 */
#include "token_store.h"

#include <sodium.h>

#include <array>

#include "secure_random.h"

namespace quarrow::demo {
namespace {

constexpr std::size_t kForgetExpiredAbove = 4096;

// Unkeyed BLAKE2b digest as raw bytes: the same token must map to the same key, or lookups would
// miss.
std::string token_hash(std::string_view token) {
  std::array<unsigned char, crypto_generichash_BYTES> digest;
  crypto_generichash(digest.data(), digest.size(), reinterpret_cast<const unsigned char*>(token.data()), token.size(),
                     nullptr, 0);
  return std::string(reinterpret_cast<const char*>(digest.data()), digest.size());
}

}  // namespace

TokenStore::TokenStore(std::shared_ptr<const Clock> clock, std::int64_t access_token_lifetime)
    : clock_(std::move(clock)), access_token_lifetime_(access_token_lifetime) {}

// Takes no lock itself, since the callers already hold the mutex and a std::mutex must not be
// locked twice by one thread.
IssuedTokens TokenStore::issue(std::int64_t session) {
  const std::int64_t now = clock_->now_s();
  IssuedTokens tokens{random_token(), now + access_token_lifetime_, random_token()};
  forget_expired_access_tokens();
  access_tokens_.emplace(token_hash(tokens.access_token), Token{session, tokens.access_token_expires_at});
  refresh_tokens_.emplace(token_hash(tokens.refresh_token), Token{session, now + kRefreshTokenLifetime});
  return tokens;
}

void TokenStore::forget_expired_access_tokens() {
  // Smaller maps skip the full scan. A token removed by the sweep is afterwards answered as
  // unknown, not expired.
  if (access_tokens_.size() < kForgetExpiredAbove) return;
  const std::int64_t now = clock_->now_s();
  std::erase_if(access_tokens_, [&](const auto& entry) { return entry.second.expires_at <= now; });
}

IssuedTokens TokenStore::start_session(const std::string& user_id) {
  std::lock_guard lock(mutex_);
  const std::int64_t session = next_session_++;
  sessions_.emplace(session, Session{user_id});
  return issue(session);
}

std::variant<Rotation, TokenProblem> TokenStore::rotate(std::string_view refresh_token) {
  std::lock_guard lock(mutex_);
  auto it = refresh_tokens_.find(token_hash(refresh_token));
  if (it == refresh_tokens_.end()) return TokenProblem::unknown;
  Token& token = it->second;
  Session& session = sessions_.at(token.session);
  if (session.ended) return TokenProblem::unknown;
  // Tested before expiry, so a used token ends the session even when its own lifetime is over.
  // Once the session has ended, the answer is unknown, not reused.
  if (token.used) {
    session.ended = true;
    return TokenProblem::reused;
  }
  if (clock_->now_s() >= token.expires_at) return TokenProblem::expired;
  token.used = true;
  return Rotation{issue(token.session), session.user_id};
}

void TokenStore::end_session(std::string_view refresh_token) {
  std::lock_guard lock(mutex_);
  if (auto it = refresh_tokens_.find(token_hash(refresh_token)); it != refresh_tokens_.end()) {
    sessions_.at(it->second.session).ended = true;
  }
}

int TokenStore::end_all_sessions() {
  std::lock_guard lock(mutex_);
  int ended = 0;
  for (auto& [id, session] : sessions_) {
    if (!session.ended) ++ended;
    session.ended = true;
  }
  return ended;
}

std::variant<std::string, TokenProblem> TokenStore::user_for(std::string_view access_token) const {
  std::lock_guard lock(mutex_);
  auto it = access_tokens_.find(token_hash(access_token));
  if (it == access_tokens_.end()) return TokenProblem::unknown;
  const Session& session = sessions_.at(it->second.session);
  if (session.ended) return TokenProblem::unknown;
  // With a lifetime of 300, a token issued at 1000 works through 1299 and is expired at 1300.
  if (clock_->now_s() >= it->second.expires_at) return TokenProblem::expired;
  return session.user_id;
}

}  // namespace quarrow::demo
