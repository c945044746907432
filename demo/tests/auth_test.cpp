/*
 * Checks sign-in, token refresh, logout, expiry and invited registration through HTTP requests to
 * a service harness. Each test gets a fresh fixture and so its own harness. Time moves through the
 * harness clock, which lets tests hit expiry to the second without waiting. A snapshot request
 * serves as the probe for whether an access token is still accepted.
 */
#include <gtest/gtest.h>

#include "support/service_harness.h"

namespace quarrow::demo::testing {
namespace {

// The refusal cases below spell out this address and password literally, so a change here must be
// repeated there.
constexpr const char* kAdminEmail = "admin@demo.quarrow.test";
constexpr const char* kAdminPassword = "demo-admin-password";

class AuthTest : public ::testing::Test {
 protected:
  HttpReply refresh(const std::string& token) const {
    return service.http().post("/v1/auth/refresh", {{"refreshToken", token}});
  }
  HttpReply snapshot(const std::string& token) const { return service.http().get("/v1/trading/snapshot", token); }
  // Signs in as admin for every invite, so a test may advance the clock beyond an earlier token's
  // life and still ask for one. EXPECT is used because ASSERT cannot stand in a function that
  // returns a value.
  std::string invite(const std::string& role) {
    const SignedIn admin = service.sign_in_as("admin");
    const HttpReply reply = service.http().post("/v1/invites", {{"role", role}}, admin.access_token);
    EXPECT_EQ(reply.status, 201) << reply.body;
    return reply.json().value("code", "");
  }
  // The display name has a default for tests that are about the email, password or code.
  HttpReply register_account(const std::string& email, const std::string& password, const std::string& code,
                             const std::string& display_name = "New Member") const {
    return service.http().post(
        "/v1/auth/register",
        {{"email", email}, {"password", password}, {"displayName", display_name}, {"inviteCode", code}});
  }

