#pragma once

#include <memory>
#include <string>
#include <variant>

#include <curl/curl.h>

namespace quarrow {

// The process's one HTTPS client; safe to use from many command tasks at once.
class HttpClient {
 public:
  // Initialises libcurl and the state shared by every transfer; the text on failure describes it.
  static std::variant<std::unique_ptr<HttpClient>, std::string> create();
  ~HttpClient();

  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

 private:
  explicit HttpClient(CURLSH* share);
  CURLSH* share_;
};

}  // namespace quarrow
