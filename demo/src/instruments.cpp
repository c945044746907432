/*
 * Holds the fixed instrument table and finds a row by an exact, case-sensitive scan; an unknown
 * symbol gives null.
 */
#include "instruments.h"

#include <array>

namespace quarrow::demo {
namespace {

// In the ES=F row a step is 1 / 4 = 0.25, worth 0.25 * 50 = 12.50 dollars per contract.
constexpr std::array<Instrument, 8> kInstruments{{
    {"ES=F", 5425.0, 4, 50.0, 1.0, 1, 3},
    {"NQ=F", 19350.0, 4, 20.0, 1.3, 1, 2},
    {"CL=F", 74.5, 100, 1000.0, 1.6, 1, 3},
    {"GC=F", 2410.0, 10, 100.0, 0.9, 1, 2},
    {"AAPL", 191.3, 100, 1.0, 1.2, 20, 150},
    {"MSFT", 418.6, 100, 1.0, 1.1, 10, 80},
    {"NVDA", 121.8, 100, 1.0, 2.0, 25, 200},
    {"SPY", 548.2, 100, 1.0, 0.9, 10, 100},
}};

}  // namespace

std::span<const Instrument> instruments() { return kInstruments; }

const Instrument* find_instrument(std::string_view symbol) {
  for (const Instrument& instrument : kInstruments) {
    if (instrument.symbol == symbol) return &instrument;
  }
  return nullptr;
}

}  // namespace quarrow::demo
