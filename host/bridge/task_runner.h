#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

#include "base/result.h"

namespace quarrow {

// Runs tasks on worker threads: an idle worker takes a task, or a new worker is started, up to
// `max_workers`; beyond that tasks wait in order for a worker to come free, so that calls piling
// up behind a blocked resource cannot start threads without limit. Workers idle for
// `idle_timeout` exit. The destructor waits for running and queued tasks to finish.
class TaskRunner {
 public:
  // Starts a thread running `work`; false when the system refuses another thread.
  using ThreadStarter = std::function<bool(std::function<void()> work)>;

  struct Options {
    std::size_t max_workers = 16;
    std::chrono::milliseconds idle_timeout = std::chrono::seconds(30);
    ThreadStarter start_thread = start_detached_thread;
  };

  TaskRunner() : TaskRunner(Options{}) {}
  explicit TaskRunner(Options options);
  ~TaskRunner();

  TaskRunner(const TaskRunner&) = delete;
  TaskRunner& operator=(const TaskRunner&) = delete;

  // Queues `task`; fails, leaving it unrun, only when no worker exists and none can be started.
  Result<void> run(std::function<void()> task);

  // Waits until no task is queued or running, or `limit` has passed; true when none is.
  bool wait_until_idle(std::chrono::milliseconds limit);

  std::size_t worker_count() const;
  std::size_t idle_worker_count() const;

  static bool start_detached_thread(std::function<void()> work);

 private:
  void work();

  const Options options_;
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
