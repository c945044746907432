#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "bot_fleet.h"
#include "market_data.h"

// The bots' trades, generated deterministically from the seed and the price path: time is cut
// into slots per bot and symbol, and in most slots a running bot opens one position with a stop
// and a target, then leaves it at the stop (possibly moved into profit), the target or after a
// time limit, or still holds it. Finished slots never change and are kept once computed.
namespace quarrow::demo {

struct TradeEvent {
  std::int64_t id;
  std::string run_id;
  std::string symbol;
  std::int64_t time;
  bool is_entry;
  bool is_long;
  double price;
  int quantity;
  std::optional<double> pnl;  // exits: realised; entries: 0 once closed, none while open
  std::string reason;
  std::optional<double> stop_loss;        // entries
  std::optional<double> take_profit;      // entries
  std::optional<double> requested_price;  // exits
};

struct Position {
  TradeEvent entry;
  std::optional<TradeEvent> exit;
  double unrealised_pnl = 0.0;  // while open, at the latest price
};

// Shared, because finished positions are kept and handed out many times.
using PositionList = std::vector<std::shared_ptr<const Position>>;

class TradeBook {
 public:
  TradeBook(const MarketData& market, const BotFleet& fleet, std::uint64_t seed);

  // The bot's positions entered from `from` up to `now`, oldest entry first, as they stand at `now`.
  PositionList positions(const BotDefinition& bot, std::int64_t from, std::int64_t now) const;

 private:
  std::shared_ptr<const Position> trade_slot(const BotDefinition& bot, std::size_t symbol_index, std::int64_t slot,
                                             std::int64_t now) const;

  const MarketData& market_;
  const BotFleet& fleet_;
  std::uint64_t seed_;
  mutable std::mutex cache_mutex_;
  // Key: bot, symbol index, slot. A null entry is a slot without a position.
  mutable std::map<std::tuple<const BotDefinition*, std::size_t, std::int64_t>, std::shared_ptr<const Position>>
      finished_slots_;
};

}  // namespace quarrow::demo
