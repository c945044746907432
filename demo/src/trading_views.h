#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>

#include "bot_fleet.h"
#include "market_data.h"
#include "timeframe.h"
#include "trade_book.h"

// The JSON records of the trading endpoints: the snapshot of every bot and a chart's data.
namespace quarrow::demo {

class TradingViews {
 public:
  TradingViews(const MarketData& market, const BotFleet& fleet, const TradeBook& trades);

  // {bots: [...], marketDate}
  nlohmann::json snapshot(std::int64_t now) const;

  // {candles, trades, sourceInterval} for one of the bot's symbols. Without a focus the bars end
  // with the current one; with a focus they are centred on the bar that holds it, as far as the
  // present allows.
  nlohmann::json chart(const BotDefinition& bot, const Instrument& instrument, Timeframe timeframe,
                       std::optional<std::int64_t> focus, std::int64_t now) const;

 private:
  nlohmann::json bot_snapshot(const BotDefinition& bot, std::int64_t now) const;

  const MarketData& market_;
  const BotFleet& fleet_;
  const TradeBook& trades_;
};

nlohmann::json candle_json(const Candle& candle);
nlohmann::json trade_json(const TradeEvent& trade);

}  // namespace quarrow::demo
