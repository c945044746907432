#pragma once

#include <cstdint>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The demo's trading bots: what each trades and how, its run state over time and its risk
// settings. Run state is kept as a timeline so that generated trades and signals of any past
// instant see the state the bot had then.
namespace quarrow::demo {

enum class BotStatus { live, paused, error };

// The record's status texts: "Live", "Paused", "Error".
std::string_view status_name(BotStatus status);

struct BotDefinition {
  std::string id;
  std::string name;
  std::string strategy;
  std::vector<std::string> symbols;
  std::string long_entry_reason;
  std::string short_entry_reason;
  std::int64_t trade_slot_seconds;     // at most one position per symbol and slot
  std::int64_t signal_period_seconds;  // about one signal per period while running
  bool moves_stop_into_profit;
  double foresight;  // share of entries that take the direction of the coming move: the demo's stand-in for an edge
  bool reports_all_time;
  int days_running;  // the bot began this many New York days before the service started
  double starting_equity;
  BotStatus initial_status;
  std::int64_t initial_status_age;  // seconds before start-up at which it entered that status
  std::string error_label;
  nlohmann::json initial_settings;  // null: the bot's defaults
};

struct BotState {
  BotStatus status;
  std::int64_t since;  // when it entered the status
};

class BotFleet {
 public:
  explicit BotFleet(std::int64_t started_at);

  // In display order; the bot "v2" comes first.
  const std::vector<BotDefinition>& definitions() const { return definitions_; }
  const BotDefinition* find(std::string_view id) const;

  BotState state(const BotDefinition& bot) const;
  bool running_at(const BotDefinition& bot, std::int64_t utc_seconds) const;
  std::int64_t began_at(const BotDefinition& bot) const;
  std::string label(const BotDefinition& bot) const;

  // Live when running, Paused otherwise; from `now` on.
  BotState set_running(const BotDefinition& bot, bool running, std::int64_t now);

  nlohmann::json settings(const BotDefinition& bot) const;
  void replace_settings(const BotDefinition& bot, nlohmann::json settings);

 private:
  struct Runtime {
    std::vector<std::pair<std::int64_t, BotStatus>> timeline;  // ascending start times
    nlohmann::json settings;
  };

  std::size_t index_of(const BotDefinition& bot) const;

  std::int64_t started_at_;
  std::vector<BotDefinition> definitions_;
  mutable std::mutex mutex_;
  std::vector<Runtime> runtime_;
};

}  // namespace quarrow::demo
