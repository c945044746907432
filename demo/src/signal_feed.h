#pragma once

#include <cstdint>
#include <mutex>
#include <nlohmann/json.hpp>
#include <vector>

#include "bot_fleet.h"
#include "market_data.h"

// Trade signals of running bots: about one per bot and signal period, at instants and with
// contents derived from the seed, the time and the bot's run state at that time. Tests may also
// issue one on demand, which is listed beside the generated ones.
namespace quarrow::demo {

class SignalFeed {
 public:
  SignalFeed(const MarketData& market, const BotFleet& fleet, std::uint64_t seed);

  // {signals: [...]}: the signals of the last ten minutes up to `now`, newest first.
  nlohmann::json recent(std::int64_t now) const;

  // A signal of `bot` on `instrument` at `now`, with a stop and a target, whatever the bot's run
  // state; returns its record. Ids are "<botId>-issued-<n>".
  nlohmann::json issue(const BotDefinition& bot, const Instrument& instrument, bool buy, std::int64_t now);

 private:
  struct Signal {
    std::int64_t time;
    nlohmann::json record;
  };

  const MarketData& market_;
  const BotFleet& fleet_;
  std::uint64_t seed_;
  mutable std::mutex issued_mutex_;
  std::vector<Signal> issued_;
};

}  // namespace quarrow::demo
