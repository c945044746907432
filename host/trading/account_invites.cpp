/*
 * Adds the command that asks the server for an account invitation and passes on only a checked
 * reply. Each failure becomes a message for the page: the request's own error, the server's
 * refusal, or an unreadable body.
 */
#include "trading/account_invites.h"

#include "api/api_request.h"
#include "base/json_document.h"
#include "command/bridge_contract.h"
#include "session/authentication.h"

namespace quarrow {
namespace {

CommandOutcome create_invite(AppState& state, const contract::CreateAccountInvite& args) {
  auto response = send_authorized(state, {"POST", "/v1/invites", nlohmann::json{{"role", args.role}}});
  if (!response) return CommandOutcome::failure(response.error());
  if (!is_success_status(response->status)) {
    return CommandOutcome::failure(response_error_message(*response, "Could not create an invitation"));
  }
  // A body that was cut short is not decoded at all and counts as invalid.
  auto invite = response->body_complete ? decode_invite_response(response->body) : std::nullopt;
  if (!invite) return CommandOutcome::failure("The server returned an invalid invitation");
  return CommandOutcome::success(*invite);
}

}  // namespace

std::optional<nlohmann::ordered_json> decode_invite_response(std::string_view body) {
  nlohmann::json value = parse_json_document(body);
  if (!value.is_object()) return std::nullopt;
  auto code = value.find("code");
  auto role = value.find("role");
  auto expires_at = value.find("expiresAt");
  // Every field is checked before it is read, since get<std::string>() throws on a value of
  // another type.
  if (code == value.end() || !code->is_string() || role == value.end() || !role->is_string() ||
      expires_at == value.end()) {
    return std::nullopt;
  }
  auto expiry = non_negative_integer(*expires_at);
  if (!expiry) return std::nullopt;
  // Copies just these three fields, in this order; others the server sends are dropped.
  return nlohmann::ordered_json{{"code", code->get<std::string>()}, {"role", role->get<std::string>()}, {"expiresAt", *expiry}};
}

void add_account_invite_command(CommandTable& table, AppState& state) {
  table.add<contract::CreateAccountInvite>(
      [&state](const contract::CreateAccountInvite& call) { return create_invite(state, call); });
}

}  // namespace quarrow
