#pragma once

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

namespace quarrow {

struct HttpRequest {
  std::string method;  // "GET", "POST", "PUT", ...
  std::string url;  // absolute https URL
  std::optional<std::string> bearer_token;  // sensitive: never logged or shown
  std::optional<std::string> json_body;  // sent with Content-Type: application/json
};

struct HttpResponse {
  long status = 0;
  std::string body;
  // False when the transfer failed after the status line had arrived (time limit, dropped
  // connection): the status is known, the body is not.
  bool body_complete = true;
};

// No status line arrived: connection, name resolution, TLS, proxy, time limit, redirects.
// The detail is for diagnostics only and never shown to the user.
struct TransportFailure {
  std::string detail;
};

// The process's one HTTPS client; safe to use from many command tasks at once. Connections are
// kept and reused across calls and threads.
class HttpClient {
 public:
  struct Options {
    // PEM root certificates trusted besides the built-in public roots.
    std::string extra_root_pem;
    long connect_timeout_ms = 5000;
    long total_timeout_ms = 20000;
  };

  // Initialises libcurl and the state shared by every transfer; the text on failure describes it.
  static std::variant<std::unique_ptr<HttpClient>, std::string> create(Options options);
  ~HttpClient();

  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  std::variant<HttpResponse, TransportFailure> send(const HttpRequest& request) const;

 private:
  explicit HttpClient(CURLSH* share);
  CURLSH* share_;
};

}  // namespace quarrow
