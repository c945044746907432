#pragma once

#include "command/command_table.h"
#include "session/app_state.h"

namespace quarrow {

// get_trading_snapshot, get_trading_signals and get_trading_candles.
void add_trading_query_commands(CommandTable& table, AppState& state);

}  // namespace quarrow
