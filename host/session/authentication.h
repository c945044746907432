#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "api/http_client.h"
#include "base/result.h"
#include "session/app_state.h"
#include "session/auth_response.h"
#include "session/refresh_failure.h"

namespace quarrow {

inline constexpr std::string_view kAuthServerUnreachable = "Could not reach the Quarrow authentication server";
inline constexpr std::string_view kAuthFailed = "Authentication failed";
inline constexpr std::string_view kAuthInvalidResponse = "The authentication server returned an invalid response";
inline constexpr std::string_view kRestoreFailed = "Could not restore the session";
inline constexpr std::string_view kSignInToContinue = "Sign in to continue";
inline constexpr std::string_view kServerUnreachable = "Could not reach the Quarrow server";
inline constexpr std::string_view kClosing = "Quarrow is closing";

// A session is fresh while it expires more than this many seconds from now.
inline constexpr std::uint64_t kFreshnessMarginSeconds = 30;

// What a command sends as the signed-in user.
struct AuthorizedRequest {
  std::string method;
  std::string path;
  std::optional<nlohmann::json> body;
};

// POSTs `body` to a login-like endpoint without a bearer token.
Result<AuthResponse> authenticate(AppState& state, std::string_view path, const nlohmann::json& body);

// Saves the rotated refresh token, then replaces the in-memory session.
Result<AuthUser> store_session(AppState& state, const AuthResponse& response);

// The in-memory access token while it is fresh, else one from a refresh; a refused refresh is
// reported to `AppState::session_ended`.
Result<std::string> current_access_token(AppState& state);

// Exchanges the stored refresh token for a new session; at most one runs at a time, and callers
// that waited behind a successful one take its result without another request.
Result<AuthUser, RefreshFailure> refresh_session(AppState& state);

// The page's restore: the outcome of the restore begun ahead (`AppState::ahead_restore`) the first
// time, waiting for it if need be; otherwise a refresh_session.
Result<AuthUser, RefreshFailure> restore_session(AppState& state);

// Sends a request with the current access token; after a 401 it refreshes once and sends once
// more, returning the second answer whatever its status. A refused refresh is reported to
// `AppState::session_ended`.
Result<HttpResponse> send_authorized(AppState& state, const AuthorizedRequest& request);

// Waits up to `limit` for a refresh in flight to end, then lets no other start (they fail with
// kClosing), so that the stored refresh token is the last one the server issued when this process
// ends or another takes over. False when the limit passed first.
bool stop_refreshes(AppState& state, std::chrono::milliseconds limit);

// Lets refreshes run again after stop_refreshes.
void resume_refreshes(AppState& state);

// Signs out: once no refresh is in flight, forgets the session and deletes the stored token, then
// tells the server, whose answer (or its absence) changes nothing.
Result<void> end_session(AppState& state);

}  // namespace quarrow
