/*
 * Collects requests, a rotation count and the paths now held back, and renders them as one JSON
 * snapshot. One mutex guards all three, so handler threads can write while a snapshot is taken.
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

void RequestLog::hold_started(const std::string& path) {
  std::lock_guard lock(mutex_);
  held_.insert(path);
}

void RequestLog::hold_ended(const std::string& path) {
  std::lock_guard lock(mutex_);
  // Erases a single entry by iterator; erasing by value would also drop other requests held on the
  // same path.
  held_.erase(held_.find(path));
}

void RequestLog::clear() {
  std::lock_guard lock(mutex_);
  // The held paths stay, because their requests are still waiting and will call hold_ended later.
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
