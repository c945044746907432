#pragma once

#include <cstdint>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

// What the service was asked, for tests to assert on (test mode only): method, path, whether a
// bearer token came with it, the answer's status, and how many refresh tokens were rotated.
namespace quarrow::demo {

struct LoggedRequest {
  std::string method;
  std::string path;
  bool bearer_token = false;
  int status = 0;  // 0 when the connection was dropped without an answer
};

class RequestLog {
 public:
  void record(LoggedRequest request);
  void count_refresh_rotation();
  void clear();

  // {requests: [{sequence, method, path, bearerToken, status}], refreshRotations}
  nlohmann::json to_json() const;

 private:
  mutable std::mutex mutex_;
  std::vector<LoggedRequest> requests_;
  std::int64_t refresh_rotations_ = 0;
};

}  // namespace quarrow::demo
