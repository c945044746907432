#include "session/auth_commands.h"

#include <mutex>
#include <variant>

#include "api/api_request.h"
#include "app/app_state.h"
#include "session/authentication.h"

namespace quarrow {
namespace {

struct LoginArguments {
  std::string email, password;
  static LoginArguments decode(const ArgumentReader& reader) {
    return {reader.string("email"), reader.string("password")};
  }
};

struct RegisterArguments {
  std::string display_name, email, password, invite_code;
  static RegisterArguments decode(const ArgumentReader& reader) {
    return {reader.string("displayName"), reader.string("email"), reader.string("password"),
            reader.string("inviteCode")};
  }
};

CommandOutcome sign_in(AppState& state, std::string_view path, const nlohmann::json& body) {
  auto response = authenticate(state, path, body);
  if (!response) return CommandOutcome::failure(response.error());
  auto user = store_session(state, *response);
  if (!user) return CommandOutcome::failure(user.error());
  return CommandOutcome::success(auth_user_json(*user));
}

CommandOutcome command_error(std::string_view message, bool retryable) {
  return CommandOutcome::failure({{"message", message}, {"retryable", retryable}});
}

CommandOutcome restore(AppState& state) {
  auto stored = state.session_vault->read_refresh_token();
  if (auto* failure = std::get_if<VaultFailure>(&stored)) return command_error(failure->message, false);
  if (!std::get<std::optional<std::string>>(stored)) return CommandOutcome::success(nullptr);

  auto user = refresh_session(state);
  if (user) return CommandOutcome::success(auth_user_json(*user));
  if (user.error().unauthorized) return CommandOutcome::success(nullptr);
  return command_error(user.error().message, user.error().retryable);
}

CommandOutcome logout(AppState& state) {
  std::optional<std::string> token;
  {
    // Waits for a refresh in flight, so that it cannot store a new session after this sign-out.
    std::lock_guard refreshing(state.refresh_lock);
    auto stored = state.session_vault->read_refresh_token();
    if (auto* failure = std::get_if<VaultFailure>(&stored)) return CommandOutcome::failure(failure->message);
    token = std::move(std::get<std::optional<std::string>>(stored));
    state.session.lock()->reset();
    if (auto failure = state.session_vault->delete_refresh_token()) return CommandOutcome::failure(failure->message);
  }
  if (token) {
    constexpr std::string_view kLogoutPath = "/v1/auth/logout";
    if (!api_url(state.api_base_url, kLogoutPath)) return CommandOutcome::failure(kCannotConstructRequest);
    // The server is told as a courtesy; its answer, or its absence, changes nothing.
    state.http_client->send(build_request(state.api_base_url, "POST", kLogoutPath, std::nullopt,
                                          nlohmann::json{{"refreshToken", std::move(*token)}}));
  }
  return CommandOutcome::success(nullptr);
}

}  // namespace

void add_auth_commands(CommandTable& table) {
  table.add<LoginArguments>("auth_login", [](const LoginArguments& args, AppState& state) {
    return sign_in(state, "/v1/auth/login", {{"email", args.email}, {"password", args.password}});
  });
  table.add<RegisterArguments>("auth_register", [](const RegisterArguments& args, AppState& state) {
    return sign_in(state, "/v1/auth/register",
                   {{"email", args.email},
                    {"password", args.password},
                    {"displayName", args.display_name},
                    {"inviteCode", args.invite_code}});
  });
  table.add<NoArguments>("auth_restore", [](const NoArguments&, AppState& state) { return restore(state); });
  table.add<NoArguments>("auth_logout", [](const NoArguments&, AppState& state) { return logout(state); });
}

}  // namespace quarrow
