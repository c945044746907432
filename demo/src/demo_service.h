#pragma once

#include <atomic>
#include <memory>
#include <thread>

#include "clock.h"
#include "service_config.h"
#include "service_state.h"

namespace httplib {
class SSLServer;
}

// The demo trading service: HTTPS on 127.0.0.1 only, serving from a thread pool.
namespace quarrow::demo {

inline constexpr const char* kListenAddress = "127.0.0.1";

class DemoService {
 public:
  explicit DemoService(ServiceConfig config, std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>());
  ~DemoService();

  DemoService(const DemoService&) = delete;
  DemoService& operator=(const DemoService&) = delete;

  // Loads the certificate, binds 127.0.0.1 and serves on a background thread. Connections are
  // accepted from the moment this returns the bound port. Throws std::runtime_error on failure.
  int start();

  // Stops serving and waits for the serving thread. Idempotent.
  void stop();

 private:
  ServiceState state_;
  std::unique_ptr<httplib::SSLServer> server_;
  std::thread serving_thread_;
  std::atomic<bool> serving_finished_ = false;
};

}  // namespace quarrow::demo
