#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// The instruments the demo bots trade. Prices move in whole steps of 1 / steps_per_unit
// (0.25 index points for the index futures, one cent for shares).
namespace quarrow::demo {

struct Instrument {
  std::string_view symbol;
  double base_price;
  int steps_per_unit;
  double point_value;  // dollars per unit of price per contract or share
  double volatility;   // scales the random walk; 1 is an index future
  int min_quantity;
  int max_quantity;
};

std::span<const Instrument> instruments();
const Instrument* find_instrument(std::string_view symbol);

// Price of a whole number of steps, e.g. 21601 steps of ES=F is 5400.25.
inline double step_price(const Instrument& instrument, std::int64_t steps) {
  return static_cast<double>(steps) / instrument.steps_per_unit;
}

}  // namespace quarrow::demo
