// Throughput of a trading answer from the received body to the reply handed to the web view:
// JSON validation plus the reply encoding, on a snapshot of about 5 MB.
#include <chrono>
#include <cstdio>
#include <string>

#include "bridge/ipc_message.h"
#include "trading/json_validation.h"

namespace {

std::string make_snapshot(std::size_t target_bytes) {
  std::string body = R"({"marketDate":"2026-12-15","bots":[)";
  for (int bot = 0; body.size() < target_bytes; ++bot) {
    if (bot > 0) body += ',';
    body += R"({"id":"bot-)" + std::to_string(bot) +
            R"(","name":"Momentum","status":"Live","label":"paper","strategy":"Opening range","symbols":["ES=F"],)"
            R"("equity":100523.25,"performance":{"day":{"profit":-125.5,"profitPct":-0.12,"winRate":54.5,)"
            R"("tradeCount":11,"drawdown":-1.8}},"candles":{"ES=F":[)";
    for (int minute = 0; minute < 2000; ++minute) {
      if (minute > 0) body += ',';
      double open = 6000.25 + (minute % 37) * 0.25;
      body += R"({"time":"2026-12-15T14:)" + std::to_string(10 + minute % 50) + R"(:00Z","open":)" +
              std::to_string(open) + R"(,"high":)" + std::to_string(open + 1.5) + R"(,"low":)" +
              std::to_string(open - 1.25) + R"(,"close":)" + std::to_string(open + 0.5) + "}";
    }
    body += "]}}";
  }
  return body + "]}";
}

}  // namespace

int main() {
  const std::string snapshot = make_snapshot(5 * 1024 * 1024);
  constexpr int kRounds = 50;
  std::size_t bytes = 0;
  std::chrono::steady_clock::duration spent{};
  for (int round = 0; round < kRounds; ++round) {
    std::string body = snapshot;  // a fresh body per answer, as the HTTP client delivers it
    auto received = std::chrono::steady_clock::now();
    if (!quarrow::is_valid_json(body)) {
      std::fprintf(stderr, "the generated snapshot is not JSON\n");
      return 1;
    }
    std::string reply = quarrow::encode_ipc_reply(true, body);
    spent += std::chrono::steady_clock::now() - received;
    bytes += reply.size() - 1;
  }
  double seconds = std::chrono::duration<double>(spent).count();
  std::printf("pass-through: %.1f MB snapshot, %.0f MB/s (goal >= 500 MB/s)\n", snapshot.size() / 1e6,
              bytes / 1e6 / seconds);
  return 0;
}
