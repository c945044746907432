/*
 * Brings together events from any thread and the page's one open `event:next` call. Whichever
 * arrives second triggers the answer: `emit` posts it to the main loop, `next` replies directly.
 * Both release the mutex before running outside code, so a reply may call back into the queue.
 */
#include "bridge/event_queue.h"

#include <string>
#include <utility>

namespace quarrow {

EventQueue::EventQueue(std::size_t capacity) : capacity_(capacity) {}

void EventQueue::attach(MainLoopPost post) {
  std::lock_guard lock(mutex_);
  post_ = std::move(post);
}

void EventQueue::emit(std::string_view event, nlohmann::ordered_json payload) {
  std::unique_lock lock(mutex_);
  if (queued_.size() == capacity_) queued_.pop_front();
  queued_.push_back({{"event", std::string(event)}, {"payload", std::move(payload)}});
  // Without an open call or a `post` the event stays queued for a later batch.
  if (!open_call_ || !post_) return;
  // std::function requires a copyable callable; the shared pointer lets the closure be copied
  // without copying the reply.
  auto reply = std::make_shared<Reply>(std::move(*open_call_));
  open_call_.reset();
  auto batch = std::make_shared<nlohmann::ordered_json>(take_batch());
  MainLoopPost post = post_;
  lock.unlock();
  post([reply = std::move(reply), batch = std::move(batch)] { (*reply)(CommandOutcome::success(*batch)); });
}

void EventQueue::next(Reply reply) {
  std::unique_lock lock(mutex_);
  if (!queued_.empty()) {
    nlohmann::ordered_json batch = take_batch();
    lock.unlock();
    reply(CommandOutcome::success(batch));
    return;
  }
  std::optional<Reply> earlier = std::exchange(open_call_, std::move(reply));
  lock.unlock();
  if (earlier) (*earlier)(CommandOutcome::success(nlohmann::ordered_json::array()));
}

nlohmann::ordered_json EventQueue::take_batch() {
  nlohmann::ordered_json batch = nlohmann::ordered_json::array();
  for (auto& event : queued_) batch.push_back(std::move(event));
  queued_.clear();
  return batch;
}

}  // namespace quarrow
