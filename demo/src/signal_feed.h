#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>

#include "bot_fleet.h"
#include "market_data.h"

// Trade signals of running bots: about one per bot and signal period, at instants and with
// contents derived from the seed, the time and the bot's run state at that time.
namespace quarrow::demo {

class SignalFeed {
 public:
  SignalFeed(const MarketData& market, const BotFleet& fleet, std::uint64_t seed);

  // {signals: [...]}: the signals of the last ten minutes up to `now`, newest first.
  nlohmann::json recent(std::int64_t now) const;

 private:
  const MarketData& market_;
  const BotFleet& fleet_;
  std::uint64_t seed_;
};

}  // namespace quarrow::demo
