/*
 * Validates a bot's four risk settings, one member at a time, and returns either a new object with
 * just those four members or the first refusal found. The rule that spans two members runs last,
 * when each value is known to be null or a number within its limits.
 */
#include "bot_settings.h"

#include <optional>
#include <string_view>
#include <tuple>

namespace quarrow::demo {
namespace {

// The limits and the wording shown to the user sit side by side, so a changed limit needs its
// range_text changed too.
struct Bounds {
  std::string_view member;
  std::string_view label;
  double minimum;
  double maximum;
  std::string_view range_text;
};

constexpr Bounds kCapital{"capital", "Capital", 100, 10'000'000, "between $100 and $10,000,000"};
constexpr Bounds kMaxDailyLoss{"maxDailyLoss", "Daily loss limit", 1, 1'000'000, "between $1 and $1,000,000"};
constexpr Bounds kMaxDailyWin{"maxDailyWin", "Daily win limit", 1, 1'000'000, "between $1 and $1,000,000"};
constexpr Bounds kRiskMultiplier{"riskMultiplier", "Risk multiplier", 0.5, 2, "between 0.5 and 2"};

// Checks one member; returns the refusal text, or none with `value` set (null when absent).
std::optional<std::string> check_member(const nlohmann::json& body, const Bounds& bounds, bool required,
                                        nlohmann::json& value) {
  auto it = body.find(bounds.member);
  if (it == body.end() || it->is_null()) {
    if (required) return std::string(bounds.label) + " is required";
    value = nullptr;
    return std::nullopt;
  }
  if (!it->is_number()) {
    return std::string(bounds.label) + (required ? " must be a number" : " must be a number or null");
  }
  const double number = it->get<double>();
  // Negated in-range test, so a NaN, which fails both comparisons, is refused as well. The ends
  // are allowed: a risk multiplier of 2 passes, 2.01 does not.
  if (!(number >= bounds.minimum && number <= bounds.maximum)) {
    return std::string(bounds.label) + " must be " + std::string(bounds.range_text);
  }
  value = *it;
  return std::nullopt;
}

}  // namespace

SettingsCheck check_bot_settings(const nlohmann::json& body) {
  nlohmann::json capital;
  nlohmann::json max_daily_loss;
  nlohmann::json max_daily_win;
  nlohmann::json risk_multiplier;
  for (auto [bounds, required, value] :
       {std::tuple{&kCapital, false, &capital}, std::tuple{&kMaxDailyLoss, false, &max_daily_loss},
        std::tuple{&kMaxDailyWin, false, &max_daily_win}, std::tuple{&kRiskMultiplier, true, &risk_multiplier}}) {
    if (auto refusal = check_member(body, *bounds, required, *value)) return {nullptr, std::move(*refusal)};
  }
  // Applies only when both amounts are set. Equal amounts pass: capital 500 allows a daily loss
  // limit of 500 but not 501.
  if (!capital.is_null() && !max_daily_loss.is_null() && max_daily_loss.get<double>() > capital.get<double>()) {
    return {nullptr, "Daily loss limit cannot be more than the capital"};
  }
  return {nlohmann::json{{"capital", capital},
                         {"maxDailyLoss", max_daily_loss},
                         {"maxDailyWin", max_daily_win},
                         {"riskMultiplier", risk_multiplier}},
          {}};
}

}  // namespace quarrow::demo
