#pragma once

#include "app/command_table.h"

namespace quarrow {

// get_trading_snapshot, get_trading_signals and get_trading_candles.
void add_trading_query_commands(CommandTable& table);

}  // namespace quarrow
