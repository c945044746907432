#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <vector>

#include "trade_book.h"

// Performance figures of a bot over a period, from its closed positions.
namespace quarrow::demo {

struct PeriodPerformance {
  double profit = 0.0;      // realised, dollars
  double profit_pct = 0.0;  // of the equity at the start of the period
  double win_rate = 0.0;    // share of closed trades with a profit, 0-100
  int trade_count = 0;      // closed trades
  double drawdown = 0.0;    // largest fall from a peak of realised equity, percent, 0 or negative
};

// Realised equity: the starting equity plus the profit of every exit before `before`.
double realised_equity(const PositionList& positions, double starting_equity, std::int64_t before);

// Positions whose exit lies in [period_start, now]; `positions` holds every position of the bot.
PeriodPerformance measure_period(const PositionList& positions, double starting_equity, std::int64_t period_start);

nlohmann::json performance_json(const PeriodPerformance& performance);

}  // namespace quarrow::demo
