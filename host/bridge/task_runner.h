#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace quarrow {

// Runs every task at once on a worker thread: an idle worker takes it, or a new worker is
// started, so a slow task never delays another. Workers idle for `idle_timeout` exit.
// The destructor waits for running tasks to finish.
class TaskRunner {
 public:
  explicit TaskRunner(std::chrono::milliseconds idle_timeout = std::chrono::seconds(30));
  ~TaskRunner();

  TaskRunner(const TaskRunner&) = delete;
  TaskRunner& operator=(const TaskRunner&) = delete;

  void run(std::function<void()> task);

  // Waits until no task is queued or running, or `limit` has passed; true when none is.
  bool wait_until_idle(std::chrono::milliseconds limit);

  std::size_t worker_count() const;
  std::size_t idle_worker_count() const;

 private:
  void work();

  const std::chrono::milliseconds idle_timeout_;
  mutable std::mutex mutex_;
  std::condition_variable task_ready_;
  std::condition_variable workers_done_;
  std::condition_variable tasks_done_;
  std::deque<std::function<void()>> tasks_;
  std::size_t workers_ = 0;
  std::size_t idle_workers_ = 0;
  std::size_t unfinished_tasks_ = 0;
  bool stopping_ = false;
};

}  // namespace quarrow
