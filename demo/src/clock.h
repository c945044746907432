#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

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

// Another clock's time that can be made to stand still: while paused it reads the moment it was
// paused at, so the market, the signals and the tokens do not move. Resuming returns to the source.
class PausableClock final : public Clock {
 public:
  explicit PausableClock(std::shared_ptr<const Clock> source) : source_(std::move(source)) {}

  std::int64_t now_ms() const override {
    const std::int64_t held = held_ms_.load();
    return held == kRunning ? source_->now_ms() : held;
  }
  void pause() {
    std::int64_t running = kRunning;
    held_ms_.compare_exchange_strong(running, source_->now_ms());
  }
  void resume() { held_ms_.store(kRunning); }
  bool paused() const { return held_ms_.load() != kRunning; }

 private:
  static constexpr std::int64_t kRunning = -1;
  const std::shared_ptr<const Clock> source_;
  std::atomic<std::int64_t> held_ms_{kRunning};
};

}  // namespace quarrow::demo
