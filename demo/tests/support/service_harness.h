#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "clock.h"
#include "demo_service.h"
#include "support/https_client.h"

namespace quarrow::demo::testing {

// 2025-03-12T15:30:25Z, a Wednesday in New York daylight saving time.
inline constexpr std::int64_t kTestStart = 1741793425;

class ManualClock final : public Clock {
 public:
  explicit ManualClock(std::int64_t seconds) : now_ms_(seconds * 1000) {}
  std::int64_t now_ms() const override { return now_ms_; }
  void advance(std::int64_t seconds) { now_ms_ += seconds * 1000; }

 private:
  std::atomic<std::int64_t> now_ms_;
};

struct HarnessOptions {
  bool test_mode = false;
  std::uint64_t seed = 7;
  std::int64_t access_token_lifetime = 86400;  // long enough for tests that move the clock
  std::int64_t start = kTestStart;
  std::optional<std::string> release_feed = std::nullopt;
};

struct SignedIn {
  std::string access_token;
  std::string refresh_token;
  nlohmann::json user;
};

// A demo service in this process, on a free port of 127.0.0.1, whose time the test moves.
class ServiceHarness {
 public:
  explicit ServiceHarness(HarnessOptions options = {});

  const HttpsClient& http() const { return client_; }
  ManualClock& clock() { return *clock_; }
  std::int64_t now() const { return clock_->now_s(); }

  // Signs in with a demo account's password; fails the test when that is refused.
  SignedIn sign_in(const std::string& email, const std::string& password) const;
  SignedIn sign_in_as(std::string_view role) const;

 private:
  std::shared_ptr<ManualClock> clock_;
  std::unique_ptr<DemoService> service_;
  HttpsClient client_;
};

}  // namespace quarrow::demo::testing
