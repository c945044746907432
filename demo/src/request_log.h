#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

// What the service was asked, for tests to assert on (test mode only): method, path, whether a
// bearer token came with it, the answer's status, when it arrived, and how many refresh tokens were
// rotated; and
// which requests a delay fault is holding back right now.
namespace quarrow::demo {

struct LoggedRequest {
  std::string method;
  std::string path;
  bool bearer_token = false;
  int status = 0;  // 0 when the connection was dropped without an answer
  std::int64_t received_ms = 0;  // the service clock when the request arrived, before any delay
};

class RequestLog {
 public:
  void record(LoggedRequest request);
  void count_refresh_rotation();
  // Holds a request to `path` back for `delay`, or until release_holds, listed as held meanwhile.
  void hold(const std::string& path, std::chrono::milliseconds delay);
  // Lets every request held now go on at once.
  void release_holds();
  void clear();

  // {requests: [{sequence, method, path, bearerToken, status, receivedMs}], refreshRotations, held: [path]}
  nlohmann::json to_json() const;

 private:
  mutable std::mutex mutex_;
  std::vector<LoggedRequest> requests_;
  std::int64_t refresh_rotations_ = 0;
  std::multiset<std::string> held_;
  std::condition_variable released_;
  std::uint64_t releases_ = 0;
};

}  // namespace quarrow::demo
