#include "trading/trading_queries.h"

#include "trading/chart_request.h"
#include "trading/pass_through.h"

namespace quarrow {
namespace {

struct CandlesArguments {
  std::string bot_id, symbol, timeframe;
  std::optional<std::int64_t> focus_time;
  static CandlesArguments decode(const ArgumentReader& reader) {
    return {reader.string("botId"), reader.string("symbol"), reader.string("timeframe"),
            reader.optional_integer("focusTime")};
  }
};

AuthorizedRequest get(std::string path) { return {"GET", std::move(path), std::nullopt}; }

}  // namespace

void add_trading_query_commands(CommandTable& table) {
  table.add<NoArguments>("get_trading_snapshot", [](const NoArguments&, AppState& state) {
    return pass_through_json(state, get("/v1/trading/snapshot"), "Could not load trading data",
                             "The trading server returned invalid data");
  });
  table.add<NoArguments>("get_trading_signals", [](const NoArguments&, AppState& state) {
    return pass_through_json(state, get("/v1/trading/signals"), "Could not load trading signals",
                             "The trading server returned invalid signal data");
  });
  table.add<CandlesArguments>("get_trading_candles", [](const CandlesArguments& args, AppState& state) {
    auto path = chart_request_path(args.bot_id, args.symbol, args.timeframe, args.focus_time);
    if (!path) return CommandOutcome::failure("Invalid chart request");
    return pass_through_json(state, get(std::move(*path)), "Could not load chart data",
                             "The trading server returned invalid candle data");
  });
}

}  // namespace quarrow
