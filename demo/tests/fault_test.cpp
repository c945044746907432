/*
 * Posts fault rules and clock, release, revoke and reset commands to a demo service running in
 * this process, then makes ordinary HTTPS requests and checks what a client sees. A rule names a
 * path, or "*", and the fault to apply. Rules, sessions and the request log live in the service,
 * so they carry over from step to step within a test, and the order of the requests matters.
 * GoogleTest builds a new fixture, and so a new service, for each fixture test. The last test
 * starts a service without test mode to check that the switches are absent there.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "support/service_harness.h"

namespace quarrow::demo::testing {
namespace {

class FaultTest : public ::testing::Test {
 protected:
  // The fatal assertion needs a void function and returns from this helper alone, so a refused
  // rule marks the test as failed while its body runs on.
  void set_fault(const nlohmann::json& rule) const {
    const HttpReply reply = service.http().post("/_test/faults", rule);
    ASSERT_EQ(reply.status, 200) << reply.body;
  }
  HttpReply snapshot() const { return service.http().get("/v1/trading/snapshot", token); }

  // Must stay declared before token: members are initialised in declaration order, and token's
  // initialiser signs in through this service. That sign-in also means a test starts with one live
  // session.
  ServiceHarness service{{.test_mode = true}};
  std::string token = service.sign_in_as("viewer").access_token;
};

TEST_F(FaultTest, AFixedAnswerReplacesTheHandlerWithExactlyTheGivenBody) {
  // With times 1 the first snapshot uses the rule up. The signals request in between has another
  // path and is answered normally, and the second snapshot reaches the handler again.
  set_fault({{"path", "/v1/trading/snapshot"}, {"status", 503}, {"body", R"({"error":"Maintenance"})"}, {"times", 1}});
  const HttpReply faulted = snapshot();
  EXPECT_EQ(faulted.status, 503);
  EXPECT_EQ(faulted.error_text(), "Maintenance");
  EXPECT_EQ(service.http().get("/v1/trading/signals", token).status, 200);
  EXPECT_EQ(snapshot().status, 200);

  set_fault({{"path", "/v1/trading/snapshot"}, {"status", 503}});
  const HttpReply bare = snapshot();
  EXPECT_EQ(bare.status, 503);
  EXPECT_EQ(bare.body, "");

  set_fault({{"path", "*"}, {"status", 502}, {"body", "<html>Bad gateway</html>"}});
  const HttpReply html = service.http().get("/v1/trading/signals", token);
  EXPECT_EQ(html.status, 502);
  EXPECT_EQ(html.body, "<html>Bad gateway</html>");
  // rfind with position 0 matches at the start of the text and nowhere else, so a charset after
  // the media type is accepted.
  EXPECT_EQ(html.headers.find("Content-Type")->second.rfind("text/plain", 0), 0u);
}

TEST_F(FaultTest, TruncateSendsTheStatusAndHalfTheBodyThenCloses) {
  set_fault({{"path", "/v1/trading/snapshot"}, {"truncate", true}});
  int status = 0;
  std::size_t announced = 0;
  std::string received;
  // A failed httplib result holds no response, so the handlers record the status and the announced
  // length before the transfer breaks off.
  const auto result = service.http().raw_client()->Get(
      "/v1/trading/snapshot", {{"Authorization", "Bearer " + token}},
      [&](const httplib::Response& response) {
        status = response.status;
        announced = std::stoul(response.get_header_value("Content-Length"));
        return true;
      },
      [&](const char* data, std::size_t length) {
        received.append(data, length);
        return true;
      });
  EXPECT_FALSE(result);
  EXPECT_EQ(status, 200);
  EXPECT_GT(announced, 1000u);
  // Integer division rounds down: a body announced as 2001 bytes must stop after 1000.
  EXPECT_EQ(received.size(), announced / 2);
}

TEST_F(FaultTest, PaceSendsTheWholeBodyInSeveralParts) {
  set_fault({{"path", "/v1/trading/snapshot"}, {"paceMs", 20}, {"times", 1}});
  int parts = 0;
  std::string received;
  const auto result = service.http().raw_client()->Get(
      "/v1/trading/snapshot", {{"Authorization", "Bearer " + token}},
      [](const httplib::Response&) { return true; },
      [&](const char* data, std::size_t length) {
        // Counts calls of the receiver, which need not match the server's writes one to one. The
        // test therefore asks for more than one part, not an exact number, and parses the joined
        // text to show that nothing was lost.
        ++parts;
        received.append(data, length);
        return true;
      });
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
  EXPECT_TRUE(nlohmann::json::parse(received).contains("bots"));
  EXPECT_GT(parts, 1);
}

TEST_F(FaultTest, EndlessSendsTheBodyWithoutALengthAndKeepsOnSending) {
  set_fault({{"path", "/v1/trading/snapshot"}, {"status", 500}, {"body", R"({"error":"Busy"})"}, {"endless", true}});
  // 4 << 20 is 4,194,304 bytes, far more than the short body, so reaching it shows that the server
  // kept sending.
  constexpr std::size_t kEnough = 4 << 20;
  int status = 0;
  bool has_length = true;
  std::string received;
  const auto result = service.http().raw_client()->Get(
      "/v1/trading/snapshot", {{"Authorization", "Bearer " + token}},
      [&](const httplib::Response& response) {
        status = response.status;
        has_length = response.has_header("Content-Length");
        return true;
      },
      [&](const char* data, std::size_t length) {
        received.append(data, length);
        // Returning false makes httplib cancel the transfer, which is why the result below is a
        // failure. The last piece is appended before this test, so the total may exceed kEnough.
        return received.size() < kEnough;
      });
  EXPECT_FALSE(result) << "stopped by the client, not ended by the server";
  EXPECT_EQ(status, 500);
  EXPECT_FALSE(has_length);
  EXPECT_GE(received.size(), kEnough);
  // The configured body comes first and at least three spaces follow it; whitespace after a JSON
  // value keeps the text received so far parseable.
  EXPECT_EQ(received.rfind(R"({"error":"Busy"}   )", 0), 0u);
}

TEST_F(FaultTest, DropClosesTheConnectionWithoutAnyAnswer) {
  set_fault({{"path", "*"}, {"drop", true}});
  bool answered = false;
  const auto result = service.http().raw_client()->Get(
      "/v1/trading/signals", {{"Authorization", "Bearer " + token}},
      [&](const httplib::Response&) {
        // Runs once the status and headers have been read. A failed result alone would also fit a
        // truncated answer; this flag staying false shows that not even the headers came.
        answered = true;
        return true;
      },
      [](const char*, std::size_t) { return true; });
  EXPECT_FALSE(result);
  EXPECT_FALSE(answered);
}

TEST_F(FaultTest, DelayHoldsTheAnswerBackAndTheLogShowsTheRequestHeld) {
  set_fault({{"path", "/v1/trading/signals"}, {"delayMs", 300}});
  const auto started = std::chrono::steady_clock::now();
  // The held request blocks its caller, so it runs on another thread while this one reads the log.
  // A future from std::async waits in its destructor, so the captured references outlive the
  // request even if the test returns early.
  std::future<int> answer =
      std::async(std::launch::async, [&] { return service.http().get("/v1/trading/signals", token).status; });
  nlohmann::json held;
  do {
    // The 5 ms wait paces the polling and also ends the loop once the answer is in. A request that
    // was not held then fails the comparison below instead of looping forever.
    held = service.http().get("/_test/requests").json()["held"];
  } while (held.empty() && answer.wait_for(std::chrono::milliseconds(5)) == std::future_status::timeout);
  EXPECT_EQ(held, nlohmann::json::array({"/v1/trading/signals"}));
  EXPECT_EQ(answer.get(), 200);
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(300));
  // The list covers requests waiting on a delay, so the request that reads it does not appear in
  // it.
  EXPECT_EQ(service.http().get("/_test/requests").json()["held"], nlohmann::json::array());
}

TEST_F(FaultTest, ReleaseLetsTheRequestsHeldNowGoOnAndLaterOnesWaitTheirDelay) {
  // 60,000 ms is the longest delay a rule accepts, so an answer well before that must come from
  // the release.
  set_fault({{"path", "/v1/trading/signals"}, {"delayMs", 60'000}, {"times", 1}});
  const auto started = std::chrono::steady_clock::now();
  std::future<int> answer =
      std::async(std::launch::async, [&] { return service.http().get("/v1/trading/signals", token).status; });
  while (service.http().get("/_test/requests").json()["held"].empty()) {
    ASSERT_EQ(answer.wait_for(std::chrono::milliseconds(5)), std::future_status::timeout) << "answered unheld";
  }
  // Sent after the log has shown the request held, because a release acts on requests already
  // waiting. Sent sooner, it could miss this one, which would then wait its full minute.
  EXPECT_EQ(service.http().post("/_test/release", nlohmann::json::object()).status, 204);
  EXPECT_EQ(answer.get(), 200);
  // Half the delay leaves room for a slow machine and still rules out that the delay simply ran
  // out.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));

  // An earlier release does not cut a later hold short.
  set_fault({{"path", "/v1/trading/signals"}, {"delayMs", 300}, {"times", 1}});
  const auto again = std::chrono::steady_clock::now();
  EXPECT_EQ(service.http().get("/v1/trading/signals", token).status, 200);
  EXPECT_GE(std::chrono::steady_clock::now() - again, std::chrono::milliseconds(300));
}

TEST_F(FaultTest, UnauthorizedNextRefusesOnlyRequestsWithABearerToken) {
  set_fault({{"path", "*"}, {"unauthorizedNext", 2}});
  EXPECT_EQ(service.http().get("/v1/releases/latest.json").status, 404);  // no token: not counted
  // Both refusals are still left here. Had the request without a token used one, the second
  // snapshot would already succeed. The same token works afterwards, so these refusals do not end
  // the session.
  for (int i = 0; i < 2; ++i) {
    const HttpReply refused = snapshot();
    EXPECT_EQ(refused.status, 401);
    EXPECT_EQ(refused.error_text(), "Access token is not valid");
  }
  EXPECT_EQ(snapshot().status, 200);
}

TEST_F(FaultTest, RevokeEndsEverySessionUntilTheNextSignIn) {
  const SignedIn trader = service.sign_in_as("trader");
  const HttpReply revoked = service.http().post("/_test/revoke", nlohmann::json::object());
  ASSERT_EQ(revoked.status, 200) << revoked.body;
  EXPECT_EQ(revoked.json()["ended"], 2) << "the fixture's viewer and the trader";

  for (const std::string& access : {token, trader.access_token}) {
    const HttpReply refused = service.http().get("/v1/trading/snapshot", access);
    EXPECT_EQ(refused.status, 401);
    EXPECT_EQ(refused.error_text(), "Access token is not valid");
  }
  const HttpReply refresh = service.http().post("/v1/auth/refresh", {{"refreshToken", trader.refresh_token}});
  EXPECT_EQ(refresh.status, 401);
  EXPECT_EQ(refresh.error_text(), "Session is no longer valid, sign in again");

  EXPECT_EQ(service.http().get("/v1/trading/snapshot", service.sign_in_as("trader").access_token).status, 200);
  // Counts sessions that were still live: the two ended earlier are not counted again, which
  // leaves the new sign-in.
  EXPECT_EQ(service.http().post("/_test/revoke", nlohmann::json::object()).json()["ended"], 1);
}

TEST_F(FaultTest, RequestLogRecordsRequestsAndRefreshRotationsUntilReset) {
  // Clears the fixture's own sign-in from the log, so that the trader's login becomes sequence 1.
  ASSERT_EQ(service.http().post("/_test/reset", nlohmann::json::object()).status, 204);
  const SignedIn session = service.sign_in_as("trader");
  EXPECT_EQ(service.http().get("/v1/trading/signals", session.access_token).status, 200);
  EXPECT_EQ(service.http().post("/v1/auth/refresh", {{"refreshToken", session.refresh_token}}).status, 200);
  // The first refresh replaced this token, so using it again is refused. One of the two refreshes
  // succeeded, hence a rotation count of 1.
  EXPECT_EQ(service.http().post("/v1/auth/refresh", {{"refreshToken", session.refresh_token}}).status, 401);

  service.clock().advance(3);
  // The reused refresh token ended the trader's session; the fixture's viewer asks instead.
  EXPECT_EQ(service.http().get("/v1/trading/signals", token).status, 200);

  const nlohmann::json log = service.http().get("/_test/requests").json();
  EXPECT_EQ(log["refreshRotations"], 1);
  // The clock moves when the test advances it, so the first four requests share one time. From
  // kTestStart that is 1741793425000 ms, and the fifth request gets 1741793428000.
  const std::int64_t start_ms = (service.now() - 3) * 1000;
  nlohmann::json expected = nlohmann::json::parse(R"([
    {"sequence": 1, "method": "POST", "path": "/v1/auth/login", "bearerToken": false, "status": 200},
    {"sequence": 2, "method": "GET", "path": "/v1/trading/signals", "bearerToken": true, "status": 200},
    {"sequence": 3, "method": "POST", "path": "/v1/auth/refresh", "bearerToken": false, "status": 200},
    {"sequence": 4, "method": "POST", "path": "/v1/auth/refresh", "bearerToken": false, "status": 401},
    {"sequence": 5, "method": "GET", "path": "/v1/trading/signals", "bearerToken": true, "status": 200}
  ])");
  for (auto& entry : expected) entry["receivedMs"] = start_ms;
  expected[4]["receivedMs"] = start_ms + 3000;
  EXPECT_EQ(log["requests"], expected);

  // Matches every path and has no times limit, yet the reset below still answers 204, so the rule
  // does not block the switches. The snapshot's 200 then shows that the reset removed the rule and
  // kept the session.
  set_fault({{"path", "*"}, {"status", 500}});
  ASSERT_EQ(service.http().post("/_test/reset", nlohmann::json::object()).status, 204);
  EXPECT_EQ(snapshot().status, 200);
  const nlohmann::json cleared = service.http().get("/_test/requests").json();
  EXPECT_EQ(cleared["refreshRotations"], 0);
  EXPECT_EQ(cleared["requests"].size(), 1u);
}

TEST_F(FaultTest, InvalidRulesAreRefusedWithAReason) {
  // Each rule breaks one requirement: a missing path, a value outside its range (5001 is one past
  // the limit), or a wrong type.
  const struct {
    nlohmann::json rule;
    std::string error;
  } cases[] = {
      {{{"status", 500}}, R"(path must be "*" or a path starting with "/")"},
      {{{"path", "*"}, {"status", 42}}, "status must be an integer from 100 to 599"},
      {{{"path", "*"}, {"delayMs", -5}}, "delayMs must be an integer from 0 to 60000"},
      {{{"path", "*"}, {"paceMs", 5001}}, "paceMs must be an integer from 0 to 5000"},
      {{{"path", "*"}, {"drop", "yes"}}, "drop must be true or false"},
  };
  for (const auto& [rule, error] : cases) {
    const HttpReply reply = service.http().post("/_test/faults", rule);
    EXPECT_EQ(reply.status, 400) << rule;
    EXPECT_EQ(reply.error_text(), error) << rule;
  }
}

TEST_F(FaultTest, APausedClockHoldsTheMarketSignalsAndTokensUntilResumed) {
  const auto market = [&] {
    return std::pair{snapshot().json(), service.http().get("/v1/trading/signals", token).json()};
  };
  const auto before = market();
  const HttpReply paused = service.http().post("/_test/clock", {{"paused", true}});
  ASSERT_EQ(paused.status, 200) << paused.body;
  EXPECT_EQ(paused.json(), nlohmann::json({{"paused", true}, {"now", service.now()}}));
  const std::int64_t paused_at = service.now();

  // Moves the harness clock, not the paused time the service answers with. Pausing again keeps the
  // first moment instead of taking the new one.
  service.clock().advance(600);
  EXPECT_EQ(market(), before);
  ASSERT_EQ(service.http().post("/_test/clock", {{"paused", true}}).json()["now"], paused_at);

  const HttpReply resumed = service.http().post("/_test/clock", {{"paused", false}});
  // Resuming returns to the running clock, so the 600 seconds that passed during the pause appear
  // at once.
  EXPECT_EQ(resumed.json(), nlohmann::json({{"paused", false}, {"now", paused_at + 600}}));
  EXPECT_NE(market().second, before.second);

  for (const nlohmann::json& body : {nlohmann::json::object(), nlohmann::json{{"paused", "yes"}}}) {
    EXPECT_EQ(service.http().post("/_test/clock", body).status, 400) << body;
  }
}

// Uses plain TEST because the fixture would turn test mode on; a default harness leaves it off.
TEST(FaultSwitches, AreUnreachableWithoutTestMode) {
  ServiceHarness service;
  const std::string token = service.sign_in_as("viewer").access_token;
  const HttpReply set = service.http().post("/_test/faults", {{"path", "*"}, {"status", 500}});
  EXPECT_EQ(set.status, 404);
  EXPECT_EQ(set.error_text(), "Not found");
  EXPECT_EQ(service.http().get("/_test/requests").status, 404);
  EXPECT_EQ(service.http().post("/_test/reset", nlohmann::json::object()).status, 404);
  EXPECT_EQ(service.http().post("/_test/clock", {{"paused", true}}).status, 404);
  // The rejected "*" rule would have turned this answer into a 500.
  EXPECT_EQ(service.http().get("/v1/trading/snapshot", token).status, 200);
}

}  // namespace
}  // namespace quarrow::demo::testing