  // The expiry tests rely on this lifetime: they expect now + 60 and step the clock by 59 and then
  // 1.
  ServiceHarness service{{.access_token_lifetime = 60}};
};

TEST_F(AuthTest, LoginAnswersTheSessionWithStrictlyTypedMembers) {
  const HttpReply reply = service.http().post("/v1/auth/login", {{"email", kAdminEmail}, {"password", kAdminPassword}});
  ASSERT_EQ(reply.status, 200) << reply.body;
  const nlohmann::json body = reply.json();
  // The types are asserted before get<>, which would otherwise throw on a wrong type instead of
  // reporting a plain failure.
  ASSERT_TRUE(body["accessToken"].is_string());
  ASSERT_TRUE(body["refreshToken"].is_string());
  EXPECT_GE(body["accessToken"].get<std::string>().size(), 40u);
  EXPECT_NE(body["accessToken"], body["refreshToken"]);
  // The JSON parser stores a non-negative whole number as unsigned, so a string, a negative or a
  // value such as 60.0 would fail here.
  ASSERT_TRUE(body["accessTokenExpiresAt"].is_number_unsigned()) << body["accessTokenExpiresAt"];
  EXPECT_EQ(body["accessTokenExpiresAt"].get<std::int64_t>(), service.now() + 60);
  // The whole object is compared, so an extra member in the user record fails the test as surely
  // as a missing one.
  EXPECT_EQ(
      body["user"],
      (nlohmann::json{{"id", "user-1"}, {"email", kAdminEmail}, {"displayName", "Avery Admin"}, {"role", "admin"}}));

  // A second login must give new tokens, not hand out those of the first session again.
  const SignedIn again = service.sign_in(kAdminEmail, kAdminPassword);
  EXPECT_NE(again.access_token, body["accessToken"]);
  EXPECT_NE(again.refresh_token, body["refreshToken"]);
}

TEST_F(AuthTest, LoginRefusalsCarryAnErrorText) {
  // A wrong password and an unknown email must give the same answer, so that a login attempt does
  // not tell which addresses exist. Absent, mistyped and unparsable input is 400 instead of 401.
  const struct {
    std::string body;
    int status;
    std::string error;
  } cases[] = {
      {R"({"email":"admin@demo.quarrow.test","password":"wrong password"})", 401, "Incorrect email or password"},
      {R"({"email":"nobody@demo.quarrow.test","password":"demo-admin-password"})", 401, "Incorrect email or password"},
      {R"({"email":"admin@demo.quarrow.test"})", 400, "Email and password are required"},
      {R"({"email":"admin@demo.quarrow.test","password":12})", 400, "Email and password are required"},
      {"not json", 400, "Email and password are required"},
  };
  for (const auto& [body, status, error] : cases) {
    // Sent as raw text, since one case is not JSON at all.
    const HttpReply reply = service.http().post_text("/v1/auth/login", body, "application/json");
    EXPECT_EQ(reply.status, status) << body;
    EXPECT_EQ(reply.error_text(), error) << body;
  }
}

TEST_F(AuthTest, EmailIsMatchedWithoutSurroundingSpaceOrLetterCase) {
  const SignedIn session = service.sign_in("  ADMIN@Demo.Quarrow.test ", kAdminPassword);
  // The answer carries the stored spelling, not the one typed at login.
  EXPECT_EQ(session.user["email"], kAdminEmail);
}

TEST_F(AuthTest, RefreshRotatesAndAUsedRefreshTokenIsRefused) {
  const SignedIn session = service.sign_in_as("trader");
  const HttpReply rotated = refresh(session.refresh_token);
  ASSERT_EQ(rotated.status, 200) << rotated.body;
  const nlohmann::json body = rotated.json();
  EXPECT_NE(body["refreshToken"], session.refresh_token);
  EXPECT_NE(body["accessToken"], session.access_token);
  EXPECT_EQ(body["user"]["role"], "trader");
  // Shows that the new access token works before the old refresh token is reused, so its later
  // refusal must come from that reuse.
  EXPECT_EQ(snapshot(body["accessToken"]).status, 200);

  const HttpReply reused = refresh(session.refresh_token);
  EXPECT_EQ(reused.status, 401);
  EXPECT_EQ(reused.error_text(), "Refresh token was already used, sign in again");
  // Presenting a used token ends the session: its newest tokens stop working too.
  EXPECT_EQ(refresh(body["refreshToken"]).status, 401);
  // The clock has not moved, so the refusal must read as not valid, not as expired.
  EXPECT_EQ(snapshot(body["accessToken"]).error_text(), "Access token is not valid");

  // A token never issued gets a different text from one that was used already.
  const HttpReply unknown = refresh("not-a-token");
  EXPECT_EQ(unknown.status, 401);
  EXPECT_EQ(unknown.error_text(), "Session is no longer valid, sign in again");
}

TEST_F(AuthTest, LogoutRevokesTheRefreshTokenAndTheSessionsAccessTokens) {
  const SignedIn session = service.sign_in_as("viewer");
  // A second session of the same user, to show that logout ends one session and not the whole
  // account.
  const SignedIn other = service.sign_in_as("viewer");
  const HttpReply logout = service.http().post("/v1/auth/logout", {{"refreshToken", session.refresh_token}});
  EXPECT_EQ(logout.status, 204);
  EXPECT_TRUE(logout.body.empty());

  EXPECT_EQ(refresh(session.refresh_token).status, 401);
  const HttpReply refused = snapshot(session.access_token);
  EXPECT_EQ(refused.status, 401);
  EXPECT_EQ(refused.error_text(), "Access token is not valid");
  EXPECT_EQ(snapshot(other.access_token).status, 200);  // another session of the same user lives on

  // Logging out with an unknown token still gives 204, the same as a real logout; only leaving the
  // token out is an error.
  EXPECT_EQ(service.http().post("/v1/auth/logout", {{"refreshToken", "unknown"}}).status, 204);
  EXPECT_EQ(service.http().post("/v1/auth/logout", nlohmann::json::object()).status, 400);
}

TEST_F(AuthTest, AccessTokensExpireAtTheAnnouncedSecond) {
  const SignedIn session = service.sign_in_as("trader");
  // The token holds while the time is below the announced expiry: it works at second 59 and is
  // refused at second 60 itself.
  service.clock().advance(59);
  EXPECT_EQ(snapshot(session.access_token).status, 200);
  service.clock().advance(1);
  const HttpReply expired = snapshot(session.access_token);
  EXPECT_EQ(expired.status, 401);
  EXPECT_EQ(expired.error_text(), "Access token expired");

  // The refresh token outlives the access token, and the new expiry counts from the moment of the
  // refresh.
  const HttpReply rotated = refresh(session.refresh_token);
  ASSERT_EQ(rotated.status, 200);
  EXPECT_EQ(rotated.json()["accessTokenExpiresAt"].get<std::int64_t>(), service.now() + 60);
  EXPECT_EQ(snapshot(rotated.json()["accessToken"]).status, 200);
}

TEST_F(AuthTest, TradingRequestsNeedABearerToken) {
  const HttpReply missing = service.http().get("/v1/trading/signals");
  EXPECT_EQ(missing.status, 401);
  EXPECT_EQ(missing.error_text(), "Sign in to continue");
  EXPECT_EQ(missing.headers.find("WWW-Authenticate")->second, "Bearer");
  // An unrecognised token is told apart from a missing one by its text.
  EXPECT_EQ(service.http().get("/v1/trading/signals", "forged").error_text(), "Access token is not valid");
}

TEST_F(AuthTest, RegistrationUsesTheInvitesRoleAndSignsTheNewUserIn) {
  const std::string code = invite("trader");
  // rfind with position 0 can match only at the start, which makes this a prefix test.
  ASSERT_EQ(code.rfind("QRW-", 0), 0u) << code;
  // The spaces around the email and the name are deliberate: the checks below expect both trimmed.
  const HttpReply reply = register_account(" new.trader@example.com", "a long enough secret", code, "  Nia Trader ");
  ASSERT_EQ(reply.status, 201) << reply.body;
  const nlohmann::json body = reply.json();
  EXPECT_EQ(body["user"]["role"], "trader");
  EXPECT_EQ(body["user"]["email"], "new.trader@example.com");
  EXPECT_EQ(body["user"]["displayName"], "Nia Trader");
  EXPECT_TRUE(body["accessTokenExpiresAt"].is_number_unsigned());
  EXPECT_EQ(snapshot(body["accessToken"]).status, 200);
  // A later login must find the same account, not merely one with the same email.
  EXPECT_EQ(service.sign_in("new.trader@example.com", "a long enough secret").user["id"], body["user"]["id"]);
}

TEST_F(AuthTest, AnInviteWorksOnceAndNotAfterItExpires) {
  const std::string code = invite("viewer");
  ASSERT_EQ(register_account("first@example.com", "a long enough secret", code).status, 201);
  const HttpReply second = register_account("second@example.com", "a long enough secret", code);
  EXPECT_EQ(second.status, 400);
  EXPECT_EQ(second.error_text(), "Invitation code has already been used");

  // A fresh invite is needed, because the first would be refused as used before its age mattered.
  const std::string later = invite("viewer");
  // Exactly seven days later the invite is already refused, so the last usable second is the one
  // before.
  service.clock().advance(7 * 86400);
  const HttpReply expired = register_account("third@example.com", "a long enough secret", later);
  EXPECT_EQ(expired.status, 400);
  EXPECT_EQ(expired.error_text(), "Invitation code has expired");

  // This code has the right prefix but matches no invite, which gives a third distinct text.
  const HttpReply unknown = register_account("fourth@example.com", "a long enough secret", "QRW-0000-0000-0000");
  EXPECT_EQ(unknown.status, 400);
  EXPECT_EQ(unknown.error_text(), "Invitation code is not valid");
}

TEST_F(AuthTest, RefusedRegistrationsLeaveTheInviteUsable) {
  // One invite serves every attempt, and the successful registration at the end proves that none
  // of the refusals used it up.
  const std::string code = invite("viewer");
  // Each row breaks one rule and keeps the rest valid: the trader's existing email in other letter
  // case, 11 characters against a minimum of 12, a name of spaces, or 49 characters against a
  // maximum of 48.
  const struct {
    std::string email;
    std::string password;
    std::string display_name;
    int status;
    std::string error;
  } refusals[] = {
      {"TRADER@demo.quarrow.test", "a long enough secret", "Someone", 409, "An account with this email already exists"},
      {"short@example.com", "11 chars...", "Someone", 422, "Password must be at least 12 characters"},
      {"not-an-address", "a long enough secret", "Someone", 422, "Enter a valid email address"},
      {"blank@example.com", "a long enough secret", "   ", 422, "Enter a display name"},
      {"long@example.com", "a long enough secret", std::string(49, 'n'), 422,
       "Display name must be at most 48 characters"},
  };
  for (const auto& [email, password, display_name, status, error] : refusals) {
    const HttpReply reply = register_account(email, password, code, display_name);
    EXPECT_EQ(reply.status, status) << email;
    EXPECT_EQ(reply.error_text(), error) << email;
  }
  // Leaving members out gives 400, while members that are present but unacceptable give 422 or 409
  // above.
  const HttpReply incomplete =
      service.http().post("/v1/auth/register", {{"email", "x@example.com"}, {"password", "a long enough secret"}});
  EXPECT_EQ(incomplete.status, 400);

  // Lower-case entry of the code is accepted too.
  std::string lower_case = code;
  // The cast to unsigned char matters, since std::tolower is undefined for negative char values.
  for (char& c : lower_case) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The password has exactly 12 characters, so this also covers the shortest length allowed.
  EXPECT_EQ(register_account("late@example.com", "twelve chars", lower_case).status, 201);
}

}  // namespace
}  // namespace quarrow::demo::testing
