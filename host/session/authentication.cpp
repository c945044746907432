#include "session/authentication.h"

#include <mutex>
#include <variant>

#include "api/api_request.h"
#include "app/app_state.h"

namespace quarrow {
namespace {

bool is_fresh(const SessionState& session, std::uint64_t now) {
  return session.access_token_expires_at > now + kFreshnessMarginSeconds;
}

void clear_session(AppState& state) { state.session.lock()->reset(); }

Result<HttpResponse> post_without_token(AppState& state, std::string_view path, const nlohmann::json& body) {
  auto sent = state.http_client->send(build_request(state.api_base_url, "POST", path, std::nullopt, body));
  if (auto* response = std::get_if<HttpResponse>(&sent)) return std::move(*response);
  return failed(std::string(kAuthServerUnreachable));
}

}  // namespace

Result<AuthResponse> authenticate(AppState& state, std::string_view path, const nlohmann::json& body) {
  if (!api_url(state.api_base_url, path)) return failed(std::string(kCannotConstructRequest));
  auto response = post_without_token(state, path, body);
  if (!response) return failed(response.error());
  if (!is_success_status(response->status)) return failed(response_error_message(*response, kAuthFailed));
  auto decoded = response->body_complete ? decode_auth_response(response->body) : std::nullopt;
  if (!decoded) return failed(std::string(kAuthInvalidResponse));
  return std::move(*decoded);
}

Result<AuthUser> store_session(AppState& state, const AuthResponse& response) {
  if (auto failure = state.session_vault->save_refresh_token(response.refresh_token)) {
    return failed(std::move(failure->message));
  }
  *state.session.lock() = SessionState{response.access_token, response.user, response.access_token_expires_at};
  return response.user;
}

Result<std::string> current_access_token(AppState& state) {
  {
    auto session = state.session.lock();
    if (*session && is_fresh(**session, state.now_seconds())) return (*session)->access_token;
  }
  auto refreshed = refresh_session(state);
  if (!refreshed) return failed(refreshed.error().message);
  auto session = state.session.lock();
  if (!*session) return failed(std::string(kSignInToContinue));
  return (*session)->access_token;
}

Result<AuthUser, RefreshFailure> refresh_session(AppState& state) {
  std::lock_guard refreshing(state.refresh_lock);
  {
    auto session = state.session.lock();
    if (*session && is_fresh(**session, state.now_seconds())) return (*session)->user;
  }

  auto stored = state.session_vault->read_refresh_token();
  if (auto* failure = std::get_if<VaultFailure>(&stored)) return failed(RefreshFailure{failure->message});
  auto& token = std::get<std::optional<std::string>>(stored);
  if (!token) return failed(RefreshFailure{std::string(kSignInToContinue), true, false});

  constexpr std::string_view kRefreshPath = "/v1/auth/refresh";
  if (!api_url(state.api_base_url, kRefreshPath)) return failed(RefreshFailure{std::string(kCannotConstructRequest)});
  auto response = post_without_token(state, kRefreshPath, nlohmann::json{{"refreshToken", std::move(*token)}});
  if (!response) return failed(RefreshFailure{response.error(), false, true});

  if (!is_success_status(response->status)) {
    RefreshFailure failure{response_error_message(*response, kRestoreFailed), response->status == 401,
                           is_retryable_status(response->status)};
    if (failure.unauthorized) {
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

Result<HttpResponse> send_authorized(AppState& state, const AuthorizedRequest& request) {
  auto send = [&](const std::string& token) -> Result<HttpResponse> {
    auto sent = state.http_client->send(
        build_request(state.api_base_url, request.method, request.path, token, request.body));
    if (auto* response = std::get_if<HttpResponse>(&sent)) return std::move(*response);
    return failed(std::string(kServerUnreachable));
  };

  auto token = current_access_token(state);
  if (!token) return failed(token.error());
  auto response = send(*token);
  if (!response || response->status != 401) return response;

  // The token was refused: drop it so the refresh below cannot hand it out again.
  clear_session(state);
  auto refreshed = refresh_session(state);
  if (!refreshed) return failed(refreshed.error().message);
  token = current_access_token(state);
  if (!token) return failed(token.error());
  return send(*token);
}

}  // namespace quarrow
