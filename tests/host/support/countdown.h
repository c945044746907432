#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace quarrow::test {

// A one-use count of arrivals that threads can wait to reach zero, like std::latch. std::latch
// waits on an atomic, which libstdc++ 12 emulates on Windows (no futex) with a process-wide pool
// of waiters, and a task runner test that waits in one hung once under Wine; this one waits on
// its own condition variable, as the host's code does.
class Countdown {
 public:
  explicit Countdown(std::size_t count) : remaining_(count) {}

  void count_down() {
    std::lock_guard lock(mutex_);
    if (remaining_ > 0 && --remaining_ == 0) reached_zero_.notify_all();
  }

  void wait() {
    std::unique_lock lock(mutex_);
    reached_zero_.wait(lock, [this] { return remaining_ == 0; });
  }

  void arrive_and_wait() {
    count_down();
    wait();
  }

 private:
  std::mutex mutex_;
  std::condition_variable reached_zero_;
  std::size_t remaining_;
};

}  // namespace quarrow::test
