/*
 * Starts a service in the test process and connects a client to it. The constructor shares one
 * manual clock with the service, then points the client at the port that start() returned. The
 * sign-in helpers use that client and record a test failure when they cannot sign in.
 */
#include "support/service_harness.h"

#include <gtest/gtest.h>

#include "demo_accounts.h"

namespace quarrow::demo::testing {
namespace {

std::unique_ptr<DemoService> started_service(const HarnessOptions& options, std::shared_ptr<ManualClock> clock,
                                             int& port) {
  ServiceConfig config;
  config.certificate_path = test_ca_file("server.pem");
  config.private_key_path = test_ca_file("server-key.pem");
  config.seed = options.seed;
  config.access_token_lifetime = options.access_token_lifetime;
  config.test_mode = options.test_mode;
  config.release_feed_path = options.release_feed;
  // The service receives its own share of the clock; the harness keeps another, so advancing it
  // there is seen here.
  auto service = std::make_unique<DemoService>(config, std::move(clock));
  port = service->start();
  return service;
}

}  // namespace

ServiceHarness::ServiceHarness(HarnessOptions options)
    : clock_(std::make_shared<ManualClock>(options.start)), client_(0) {
  int port = 0;
  service_ = started_service(options, clock_, port);
  // The port is known after the start and not before, so this replaces the client built with port
  // 0 above.
  client_ = HttpsClient(port);
}

SignedIn ServiceHarness::sign_in(const std::string& email, const std::string& password) const {
  const HttpReply reply = client_.post("/v1/auth/login", {{"email", email}, {"password", password}});
  EXPECT_EQ(reply.status, 200) << reply.body;
  const nlohmann::json body = reply.json();
  // The expectation above does not stop the test. value() throws on anything but an object, so a
  // failed sign-in returns empty tokens here instead.
  if (reply.status != 200 || !body.is_object()) return {};
  return {body.value("accessToken", ""), body.value("refreshToken", ""), body.value("user", nlohmann::json())};
}

SignedIn ServiceHarness::sign_in_as(std::string_view role) const {
  for (const DemoAccount& account : demo_accounts()) {
    // The first account with the role is used if several have it.
    if (role_name(account.role) == role) return sign_in(std::string(account.email), std::string(account.password));
  }
  ADD_FAILURE() << "no demo account with the role " << role;
  return {};
}

}  // namespace quarrow::demo::testing
