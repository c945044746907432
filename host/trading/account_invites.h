#pragma once

#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "command/command_table.h"
#include "session/app_state.h"

namespace quarrow {

// The invitation the page gets, {"code", "role", "expiresAt"} in this order, or nullopt unless
// the body has `code` and `role` texts and an integer `expiresAt` of 0 or more.
std::optional<nlohmann::ordered_json> decode_invite_response(std::string_view body);

// create_account_invite.
void add_account_invite_command(CommandTable& table, AppState& state);

}  // namespace quarrow
