#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "api/url.h"
#include "base/result.h"

namespace quarrow {

// Takes the body of a final 2xx answer piece by piece instead of HttpResponse::body.
struct BodySink {
  // Once, before the first piece: the length the answer announced, if it did.
  std::function<void(std::optional<std::uint64_t> length)> start;
  // Each piece as it arrives; false stops the transfer, which then ends with an incomplete body.
  std::function<bool(std::string_view piece)> piece;
  // When set, asked from the start of the request on, at least once a second however slowly the
  // answer comes; false stops the transfer as `piece` does (before the status line: a failure).
  std::function<bool()> keep_going{};
};

struct HttpRequest {
  std::string method;  // "GET", "POST", "PUT", ...
  Url url;  // absolute https URL (http is accepted too; redirects only lead to https)
  std::optional<std::string> bearer_token{};  // sensitive: never logged or shown
  std::optional<std::string> json_body{};  // sent with Content-Type: application/json
  // Replaces the client's whole-request time limit for this request.
  std::optional<std::chrono::milliseconds> time_limit{};
  BodySink* body_sink = nullptr;  // when set, a 2xx body goes there
  // Replaces the client's limit on a 2xx body read into HttpResponse::body.
  std::optional<std::size_t> max_body_bytes{};
};

struct HttpResponse {
  long status = 0;
  std::string body;
  // False when the transfer failed after the status line had arrived (time limit, dropped
  // connection, a body over its limit): the status is known, the body is not.
  bool body_complete = true;
};

// No status line arrived: connection, name resolution, TLS, proxy, time limit, redirects.
// The detail is for diagnostics only and never shown to the user.
struct TransportFailure {
  std::string detail;
};

// The process's one HTTPS client; safe to use from many command tasks at once. Connections are
// kept and reused across calls and threads.
//
// HTTP/1.1 over TLS 1.2+, verified against the built-in public roots plus Options.extra_root_pem
// only (the system store is never read). Redirects (301, 302, 303, 307, 308) are followed up to
// 10 in a row, to https only; the Authorization header goes to the request's origin only, and a
// redirect that would carry the body to another origin fails the request. Proxies
// come from HTTPS_PROXY / HTTP_PROXY / ALL_PROXY / NO_PROXY (upper case first, then lower case),
// read once by create(). No compression, no cookies.
//
// No answer grows without bound: a body read into memory stops the transfer once it passes its
// limit (Options::max_body_bytes or the request's for 2xx answers, kMaxUnsuccessfulBodyBytes for
// every other status), and the response then has an incomplete body.
inline constexpr std::size_t kMaxUnsuccessfulBodyBytes = 64 << 10;

class HttpClient {
 public:
  struct Options {
    // PEM root certificates trusted besides the built-in public roots.
    std::string extra_root_pem{};
    long connect_timeout_ms = 5000;
    long total_timeout_ms = 20000;  // from the start of connecting to the end of the body
    // A 2xx body read into memory; far above the largest answer the API gives.
    std::size_t max_body_bytes = 32 << 20;
  };

  // Initialises libcurl and the state shared by every transfer; the text on failure describes it.
  static Result<std::unique_ptr<HttpClient>> create(Options options);
  ~HttpClient();

  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  Result<HttpResponse, TransportFailure> send(const HttpRequest& request) const;

 private:
  struct Transfers;

  explicit HttpClient(std::unique_ptr<Transfers> transfers);

  const std::unique_ptr<Transfers> transfers_;
};

}  // namespace quarrow
