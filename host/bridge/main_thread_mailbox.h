#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace quarrow {

// Hands work from any thread to the main thread. `post` queues the work and, when the queue was
// empty, calls `wake` so that the main loop calls `deliver` soon. Once closed, `deliver` still
// empties the queue but destroys the work unrun, on the main thread like everything it delivers:
// replies that arrive after the window has gone are dropped without touching it.
class MainThreadMailbox {
 public:
  explicit MainThreadMailbox(std::function<void()> wake);

  MainThreadMailbox(const MainThreadMailbox&) = delete;
  MainThreadMailbox& operator=(const MainThreadMailbox&) = delete;

  // Any thread.
  void post(std::function<void()> work);

  // Main thread only.
  void deliver();
  void close();

 private:
  const std::function<void()> wake_;
  std::mutex mutex_;
  std::vector<std::function<void()>> queue_;
  bool wake_pending_ = false;
  bool closed_ = false;
};

}  // namespace quarrow
