/*
 * Checks two bot commands from the page and sends them to the server as the signed-in user. Each
 * handler validates its arguments before it builds a request, so a rejected call causes no network
 * traffic. Switching a bot on or off answers with null, while saving settings goes through
 * pass_through_json and hands back the server's own JSON. The handlers capture `state` by
 * reference, so it has to outlive every call made through the table.
 */
#include "trading/bot_control.h"

#include <cmath>

#include "api/api_request.h"
#include "command/bridge_contract.h"
#include "trading/chart_request.h"
#include "trading/pass_through.h"

namespace quarrow {
namespace {

bool within(double value, double low, double high) { return std::isfinite(value) && value >= low && value <= high; }

// An absent value passes; a given one must be finite and in range, both ends included.
bool within(const std::optional<double>& value, double low, double high) {
  return !value || within(*value, low, high);
}

// Absent settings become explicit nulls, so the body carries the same four keys on every call.
nlohmann::json number_or_null(const std::optional<double>& value) {
  return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

CommandOutcome set_running(AppState& state, const contract::SetTradingBotRunning& args) {
  // The id is spliced into the path unescaped; this check keeps out characters such as '/' and '?'
  // that would change the route.
  if (!is_valid_bot_id(args.bot_id)) return CommandOutcome::failure("Unknown trading bot");
  auto response = send_authorized(
      state, {"POST", "/v1/trading/bots/" + args.bot_id + "/status", nlohmann::json{{"running", args.running}}});
  if (!response) return CommandOutcome::failure(response.error());
  if (!is_success_status(response->status)) {
    return CommandOutcome::failure(response_error_message(*response, "Could not update the bot"));
  }
  return CommandOutcome::success(nullptr);
}

CommandOutcome set_settings(AppState& state, const contract::SetTradingBotSettings& args) {
  const BotSettingsChange settings{args.capital, args.max_daily_loss, args.max_daily_win, args.risk_multiplier};
  if (!is_valid_bot_id(args.bot_id) || !are_valid_bot_settings(settings)) {
    return CommandOutcome::failure("Invalid bot settings");
  }
  nlohmann::json body = {{"capital", number_or_null(settings.capital)},
                         {"maxDailyLoss", number_or_null(settings.max_daily_loss)},
                         {"maxDailyWin", number_or_null(settings.max_daily_win)},
                         {"riskMultiplier", settings.risk_multiplier}};
  return pass_through_json(state, {"PUT", "/v1/trading/bots/" + args.bot_id + "/settings", std::move(body)},
                           "Could not save bot settings", "The server returned invalid bot settings");
}

}  // namespace

bool are_valid_bot_settings(const BotSettingsChange& settings) {
  if (!within(settings.capital, 100, 10'000'000) || !within(settings.max_daily_loss, 1, 1'000'000) ||
      !within(settings.max_daily_win, 1, 1'000'000) || !within(settings.risk_multiplier, 0.5, 2)) {
    return false;
  }
  // The loss is compared with the capital only when both are given: with capital 500 a loss of 500
  // passes and 501 fails, and without a capital only the range counts.
  return !(settings.capital && settings.max_daily_loss && *settings.max_daily_loss > *settings.capital);
}

void add_bot_control_commands(CommandTable& table, AppState& state) {
  table.add<contract::SetTradingBotRunning>(
      [&state](const contract::SetTradingBotRunning& call) { return set_running(state, call); });
  table.add<contract::SetTradingBotSettings>(
      [&state](const contract::SetTradingBotSettings& call) { return set_settings(state, call); });
}

}  // namespace quarrow
