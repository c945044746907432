/*
 * Builds one table by passing it, with the shared state, through four registration calls, one per
 * area; run_app adds the updater's operations to the result afterwards.
 */
#include "app/commands.h"

#include "session/auth_commands.h"
#include "trading/account_invites.h"
#include "trading/bot_control.h"
#include "trading/trading_queries.h"

namespace quarrow {

CommandTable build_command_table(AppState& state) {
  CommandTable table;
  add_auth_commands(table, state);
  add_trading_query_commands(table, state);
  add_bot_control_commands(table, state);
  add_account_invite_command(table, state);
  return table;
}

}  // namespace quarrow
