#pragma once

#include <chrono>
#include <cstdint>

namespace quarrow::demo {

// Wall-clock time in milliseconds since the Unix epoch. Tests substitute a clock they move by hand.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::int64_t now_ms() const = 0;
  std::int64_t now_s() const { return now_ms() / 1000; }
};

class SystemClock final : public Clock {
 public:
  std::int64_t now_ms() const override {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  }
};

}  // namespace quarrow::demo
