#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quarrow::demo {

struct ServiceConfig {
  std::string certificate_path;              // PEM: the server certificate, then its chain
  std::string private_key_path;              // PEM
  int port = 0;                              // 0: any free port
  std::uint64_t seed = 7;                    // market data, trades and signals
  std::int64_t access_token_lifetime = 300;  // seconds
  bool test_mode = false;                    // fault switches and the request log under /_test/
  std::optional<std::string> release_feed_path;
};

}  // namespace quarrow::demo
