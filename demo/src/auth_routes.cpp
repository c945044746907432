/*
 * Registers the sign-in, registration, refresh and sign-out endpoints. Each handler first extracts
 * its required text members and answers 400 if one is absent or not a string, then calls the
 * account, invite or token stores held in the shared state. The three that open or renew a session
 * end in the same reply shape, with both tokens and the user record; sign-out replies with no
 * body.
 */
#include <array>
#include <variant>

#include "http_json.h"
#include "registration.h"
#include "routes.h"

namespace quarrow::demo {
namespace {

// The text members of the body, or none when the body is not an object holding them all as text.
template <std::size_t N>
std::optional<std::array<std::string, N>> text_members(const httplib::Request& request,
                                                       const std::array<const char*, N>& names) {
  const std::optional<nlohmann::json> body = json_object_body(request);
  if (!body) return std::nullopt;
  std::array<std::string, N> values;
  for (std::size_t i = 0; i < N; ++i) {
    auto it = body->find(names[i]);
    // An empty string passes this check; only absent or non-string members are refused.
    if (it == body->end() || !it->is_string()) return std::nullopt;
    values[i] = it->template get<std::string>();
  }
  return values;
}

void send_session(httplib::Response& response, int status, const IssuedTokens& tokens, const Account& account) {
  send_json(response, status,
            {{"accessToken", tokens.access_token},
             {"accessTokenExpiresAt", tokens.access_token_expires_at},
             {"refreshToken", tokens.refresh_token},
             {"user", user_json(account)}});
}

std::string_view refresh_refusal(TokenProblem problem) {
  switch (problem) {
    case TokenProblem::unknown:
      return "Session is no longer valid, sign in again";
    case TokenProblem::expired:
      return "Session expired, sign in again";
    case TokenProblem::reused:
      return "Refresh token was already used, sign in again";
  }
  // Reached only for a value outside the enumerators; it gives the same text as an unknown token.
  return "Session is no longer valid, sign in again";
}

}  // namespace

// The handlers capture the state by reference, so it must outlive the route table and every
// request served from it.
void add_auth_routes(RouteTable& routes, ServiceState& state) {
  routes.post("/v1/auth/login", [&state](const httplib::Request& request, httplib::Response& response) {
    const auto fields = text_members<2>(request, {"email", "password"});
    if (!fields) return send_error(response, 400, "Email and password are required");
    const auto& [email, password] = *fields;
    const std::optional<Account> account = state.accounts.sign_in(email, password);
    // An unknown address and a wrong password get the same answer, so the reply does not tell
    // which addresses have accounts.
    if (!account) return send_error(response, 401, "Incorrect email or password");
    send_session(response, 200, state.tokens.start_session(account->id), *account);
  });

  routes.post("/v1/auth/register", [&state](const httplib::Request& request, httplib::Response& response) {
    const auto fields = text_members<4>(request, {"email", "password", "displayName", "inviteCode"});
    if (!fields) return send_error(response, 400, "Email, password, displayName and inviteCode are required");
    const auto& [email, password, display_name, invite_code] = *fields;
    // The outcome holds either an account or a status and error text, which are passed to the
    // client as they are. A session is started only after the account is known to exist.
    RegistrationOutcome outcome = register_account(state.accounts, state.invites,
                                                   {email, password, display_name, invite_code}, state.clock->now_s());
    if (!outcome.account) return send_error(response, outcome.status, outcome.error);
    send_session(response, 201, state.tokens.start_session(outcome.account->id), *outcome.account);
  });

  routes.post("/v1/auth/refresh", [&state](const httplib::Request& request, httplib::Response& response) {
    const auto fields = text_members<1>(request, {"refreshToken"});
    if (!fields) return send_error(response, 400, "refreshToken is required");
    // The result is a variant: either a problem, answered with 401, or the new tokens with the id
    // of their user. The problem must be ruled out first, because std::get throws when the variant
    // holds the other alternative.
    const auto rotation = state.tokens.rotate((*fields)[0]);
    if (const auto* problem = std::get_if<TokenProblem>(&rotation))
      return send_error(response, 401, refresh_refusal(*problem));
    const Rotation& rotated = std::get<Rotation>(rotation);
    const std::optional<Account> account = state.accounts.find(rotated.user_id);
    // The token store knows only user ids, so the account is looked up separately; if there is
    // none, the client sees the same text as for an unknown token.
    if (!account) return send_error(response, 401, refresh_refusal(TokenProblem::unknown));
    // Counted only here, so refused refreshes and those without an account are left out.
    state.requests.count_refresh_rotation();
    send_session(response, 200, rotated.tokens, *account);
  });

  routes.post("/v1/auth/logout", [&state](const httplib::Request& request, httplib::Response& response) {
    const auto fields = text_members<1>(request, {"refreshToken"});
    if (!fields) return send_error(response, 400, "refreshToken is required");
    state.tokens.end_session((*fields)[0]);
    // The reply is 204 whatever token was sent, since no result of ending the session is looked
    // at.
    response.status = 204;
  });
}

}  // namespace quarrow::demo
