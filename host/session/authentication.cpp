/*
 * Obtains, renews and ends the signed-in session, and sends requests on its behalf. The refresh
 * token lives in the vault and the access token in memory; a request takes the latter while it is
 * fresh and otherwise goes through a refresh, which reads the vault, asks the server and stores
 * both new tokens. Refreshing, stopping refreshes and clearing the session at sign-out take turns
 * on refresh_lock, while the session's own lock is held just long enough to read or replace the
 * value.
 */
#include "session/authentication.h"

#include <mutex>
#include <thread>
#include <variant>

#include "api/api_request.h"
#include "session/app_state.h"

namespace quarrow {
namespace {

// With the 30-second margin and now at 1000, an expiry of 1031 is fresh and 1030 is not.
bool is_fresh(const SessionState& session, std::uint64_t now) {
  return session.access_token_expires_at > now + kFreshnessMarginSeconds;
}

void clear_session(AppState& state) { state.session.lock()->reset(); }

// Fails only when no answer arrives; an error status still comes back as a response, for the
// caller to judge.
Result<HttpResponse> post_without_token(AppState& state, Url url, const nlohmann::json& body) {
  auto sent = state.http_client->send(build_request("POST", std::move(url), std::nullopt, body));
  if (!sent) return failed(std::string(kAuthServerUnreachable));
  return std::move(*sent);
}

// A refresh on behalf of a command: one that ends the signed-in session is reported.
Result<AuthUser, RefreshFailure> refresh_for_command(AppState& state) {
  // refresh_session has released refresh_lock by the time it returns, so the callback runs without
  // that lock held.
  auto refreshed = refresh_session(state);
  if (!refreshed && refreshed.error().ended) state.session_ended(refreshed.error().message);
  return refreshed;
}

}  // namespace

Result<AuthResponse> authenticate(AppState& state, std::string_view path, const nlohmann::json& body) {
  auto url = api_url(state.api_base_url, path);
  if (!url) return failed(std::string(kCannotConstructRequest));
  auto response = post_without_token(state, std::move(*url), body);
  if (!response) return failed(response.error());
  if (!is_success_status(response->status)) return failed(response_error_message(*response, kAuthFailed));
  // A body that was cut short is never decoded and counts as an invalid response.
  auto decoded = response->body_complete ? decode_auth_response(response->body) : std::nullopt;
  if (!decoded) return failed(std::string(kAuthInvalidResponse));
  return std::move(*decoded);
}

Result<AuthUser> store_session(AppState& state, const AuthResponse& response) {
  // The vault comes first: if saving fails, the session in memory stays as it was.
  if (auto saved = state.session_vault->save_refresh_token(response.refresh_token); !saved) {
    return failed(std::move(saved.error().message));
  }
  *state.session.lock() = SessionState{response.access_token, response.user, response.access_token_expires_at};
  return response.user;
}

Result<std::string> current_access_token(AppState& state) {
  {
    // This scope ends the session lock before the refresh, which takes the same lock itself and
    // waits on the network.
    auto session = state.session.lock();
    if (*session && is_fresh(**session, state.now_seconds())) return (*session)->access_token;
  }
  auto refreshed = refresh_for_command(state);
  if (!refreshed) return failed(refreshed.error().message);
  auto session = state.session.lock();
  // The lock was free after the refresh, so a sign-out on another thread may have emptied the
  // session in between.
  if (!*session) return failed(std::string(kSignInToContinue));
  return (*session)->access_token;
}

Result<AuthUser, RefreshFailure> refresh_session(AppState& state) {
  std::lock_guard refreshing(state.refresh_lock);
  if (state.refreshes_stopped) return failed(RefreshFailure{std::string(kClosing)});
  {
    auto session = state.session.lock();
    // Checked again under refresh_lock, because the session may have been renewed while this
    // caller waited for it.
    if (*session && is_fresh(**session, state.now_seconds())) return (*session)->user;
  }

  auto token = state.session_vault->read_refresh_token();
  if (!token) return failed(RefreshFailure{std::move(token.error().message)});
  // Having no stored token is unauthorized but leaves `ended` false, so session_ended is not
  // called for it.
  if (!*token) return failed(RefreshFailure{std::string(kSignInToContinue), true, false});

  auto url = api_url(state.api_base_url, "/v1/auth/refresh");
  if (!url) return failed(RefreshFailure{std::string(kCannotConstructRequest)});
  auto response = post_without_token(state, std::move(*url), nlohmann::json{{"refreshToken", std::move(**token)}});
  if (!response) return failed(RefreshFailure{response.error(), false, true});

  if (!is_success_status(response->status)) {
    // Only a 401 clears the session and the stored token; after any other error status both stay
    // for a later attempt.
    RefreshFailure failure{response_error_message(*response, kRestoreFailed), response->status == 401,
                           is_retryable_status(response->status)};
    if (failure.unauthorized) {
      failure.ended = true;
      clear_session(state);
      // The server refused the token; a failure to delete it only means the next refresh is refused too.
      state.session_vault->delete_refresh_token();
    }
    return failed(std::move(failure));
  }
  auto decoded = response->body_complete ? decode_auth_response(response->body) : std::nullopt;
  if (!decoded) return failed(RefreshFailure{std::string(kAuthInvalidResponse), false, true});

  auto user = store_session(state, *decoded);
  if (!user) return failed(RefreshFailure{user.error()});
  return std::move(*user);
}

Result<AuthUser, RefreshFailure> restore_session(AppState& state) {
  // A failure from the early restore is returned as it is, without a second request; a later call
  // finds nothing to take and refreshes. The caller must not hold refresh_lock, which the early
  // restore may need in order to finish.
  if (auto outcome = state.ahead_restore.take()) return std::move(*outcome);
  return refresh_session(state);
}

Result<HttpResponse> send_authorized(AppState& state, const AuthorizedRequest& request) {
  const auto url = api_url(state.api_base_url, request.path);
  if (!url) return failed(std::string(kCannotConstructRequest));
  auto send = [&](const std::string& token) -> Result<HttpResponse> {
    auto sent = state.http_client->send(build_request(request.method, *url, token, request.body));
    if (!sent) return failed(std::string(kServerUnreachable));
    return std::move(*sent);
  };

  auto token = current_access_token(state);
  if (!token) return failed(token.error());
  auto response = send(*token);
  // A transport failure is returned here too; only a 401 leads to the second attempt.
  if (!response || response->status != 401) return response;

  // The token was refused: drop it so the refresh below cannot hand it out again.
  clear_session(state);
  auto refreshed = refresh_for_command(state);
  if (!refreshed) return failed(refreshed.error().message);
  // The refresh yields the user, not the token, so the token is read from the session again.
  token = current_access_token(state);
  if (!token) return failed(token.error());
  return send(*token);
}

bool stop_refreshes(AppState& state, std::chrono::milliseconds limit) {
  // Tries in short steps rather than a timed lock, which ThreadSanitizer cannot follow.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // A limit of zero still gets this one attempt. With 25 ms, further attempts come after about 10,
  // 20 and 30 ms, so the wait can overrun the limit by a step.
  std::unique_lock refreshing(state.refresh_lock, std::try_to_lock);
  while (!refreshing && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    refreshing.try_lock();
  }
  if (!refreshing) return false;
  // Written under refresh_lock, which is released on return: later refreshes do not block, but see
  // the flag and fail.
  state.refreshes_stopped = true;
  return true;
}

void resume_refreshes(AppState& state) {
  std::lock_guard refreshing(state.refresh_lock);
  state.refreshes_stopped = false;
}

Result<void> end_session(AppState& state) {
  std::optional<std::string> token;
  {
    // Waits for a refresh in flight, so that it cannot store a new session after this sign-out.
    std::lock_guard refreshing(state.refresh_lock);
    // Read before the deletion below because the logout request needs it. If reading fails, the
    // user stays signed in.
    auto stored = state.session_vault->read_refresh_token();
    if (!stored) return failed(std::move(stored.error().message));
    token = std::move(*stored);
    clear_session(state);
    if (auto deleted = state.session_vault->delete_refresh_token(); !deleted) {
      // By now the session in memory is gone, though the token may still be stored.
      return failed(std::move(deleted.error().message));
    }
  }
  // refresh_lock is already released, so a slow server holds up no refresh. With no stored token
  // there is nothing to tell the server, and sign-out succeeds.
  if (token) {
    auto url = api_url(state.api_base_url, "/v1/auth/logout");
    if (!url) return failed(std::string(kCannotConstructRequest));
    state.http_client->send(
        build_request("POST", std::move(*url), std::nullopt, nlohmann::json{{"refreshToken", std::move(*token)}}));
  }
  return {};
}

}  // namespace quarrow
