#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "bridge/ipc_router.h"

namespace quarrow::test {

// Stands in for the GTK main loop: work posted from workers queues here until the test runs it.
class FakeMainLoop {
 public:
  IpcRouter::MainLoopPost poster() {
    return [this](std::function<void()> work) {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(work));
      posted_.notify_all();
    };
  }

  // Runs posted work, waiting for more, until `done` holds.
  void run_until(const std::function<bool()>& done) {
    std::unique_lock lock(mutex_);
    while (!done()) {
      posted_.wait(lock, [this] { return !queue_.empty(); });
      auto work = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      work();
      lock.lock();
    }
  }

 private:
  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> queue_;
};

}  // namespace quarrow::test
