/*
 * Brings up the HTTPS server in a fixed order: certificate, limits, routes, bind, and then the
 * accept loop on a background thread. Binding happens on the caller's thread, so start() can
 * report a port that is taken and return the real one when port 0 was asked for.
 */
#include "demo_service.h"

#include <httplib.h>
#include <openssl/ssl.h>

#include <stdexcept>
#include <string>

#include "http_json.h"
#include "routes.h"

namespace quarrow::demo {
namespace {

constexpr std::size_t kWorkerThreads = 32;
constexpr std::size_t kMaxRequestBody = 64 * 1024;

}  // namespace

DemoService::DemoService(ServiceConfig config, std::shared_ptr<const Clock> clock)
    : state_(std::move(config), std::move(clock)) {}

DemoService::~DemoService() { stop(); }

int DemoService::start() {
  const std::string certificate = state_.config.certificate_path;
  const std::string private_key = state_.config.private_key_path;
  // The callback runs inside the constructor, while the captured paths are alive. A false result
  // leaves the server invalid, which is tested below. The key is loaded after the certificate so
  // that the last call can check that they belong together.
  server_ = std::make_unique<httplib::SSLServer>([&](SSL_CTX& context) {
    return SSL_CTX_set_min_proto_version(&context, TLS1_2_VERSION) == 1 &&
           SSL_CTX_use_certificate_chain_file(&context, certificate.c_str()) == 1 &&
           SSL_CTX_use_PrivateKey_file(&context, private_key.c_str(), SSL_FILETYPE_PEM) == 1 &&
           SSL_CTX_check_private_key(&context) == 1;
  });
  if (!server_->is_valid()) {
    throw std::runtime_error("Could not load the TLS certificate " + certificate + " with the key " + private_key);
  }

  server_->new_task_queue = [] { return new httplib::ThreadPool(kWorkerThreads); };
  server_->set_payload_max_length(kMaxRequestBody);
  server_->set_exception_handler([](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
    send_error(response, 500, "Internal server error");
  });

  RouteTable routes(*server_, state_);
  add_auth_routes(routes, state_);
  add_trading_routes(routes, state_);
  add_invite_routes(routes, state_);
  add_release_feed_route(routes, state_);
  if (state_.config.test_mode) add_test_control_routes(*server_, state_);
  // Registered last, so that they answer only paths no route above matched.
  const auto not_found = [](const httplib::Request&, httplib::Response& response) {
    send_error(response, 404, "Not found");
  };
  server_->Get(".*", not_found)
      .Post(".*", not_found)
      .Put(".*", not_found)
      .Delete(".*", not_found)
      .Patch(".*", not_found);

  // Both ways of binding end in one number: the bound port, or a value of zero or less on failure.
  const int port = state_.config.port == 0
                       ? server_->bind_to_any_port(kListenAddress)
                       : (server_->bind_to_port(kListenAddress, state_.config.port) ? state_.config.port : -1);
  if (port <= 0) {
    throw std::runtime_error("Could not listen on " + std::string(kListenAddress) + ":" +
                             std::to_string(state_.config.port));
  }
  serving_thread_ = std::thread([this] {
    server_->listen_after_bind();
    // Without this flag, stop() would wait forever for a loop that had already ended by itself.
    serving_finished_ = true;
  });
  return port;
}

void DemoService::stop() {
  // Covers a service that was never started, a start() that threw before creating the thread, and
  // a second call after the join.
  if (!serving_thread_.joinable()) return;
  // stop() only takes effect once the accept loop runs.
  while (!server_->is_running() && !serving_finished_) std::this_thread::yield();
  server_->stop();
  serving_thread_.join();
}

}  // namespace quarrow::demo
