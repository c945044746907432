/*
 * Registers the POST route that creates an invitation. A request passes the account, role and body
 * checks in that order, and the invite book is touched after all of them have succeeded.
 */
#include "authorization.h"
#include "http_json.h"
#include "routes.h"

namespace quarrow::demo {

void add_invite_routes(RouteTable& routes, ServiceState& state) {
  routes.post("/v1/invites", [&state](const httplib::Request& request, httplib::Response& response) {
    const std::optional<Account> account = authorize(request, response, state);
    if (!account) return;
    if (account->role != Role::admin) return send_error(response, 403, "Only administrators can create invitations");
    const std::optional<nlohmann::json> body = json_object_body(request);
    // A missing body and a body without a role both become null here, so they share the 400 below;
    // a string that parse_role rejects gets 422.
    const nlohmann::json role_text = body ? body->value("role", nlohmann::json()) : nlohmann::json();
    if (!role_text.is_string()) return send_error(response, 400, "role is required");
    const std::optional<Role> role = parse_role(role_text.get<std::string>());
    if (!role) return send_error(response, 422, "role must be admin, trader or viewer");
    const Invite invite = state.invites.create(*role, state.clock->now_s());
    send_json(response, 201,
              {{"code", invite.code}, {"role", role_name(invite.role)}, {"expiresAt", invite.expires_at}});
  });
}

}  // namespace quarrow::demo
