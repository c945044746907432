#pragma once

#include <httplib.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace quarrow::demo::testing {

// Paths of the demo CA and server certificate made for the tests.
std::string test_ca_file(const char* name);

struct HttpReply {
  int status = 0;  // 0: no answer (transport failure)
  httplib::Error error = httplib::Error::Success;
  std::string body;
  httplib::Headers headers;

  nlohmann::json json() const { return nlohmann::json::parse(body, nullptr, false); }
  // The "error" text of a failed answer.
  std::string error_text() const;
};

// An HTTPS client of a demo service on 127.0.0.1 that trusts only the test CA and checks the
// server's name, as the host does with its compiled-in demo root.
class HttpsClient {
 public:
  explicit HttpsClient(int port) : port_(port) {}

  HttpReply get(const std::string& path, const std::optional<std::string>& token = std::nullopt) const;
  HttpReply post(const std::string& path, const nlohmann::json& body,
                 const std::optional<std::string>& token = std::nullopt) const;
  HttpReply put(const std::string& path, const nlohmann::json& body,
                const std::optional<std::string>& token = std::nullopt) const;
  HttpReply post_text(const std::string& path, const std::string& body, const std::string& content_type) const;

  // A client for requests that the helpers above do not cover.
  std::unique_ptr<httplib::SSLClient> raw_client() const;

 private:
  int port_;
};

}  // namespace quarrow::demo::testing
