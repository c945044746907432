/*
 * Turns the page's sign-in, restore and sign-out calls into session operations, and their results
 * into command outcomes. Login and registration share one helper that authenticates first and then
 * stores the session, while restore tells "no session" apart from a real failure. The handlers
 * capture the state by reference, so it must outlive the command table.
 */
#include "session/auth_commands.h"

#include "command/bridge_contract.h"
#include "session/authentication.h"

namespace quarrow {
namespace {

CommandOutcome sign_in(AppState& state, std::string_view path, const nlohmann::json& body) {
  auto response = authenticate(state, path, body);
  if (!response) return CommandOutcome::failure(response.error());
  // Signing in fails as a whole when the session cannot be saved, even though the server has
  // already accepted the user.
  auto user = store_session(state, *response);
  if (!user) return CommandOutcome::failure(user.error());
  return CommandOutcome::success(auth_user_json(*user));
}

CommandOutcome restore(AppState& state) {
  auto user = restore_session(state);
  if (user) return CommandOutcome::success(auth_user_json(*user));
  // Nothing stored, or a token the server no longer accepts: no session to restore.
  if (user.error().unauthorized) return CommandOutcome::success(nullptr);
  // The error is an object here, not plain text: an unreachable server gives retryable true, an
  // unreadable vault gives false.
  return CommandOutcome::failure({{"message", user.error().message}, {"retryable", user.error().retryable}});
}

}  // namespace

void add_auth_commands(CommandTable& table, AppState& state) {
  table.add<contract::AuthLogin>([&state](const contract::AuthLogin& call) {
    return sign_in(state, "/v1/auth/login", {{"email", call.email}, {"password", call.password}});
  });
  table.add<contract::AuthRegister>([&state](const contract::AuthRegister& call) {
    return sign_in(state, "/v1/auth/register",
                   {{"email", call.email},
                    {"password", call.password},
                    {"displayName", call.display_name},
                    {"inviteCode", call.invite_code}});
  });
  table.add<contract::AuthRestore>([&state](const contract::AuthRestore&) { return restore(state); });
  table.add<contract::AuthLogout>([&state](const contract::AuthLogout&) {
    auto ended = end_session(state);
    return ended ? CommandOutcome::success(nullptr) : CommandOutcome::failure(ended.error());
  });
}

}  // namespace quarrow
