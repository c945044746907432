/*
 * Sends the tests' HTTPS requests to a local service and turns the outcomes into plain HttpReply
 * values. The request methods build a new client through raw_client(), add a bearer token if they
 * take one and it is given, and pass the result to reply_of(). Failures in transport are therefore
 * returned as data and not thrown.
 */
#include "support/https_client.h"

namespace quarrow::demo::testing {
namespace {

httplib::Headers headers_with(const std::optional<std::string>& token) {
  httplib::Headers headers;
  // Without a token the header is left out altogether, which is how a test makes an
  // unauthenticated request.
  if (token) headers.emplace("Authorization", "Bearer " + *token);
  return headers;
}

HttpReply reply_of(const httplib::Result& result) {
  HttpReply reply;
  reply.error = result.error();
  // A result without a response must not be dereferenced. The status then stays 0 and the error
  // tells why.
  if (result) {
    reply.status = result->status;
    reply.body = result->body;
    reply.headers = result->headers;
  }
  return reply;
}

}  // namespace

std::string test_ca_file(const char* name) { return std::string(QUARROW_DEMO_TEST_CA_DIR) + "/" + name; }

std::string HttpReply::error_text() const {
  // A body that is not JSON parses to a discarded value without throwing, fails is_object() and
  // ends in the placeholder text.
  const nlohmann::json value = json();
  return value.is_object() && value.contains("error") && value["error"].is_string() ? value["error"].get<std::string>()
                                                                                    : "<no error text>";
}

std::unique_ptr<httplib::SSLClient> HttpsClient::raw_client() const {
  auto client = std::make_unique<httplib::SSLClient>("127.0.0.1", port_);
  client->set_ca_cert_path(test_ca_file("ca.pem").c_str());
  client->enable_server_certificate_verification(true);
  client->set_connection_timeout(5);
  client->set_read_timeout(20);
  return client;
}

HttpReply HttpsClient::get(const std::string& path, const std::optional<std::string>& token) const {
  // The temporary client lives until the end of the full statement, so it outlasts the request and
  // the copying of the reply.
  return reply_of(raw_client()->Get(path.c_str(), headers_with(token)));
}

HttpReply HttpsClient::post(const std::string& path, const nlohmann::json& body,
                            const std::optional<std::string>& token) const {
  return reply_of(raw_client()->Post(path.c_str(), headers_with(token), body.dump(), "application/json"));
}

HttpReply HttpsClient::put(const std::string& path, const nlohmann::json& body,
                           const std::optional<std::string>& token) const {
  return reply_of(raw_client()->Put(path.c_str(), headers_with(token), body.dump(), "application/json"));
}

HttpReply HttpsClient::post_text(const std::string& path, const std::string& body,
                                 const std::string& content_type) const {
  // The body goes out unchanged, so a test can send text that is not valid JSON.
  return reply_of(raw_client()->Post(path.c_str(), body, content_type.c_str()));
}

}  // namespace quarrow::demo::testing
