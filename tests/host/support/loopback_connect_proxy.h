#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/system.h"

namespace quarrow::test {

// An HTTP proxy on a free port of 127.0.0.1 that only opens CONNECT tunnels, and only to
// 127.0.0.1 or localhost. It counts the tunnels it opened. The destructor closes every tunnel and
// waits for its threads.
class LoopbackConnectProxy {
 public:
  LoopbackConnectProxy();
  ~LoopbackConnectProxy();

  LoopbackConnectProxy(const LoopbackConnectProxy&) = delete;
  LoopbackConnectProxy& operator=(const LoopbackConnectProxy&) = delete;

  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  int tunnels() const { return tunnels_; }

 private:
  void accept_connections();
  void serve(LoopbackSocket client);
  // Waits until `socket` is readable or the proxy stops; false when stopping or on error.
  bool wait_readable(const LoopbackSocket& socket) const;

  LoopbackSocket listener_;
  int port_ = 0;
  LoopbackSocket stop_sender_;
  LoopbackSocket stop_receiver_;  // readable once the proxy stops
  std::atomic<int> tunnels_ = 0;
  std::thread acceptor_;
  std::mutex connections_mutex_;
  std::vector<std::thread> connections_;
};

}  // namespace quarrow::test
