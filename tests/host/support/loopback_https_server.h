#pragma once

#include <httplib.h>

#include <atomic>
#include <string>
#include <string_view>
#include <thread>

#include "support/test_ca.h"

namespace quarrow::test {

// An HTTPS server (cpp-httplib) on a free port of 127.0.0.1 that counts the TLS handshakes it
// completes. Register handlers with routes() before start(). stop() (also run by the destructor)
// returns once the server has finished; open keep-alive connections hold it for up to their
// timeout, so close clients first, and release handlers that block before stopping.
class LoopbackHttpsServer {
 public:
  explicit LoopbackHttpsServer(const PemCertificate& certificate);
  ~LoopbackHttpsServer();

  LoopbackHttpsServer(const LoopbackHttpsServer&) = delete;
  LoopbackHttpsServer& operator=(const LoopbackHttpsServer&) = delete;

  httplib::Server& routes() { return server_; }
  void start();
  void stop();

  int port() const { return port_; }
  // "https://<host>:<port><path>"; host may be "127.0.0.1" or "localhost".
  std::string url(std::string_view path, std::string_view host = "127.0.0.1") const;

  int handshakes() const { return counters_.completed; }
  // Handshakes that resumed an earlier TLS session instead of a full exchange.
  int resumed_handshakes() const { return counters_.resumed; }

  struct HandshakeCounters {
    std::atomic<int> completed = 0;
    std::atomic<int> resumed = 0;
  };

 private:
  HandshakeCounters counters_;
  httplib::SSLServer server_;
  int port_ = -1;
  std::atomic<bool> listen_returned_ = false;
  std::thread listener_;
};

}  // namespace quarrow::test
