#include "trading/bot_control.h"

#include <cmath>

#include "api/api_request.h"
#include "trading/chart_request.h"
#include "trading/pass_through.h"

namespace quarrow {
namespace {

struct RunningArguments {
  std::string bot_id;
  bool running;
  static RunningArguments decode(const ArgumentReader& reader) {
    return {reader.string("botId"), reader.boolean("running")};
  }
};

struct SettingsArguments {
  std::string bot_id;
  BotSettingsChange settings;
  static SettingsArguments decode(const ArgumentReader& reader) {
    std::string bot_id = reader.string("botId");
    auto capital = reader.optional_number("capital");
    auto max_daily_loss = reader.optional_number("maxDailyLoss");
    auto max_daily_win = reader.optional_number("maxDailyWin");
    return {std::move(bot_id), {capital, max_daily_loss, max_daily_win, reader.number("riskMultiplier")}};
  }
};

bool within(double value, double low, double high) { return std::isfinite(value) && value >= low && value <= high; }

bool within(const std::optional<double>& value, double low, double high) {
  return !value || within(*value, low, high);
}

nlohmann::json number_or_null(const std::optional<double>& value) {
  return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

CommandOutcome set_running(const RunningArguments& args, AppState& state) {
  if (!is_valid_bot_id(args.bot_id)) return CommandOutcome::failure("Unknown trading bot");
  auto response = send_authorized(
      state, {"POST", "/v1/trading/bots/" + args.bot_id + "/status", nlohmann::json{{"running", args.running}}});
  if (!response) return CommandOutcome::failure(response.error());
  if (!is_success_status(response->status)) {
    return CommandOutcome::failure(response_error_message(*response, "Could not update the bot"));
  }
  return CommandOutcome::success(nullptr);
}

CommandOutcome set_settings(const SettingsArguments& args, AppState& state) {
  if (!is_valid_bot_id(args.bot_id) || !are_valid_bot_settings(args.settings)) {
    return CommandOutcome::failure("Invalid bot settings");
  }
  const BotSettingsChange& settings = args.settings;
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
  return !(settings.capital && settings.max_daily_loss && *settings.max_daily_loss > *settings.capital);
}

void add_bot_control_commands(CommandTable& table) {
  table.add<RunningArguments>("set_trading_bot_running", set_running);
  table.add<SettingsArguments>("set_trading_bot_settings", set_settings);
}

}  // namespace quarrow
