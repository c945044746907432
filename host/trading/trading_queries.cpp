/*
 * Registers the three read-only trading commands, each of which sends one GET through
 * pass_through_json with its own error texts, so the page receives the server's JSON unparsed;
 * `state` is captured by reference and must outlive calls through the table.
 */
#include "trading/trading_queries.h"

#include "command/bridge_contract.h"
#include "trading/chart_request.h"
#include "trading/pass_through.h"

namespace quarrow {
namespace {

// nullopt in the third place means the request has no body.
AuthorizedRequest get(std::string path) { return {"GET", std::move(path), std::nullopt}; }

}  // namespace

void add_trading_query_commands(CommandTable& table, AppState& state) {
  table.add<contract::GetTradingSnapshot>([&state](const contract::GetTradingSnapshot&) {
    return pass_through_json(state, get("/v1/trading/snapshot"), "Could not load trading data",
                             "The trading server returned invalid data");
  });
  table.add<contract::GetTradingSignals>([&state](const contract::GetTradingSignals&) {
    return pass_through_json(state, get("/v1/trading/signals"), "Could not load trading signals",
                             "The trading server returned invalid signal data");
  });
  table.add<contract::GetTradingCandles>([&state](const contract::GetTradingCandles& call) {
    // The only query built from page input; a broken rule yields no path, and the command fails
    // before anything is sent.
    auto path = chart_request_path(call.bot_id, call.symbol, call.timeframe, call.focus_time);
    if (!path) return CommandOutcome::failure("Invalid chart request");
    return pass_through_json(state, get(std::move(*path)), "Could not load chart data",
                             "The trading server returned invalid candle data");
  });
}

}  // namespace quarrow
