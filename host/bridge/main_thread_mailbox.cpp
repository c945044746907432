/*
 * Collects closures under a mutex and runs them in batches on the main thread, with one wake
 * outstanding at a time however many posts arrive before the delivery.
 */
#include "bridge/main_thread_mailbox.h"

#include <utility>

namespace quarrow {

MainThreadMailbox::MainThreadMailbox(std::function<void()> wake) : wake_(std::move(wake)) {}

void MainThreadMailbox::post(std::function<void()> work) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(work));
    if (wake_pending_) return;
    wake_pending_ = true;
  }
  // Called outside the lock, so a wake that delivers at once cannot deadlock on `mutex_`.
  wake_();
}

void MainThreadMailbox::deliver() {
  std::vector<std::function<void()>> batch;
  bool closed;
  {
    std::lock_guard lock(mutex_);
    // Work that posts again while the batch runs lands in the emptied queue and waits for the next
    // delivery.
    batch.swap(queue_);
    wake_pending_ = false;
    closed = closed_;
  }
  if (closed) return;  // `batch` goes out of scope here, on this thread
  for (auto& work : batch) work();
}

void MainThreadMailbox::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
}

}  // namespace quarrow
