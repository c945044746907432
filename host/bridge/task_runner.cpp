/*
 * Runs queued tasks on worker threads that share one mutex with the callers. `run` queues a task,
 * then wakes an idle worker, starts another or leaves the task to a busy one; `work` is the loop
 * of each worker, which ends after idling too long or when the runner stops with nothing queued.
 * The runner holds no threads to join, so the destructor waits for the worker count to reach zero.
 */
#include "bridge/task_runner.h"

#include <system_error>
#include <thread>

namespace quarrow {

TaskRunner::TaskRunner(Options options) : options_(std::move(options)) {}

TaskRunner::~TaskRunner() {
  std::unique_lock lock(mutex_);
  stopping_ = true;
  task_ready_.notify_all();
  workers_done_.wait(lock, [this] { return workers_ == 0; });
}

bool TaskRunner::start_detached_thread(std::function<void()> work) {
  try {
    std::thread(std::move(work)).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

Result<void> TaskRunner::run(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  tasks_.push_back(std::move(task));
  ++unfinished_tasks_;
  // Each queued task is matched by an idle worker that is about to take it; otherwise start one
  // while there is room.
  if (idle_workers_ >= tasks_.size()) {
    task_ready_.notify_one();
    return {};
  }
  if (workers_ >= options_.max_workers) return {};
  // Counted under the lock before the thread starts; the new worker blocks on `mutex_` until `run`
  // returns.
  ++workers_;
  if (options_.start_thread([this] { work(); })) return {};
  --workers_;
  // A running worker takes the task when it is done with its own.
  if (workers_ > 0) return {};
  // The mutex has been held since the push, so the last task is still this one.
  tasks_.pop_back();
  --unfinished_tasks_;
  return failed("no thread could be started for it");
}

bool TaskRunner::wait_until_idle(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  return tasks_done_.wait_for(lock, limit, [this] { return unfinished_tasks_ == 0; });
}

std::size_t TaskRunner::worker_count() const {
  std::lock_guard lock(mutex_);
  return workers_;
}

std::size_t TaskRunner::idle_worker_count() const {
  std::lock_guard lock(mutex_);
  return idle_workers_;
}

void TaskRunner::work() {
  std::unique_lock lock(mutex_);
  while (true) {
    if (tasks_.empty()) {
      if (stopping_) break;
      ++idle_workers_;
      bool woken = task_ready_.wait_for(lock, options_.idle_timeout, [this] { return !tasks_.empty() || stopping_; });
      --idle_workers_;
      if (!woken) break;
      continue;
    }
    std::function<void()> task = std::move(tasks_.front());
    tasks_.pop_front();
    lock.unlock();
    task();
    // Destroys what the task captured outside the lock and before the task counts as finished.
    task = nullptr;
    lock.lock();
    if (--unfinished_tasks_ == 0) tasks_done_.notify_all();
  }
  // The lock is still held, so the destructor cannot pass its wait before this notification is
  // made.
  if (--workers_ == 0) workers_done_.notify_all();
}

}  // namespace quarrow
