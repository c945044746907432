#pragma once

#include <httplib.h>

#include "route_table.h"
#include "service_state.h"

// The service's endpoints, one group per file.
namespace quarrow::demo {

// POST /v1/auth/login, /v1/auth/register, /v1/auth/refresh, /v1/auth/logout
void add_auth_routes(RouteTable& routes, ServiceState& state);

// GET /v1/trading/snapshot, /v1/trading/signals, /v1/trading/bots/{id}/candles;
// POST /v1/trading/bots/{id}/status; PUT /v1/trading/bots/{id}/settings
void add_trading_routes(RouteTable& routes, ServiceState& state);

// POST /v1/invites
void add_invite_routes(RouteTable& routes, ServiceState& state);

// GET /v1/releases/latest.json
void add_release_feed_route(RouteTable& routes, ServiceState& state);

// /_test/faults, /_test/reset, /_test/requests, /_test/signals: registered in test mode only, answered only to
// loopback clients, and neither subject to faults nor logged.
void add_test_control_routes(httplib::Server& server, ServiceState& state);

}  // namespace quarrow::demo
