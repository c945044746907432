#pragma once

#include <string_view>

#include "command/command_table.h"
#include "session/authentication.h"

namespace quarrow {

// Sends `request` as the signed-in user and hands a 2xx JSON body to the page as the server sent
// it. A failed answer gives the server's `error` text or `fallback`; a 2xx body that did not
// arrive whole or is not JSON gives `invalid_data`.
CommandOutcome pass_through_json(AppState& state, const AuthorizedRequest& request, std::string_view fallback,
                                 std::string_view invalid_data);

}  // namespace quarrow
