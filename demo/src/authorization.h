#pragma once

#include <httplib.h>

#include <optional>

#include "accounts.h"
#include "service_state.h"

namespace quarrow::demo {

// The account behind the request's bearer token. Without a valid one the request is answered
// 401 with the reason, and the result is none.
std::optional<Account> authorize(const httplib::Request& request, httplib::Response& response, ServiceState& state);

}  // namespace quarrow::demo
