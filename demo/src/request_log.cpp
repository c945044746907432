/*
 * Keeps the test log and the waiting requests under one mutex, so to_json shows requests, counts
 * and holds as of one moment.
 */
#include "request_log.h"

namespace quarrow::demo {

void RequestLog::record(LoggedRequest request) {
  std::lock_guard lock(mutex_);
  requests_.push_back(std::move(request));
}

void RequestLog::count_refresh_rotation() {
  std::lock_guard lock(mutex_);
  ++refresh_rotations_;
}

void RequestLog::hold(const std::string& path, std::chrono::milliseconds delay) {
  std::unique_lock lock(mutex_);
  auto entry = held_.insert(path);
  // Copying the count under the lock means only a later release ends this wait; an earlier one
  // does not count, and a spurious wake-up goes back to waiting.
  const std::uint64_t releases = releases_;
  released_.wait_for(lock, delay, [&] { return releases_ != releases; });
  // Erasing by iterator removes one entry; erasing by value would also drop other requests held on
  // the same path.
  held_.erase(entry);
}

void RequestLog::release_holds() {
  {
    std::lock_guard lock(mutex_);
    ++releases_;
  }
  released_.notify_all();
}

void RequestLog::clear() {
  std::lock_guard lock(mutex_);
  // held_ stays, since each waiting thread still erases its own entry.
  requests_.clear();
  refresh_rotations_ = 0;
}

nlohmann::json RequestLog::to_json() const {
  std::lock_guard lock(mutex_);
  nlohmann::json list = nlohmann::json::array();
  for (std::size_t i = 0; i < requests_.size(); ++i) {
    const LoggedRequest& request = requests_[i];
    list.push_back({{"sequence", i + 1},
                    {"method", request.method},
                    {"path", request.path},
                    {"bearerToken", request.bearer_token},
                    {"status", request.status},
                    {"receivedMs", request.received_ms}});
  }
  return {{"requests", std::move(list)}, {"refreshRotations", refresh_rotations_}, {"held", held_}};
}

}  // namespace quarrow::demo
