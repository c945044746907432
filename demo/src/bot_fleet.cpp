/*
 * Holds the fixed list of demo bots and, beside it, the changeable part of each: a timeline of
 * status changes and the current settings. The definitions do not change after construction and
 * are read without a lock, while timelines and settings are guarded by the mutex. Questions about
 * the present read the last timeline entry; questions about a past instant walk the timeline from
 * its start.
 */
#include "bot_fleet.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include "new_york_time.h"

namespace quarrow::demo {
namespace {

// The order here is the order callers see. Designated initialisers must follow the member order of
// the struct, so a new field goes in the same place in both.
std::vector<BotDefinition> demo_bots() {
  using nlohmann::json;
  return {
      {.id = "v2",
       .name = "Momentum v2",
       .strategy = "Opening range breakout",
       .symbols = {"ES=F", "NQ=F"},
       .long_entry_reason = "Breakout above the opening range",
       .short_entry_reason = "Breakdown below the opening range",
       .trade_slot_seconds = 120 * 60,
       .signal_period_seconds = 9,
       .moves_stop_into_profit = true,
       .foresight = 0.15,
       .reports_all_time = true,
       .days_running = 21,
       .starting_equity = 250000.0,
       .initial_status = BotStatus::live,
       .initial_status_age = 0,
       .error_label = {},
       .initial_settings =
           json{{"capital", 250000}, {"maxDailyLoss", 5000}, {"maxDailyWin", 12000}, {"riskMultiplier", 1}}},
      {.id = "mean-revert",
       .name = "Mean Reversion",
       .strategy = "VWAP mean reversion",
       .symbols = {"AAPL", "MSFT", "NVDA"},
       .long_entry_reason = "Stretched below VWAP",
       .short_entry_reason = "Stretched above VWAP",
       .trade_slot_seconds = 180 * 60,
       .signal_period_seconds = 13,
       .moves_stop_into_profit = false,
       .foresight = 0.08,
       .reports_all_time = true,
       .days_running = 14,
       .starting_equity = 100000.0,
       .initial_status = BotStatus::paused,
       .initial_status_age = 95 * 60,
       .error_label = {},
       .initial_settings =
           json{{"capital", 100000}, {"maxDailyLoss", 2000}, {"maxDailyWin", nullptr}, {"riskMultiplier", 0.75}}},
      {.id = "trend-rider",
       .name = "Trend Rider",
       .strategy = "EMA trend following",
       .symbols = {"SPY"},
       .long_entry_reason = "Pullback to the rising 20 EMA",
       .short_entry_reason = "Rally into the falling 20 EMA",
       .trade_slot_seconds = 150 * 60,
       .signal_period_seconds = 11,
       .moves_stop_into_profit = true,
       .foresight = 0.1,
       .reports_all_time = false,
       .days_running = 3,
       .starting_equity = 50000.0,
       .initial_status = BotStatus::live,
       .initial_status_age = 0,
       .error_label = {},
       .initial_settings = nullptr},
      {.id = "gap-fade",
       .name = "Gap Fade",
       .strategy = "Overnight gap fade",
       .symbols = {"CL=F", "GC=F"},
       .long_entry_reason = "Fading the gap down",
       .short_entry_reason = "Fading the gap up",
       .trade_slot_seconds = 240 * 60,
       .signal_period_seconds = 17,
       .moves_stop_into_profit = false,
       .foresight = 0.0,
       .reports_all_time = true,
       .days_running = 30,
       .starting_equity = 150000.0,
       .initial_status = BotStatus::error,
       .initial_status_age = 40 * 60,
       .error_label = "Data feed disconnected",
       .initial_settings =
           json{{"capital", 150000}, {"maxDailyLoss", 3000}, {"maxDailyWin", 6000}, {"riskMultiplier", 1.25}}},
  };
}

}  // namespace

std::string_view status_name(BotStatus status) {
  switch (status) {
    case BotStatus::live:
      return "Live";
    case BotStatus::paused:
      return "Paused";
    case BotStatus::error:
      return "Error";
  }
  return "Error";
}

BotFleet::BotFleet(std::int64_t started_at) : started_at_(started_at), definitions_(demo_bots()) {
  for (const BotDefinition& bot : definitions_) {
    // The first entry starts at the smallest possible time, so the timeline is never empty and
    // every instant falls in some entry. Runtimes are appended in definition order, which index_of
    // relies on.
    Runtime runtime{.timeline = {{std::numeric_limits<std::int64_t>::min(), BotStatus::live}},
                    .settings = bot.initial_settings};
    if (bot.initial_status != BotStatus::live) {
      // A bot that does not start live is shown as live until it entered its initial status. With
      // a start at 1000000 and an age of 95 * 60 = 5700 seconds, it is live up to 994299 and
      // paused from 994300.
      runtime.timeline.emplace_back(started_at - bot.initial_status_age, bot.initial_status);
    }
    runtime_.push_back(std::move(runtime));
  }
}

const BotDefinition* BotFleet::find(std::string_view id) const {
  for (const BotDefinition& bot : definitions_) {
    if (bot.id == id) return &bot;
  }
  return nullptr;
}

std::size_t BotFleet::index_of(const BotDefinition& bot) const {
  // Pointer subtraction gives the position, so the argument must be an element of definitions_, as
  // find and definitions supply, and not a copy of one.
  return static_cast<std::size_t>(&bot - definitions_.data());
}

BotState BotFleet::state(const BotDefinition& bot) const {
  std::lock_guard lock(mutex_);
  // For a bot that has been live from the beginning, the time is the smallest int64 and not a real
  // instant; subtracting it from a current time would overflow.
  const auto& [since, status] = runtime_[index_of(bot)].timeline.back();
  return {status, since};
}

bool BotFleet::running_at(const BotDefinition& bot, std::int64_t utc_seconds) const {
  std::lock_guard lock(mutex_);
  BotStatus status = BotStatus::live;
  for (const auto& [since, entered] : runtime_[index_of(bot)].timeline) {
    // Entries ascend, so the last one starting at or before the instant decides. A change made
    // exactly at that second already counts, and of two entries with equal times the later one
    // wins.
    if (since > utc_seconds) break;
    status = entered;
  }
  return status == BotStatus::live;
}

std::int64_t BotFleet::began_at(const BotDefinition& bot) const {
  const std::chrono::sys_days start_day{new_york_date(started_at_)};
  // Days are subtracted on the calendar before converting to midnight, so a clock change in
  // between does not shift the result. Starting on the 24th with 21 days running gives midnight on
  // the 3rd.
  return new_york_midnight(std::chrono::year_month_day{start_day - std::chrono::days{bot.days_running}});
}

std::string BotFleet::label(const BotDefinition& bot) const {
  // state takes the mutex, which is not recursive, so this must not be called with it held.
  switch (state(bot).status) {
    case BotStatus::live:
      return "Trading on 1m bars";
    case BotStatus::paused:
      return "No new entries";
    case BotStatus::error:
      return bot.error_label;
  }
  return {};
}

BotState BotFleet::set_running(const BotDefinition& bot, bool running, std::int64_t now) {
  const BotStatus wanted = running ? BotStatus::live : BotStatus::paused;
  std::lock_guard lock(mutex_);
  auto& timeline = runtime_[index_of(bot)].timeline;
  // Asking for the current status adds nothing, so its original start time is kept. Otherwise the
  // new entry never starts before the last: if that began at 500 and now is 480, the change is
  // recorded at 500, which keeps the order running_at needs. A bot in error leaves that status
  // either way.
  if (timeline.back().second != wanted) timeline.emplace_back(std::max(now, timeline.back().first), wanted);
  return {timeline.back().second, timeline.back().first};
}

nlohmann::json BotFleet::settings(const BotDefinition& bot) const {
  std::lock_guard lock(mutex_);
  // Returns a copy made under the lock, so later replacements do not affect what the caller holds.
  return runtime_[index_of(bot)].settings;
}

void BotFleet::replace_settings(const BotDefinition& bot, nlohmann::json settings) {
  std::lock_guard lock(mutex_);
  // The whole value is replaced and not merged, so a member left out by the caller is gone.
  runtime_[index_of(bot)].settings = std::move(settings);
}

}  // namespace quarrow::demo
