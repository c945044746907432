#pragma once

#include <curl/curl.h>
#include <openssl/types.h>

#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace quarrow {

struct HttpRequest {
  std::string method;  // "GET", "POST", "PUT", ...
  std::string url;  // absolute https URL (http is accepted too; redirects only lead to https)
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
//
// HTTP/1.1 over TLS 1.2+, verified against the built-in public roots plus Options.extra_root_pem
// only (the system store is never read). Redirects (301, 302, 303, 307, 308) are followed up to
// 10 in a row, to https only; the Authorization header goes to the request's origin only. Proxies
// come from HTTPS_PROXY / HTTP_PROXY / ALL_PROXY / NO_PROXY (upper case first, then lower case),
// read once by create(). No compression, no cookies.
class HttpClient {
 public:
  struct Options {
    // PEM root certificates trusted besides the built-in public roots.
    std::string extra_root_pem;
    long connect_timeout_ms = 5000;
    long total_timeout_ms = 20000;  // from the start of connecting to the end of the body
  };

  // Initialises libcurl and the state shared by every transfer; the text on failure describes it.
  static std::variant<std::unique_ptr<HttpClient>, std::string> create(Options options);
  ~HttpClient();

  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  std::variant<HttpResponse, TransportFailure> send(const HttpRequest& request) const;

 private:
  struct Proxies {
    std::string for_https;
    std::string for_http;
    std::string no_proxy;
  };
  struct Hop;
  struct Answer;

  HttpClient(Options options, Proxies proxies, X509_STORE* trusted_roots);

  std::optional<std::string> share_caches();
  // One request without following redirects.
  std::variant<Answer, TransportFailure> transfer(const Hop& hop) const;
  CURL* acquire_handle() const;
  void release_handle(CURL* handle) const;

  const Options options_;
  const Proxies proxies_;
  // The built-in roots and options_.extra_root_pem, handed to every new TLS connection instead
  // of a PEM text that OpenSSL would read again each time (tens of milliseconds).
  X509_STORE* const trusted_roots_;

  // DNS and TLS sessions are shared by all handles, guarded by one mutex per kind of data.
  CURLSH* share_ = nullptr;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> share_locks_;

  // Idle easy handles, each keeping its own open connections. A request takes the most recently
  // returned one, so sequential requests from any thread run on the same warm connection; a
  // handle is used by one request at a time, as libcurl requires for connections.
  mutable std::mutex idle_handles_mutex_;
  mutable std::vector<CURL*> idle_handles_;
};

}  // namespace quarrow
