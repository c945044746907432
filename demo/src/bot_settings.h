#pragma once

#include <nlohmann/json.hpp>
#include <string>

// The service's own check of a bot's risk settings, written with PUT .../settings.
namespace quarrow::demo {

struct SettingsCheck {
  nlohmann::json settings;  // {capital, maxDailyLoss, maxDailyWin, riskMultiplier} when accepted
  std::string error;        // the reason for the user when refused

  bool accepted() const { return error.empty(); }
};

// `body` is a JSON object. Absent and null optional members mean "no value"; numbers keep the
// form in which they arrived.
SettingsCheck check_bot_settings(const nlohmann::json& body);

}  // namespace quarrow::demo
