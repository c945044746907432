#pragma once

#include <optional>

#include "command/command_table.h"
#include "session/app_state.h"

namespace quarrow {

struct BotSettingsChange {
  std::optional<double> capital, max_daily_loss, max_daily_win;
  double risk_multiplier = 1;
};

// Capital 100-10,000,000; daily limits 1-1,000,000 with the loss not above the capital; risk
// multiplier 0.5-2; every given value finite.
bool are_valid_bot_settings(const BotSettingsChange& settings);

// set_trading_bot_running and set_trading_bot_settings.
void add_bot_control_commands(CommandTable& table, AppState& state);

}  // namespace quarrow
