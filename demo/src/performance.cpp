/*
 * Derives a bot's period figures from its position list. Exits before the period set the opening
 * equity, and the later ones are replayed in time order to follow equity, its peak and the
 * drawdown. Positions without an exit do not count.
 */
#include "performance.h"

#include <algorithm>
#include <cmath>

namespace quarrow::demo {
namespace {

// Rounded, and never a negative zero.
double round_to(double value, double scale) {
  const double rounded = std::round(value * scale) / scale;
  // Rounding -0.001 to cents gives -0.0, which compares equal to 0.0 and is replaced by it.
  return rounded == 0.0 ? 0.0 : rounded;
}

// The pointers refer into the positions, which must outlive the result. Equal times are ordered by
// id, so the drawdown does not depend on the list's order.
std::vector<const TradeEvent*> exits_in_order(const PositionList& positions) {
  std::vector<const TradeEvent*> exits;
  for (const auto& position : positions) {
    if (position->exit) exits.push_back(&*position->exit);
  }
  std::sort(exits.begin(), exits.end(), [](const TradeEvent* a, const TradeEvent* b) {
    return a->time != b->time ? a->time < b->time : a->id < b->id;
  });
  return exits;
}

}  // namespace

double realised_equity(const PositionList& positions, double starting_equity, std::int64_t before) {
  double equity = starting_equity;
  for (const auto& position : positions) {
    if (position->exit && position->exit->time < before) equity += *position->exit->pnl;
  }
  return equity;
}

PeriodPerformance measure_period(const PositionList& positions, double starting_equity, std::int64_t period_start) {
  const double opening_equity = realised_equity(positions, starting_equity, period_start);
  PeriodPerformance result;
  double equity = opening_equity;
  double peak = opening_equity;
  double worst_drawdown = 0.0;
  int wins = 0;
  for (const TradeEvent* exit : exits_in_order(positions)) {
    if (exit->time < period_start) continue;
    const double pnl = *exit->pnl;
    result.profit += pnl;
    ++result.trade_count;
    if (pnl > 0) ++wins;
    equity += pnl;
    peak = std::max(peak, equity);
    // Measured from the highest equity so far: 10000 rising to 10500 and falling to 9450 gives
    // -1050 / 10500, or -10 percent.
    worst_drawdown = std::min(worst_drawdown, (equity - peak) / peak * 100.0);
  }
  result.profit = round_to(result.profit, 100);
  // Uses the profit already rounded to cents, so the percentage agrees with the reported amount.
  result.profit_pct = round_to(result.profit / opening_equity * 100.0, 100);
  result.win_rate = result.trade_count == 0 ? 0.0 : round_to(100.0 * wins / result.trade_count, 10);
  result.drawdown = round_to(worst_drawdown, 100);
  return result;
}

nlohmann::json performance_json(const PeriodPerformance& performance) {
  return {{"profit", performance.profit},
          {"profitPct", performance.profit_pct},
          {"winRate", performance.win_rate},
          {"tradeCount", performance.trade_count},
          {"drawdown", performance.drawdown}};
}

}  // namespace quarrow::demo
