/*
 * Resolves a request's bearer token to a user id and then to an account, writing the 401 reply
 * itself at whichever step fails. A caller that gets none must therefore return without writing
 * another reply.
 */
#include "authorization.h"

#include <variant>

#include "http_json.h"

namespace quarrow::demo {
namespace {

// Returning nullopt_t lets a caller send the refusal and return its empty result in one statement.
std::nullopt_t refuse(httplib::Response& response, std::string_view reason) {
  response.set_header("WWW-Authenticate", "Bearer");
  send_error(response, 401, reason);
  return std::nullopt;
}

}  // namespace

std::optional<Account> authorize(const httplib::Request& request, httplib::Response& response, ServiceState& state) {
  const std::optional<std::string> token = bearer_token(request);
  if (!token) return refuse(response, "Sign in to continue");
  const auto user = state.tokens.user_for(*token);
  if (const auto* problem = std::get_if<TokenProblem>(&user)) {
    // Expiry has its own text, so a client can tell it from the other token problems.
    return refuse(response, *problem == TokenProblem::expired ? "Access token expired" : "Access token is not valid");
  }
  std::optional<Account> account = state.accounts.find(std::get<std::string>(user));
  if (!account) return refuse(response, "Access token is not valid");
  return account;
}

}  // namespace quarrow::demo
