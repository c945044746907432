/*
 * Covers the pure steps around an API call: resolving a path to a URL, building the request,
 * classifying the status, and choosing the message shown for a failed response. The URL tests make
 * sure a path can't leave the base's host or its path prefix, and their results feed the request
 * test. The message tests combine the status rules with the response body, falling back to a fixed
 * text when the body offers nothing usable. No network is involved; responses are built by hand.
 */
#include "api/api_request.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quarrow {
namespace {

constexpr std::string_view kFallback = "Could not load trading data";

// A text that does not parse records a failure and yields an empty Url, so the calling test goes
// on without reading a missing value.
Url base_url(std::string_view text) {
  auto url = parse_url(text);
  EXPECT_TRUE(url) << text;
  return url.value_or(Url{});
}

// Plain resolution would let "/v1" replace the "/api/" prefix and "//v1" name a host called v1, so
// leading slashes must count for nothing. The refused rows hide such slashes: in
// "/\t//evil.example/x", dropping the first slash leaves a tab, which the parser discards, and
// then "//evil.example/x" would name a host.
TEST(ApiUrl, ResolvesPathsUnderTheBasePath) {
  const Url base = base_url("https://api.example.test/api/");
  struct Case {
    std::string path;
    std::optional<std::string> url;
  };
  const std::vector<Case> cases = {
      {"/v1/trading/snapshot", "https://api.example.test/api/v1/trading/snapshot"},
      {"//v1/trading/snapshot", "https://api.example.test/api/v1/trading/snapshot"},
      {"v1/trading/snapshot", "https://api.example.test/api/v1/trading/snapshot"},
      {"///v1/bots?limit=5&state=running", "https://api.example.test/api/v1/bots?limit=5&state=running"},
      {"/v1/bots/my bot/\xC3\xA9t\xC3\xA9?q=a b\"", "https://api.example.test/api/v1/bots/my%20bot/%C3%A9t%C3%A9?q=a%20b%22"},
      {"/v1/chart#part", "https://api.example.test/api/v1/chart#part"},
      {"/", "https://api.example.test/api/"},
      // What the parser reads as a slash or drops could still name another host.
      {"\\\\evil.example/x", std::nullopt},
      {" //evil.example/x", std::nullopt},
      {"/\t//evil.example/x", std::nullopt},
      {"https://evil.example/x", std::nullopt},
      {"/v1/\xFF", std::nullopt},
  };
  for (const auto& [path, url] : cases) {
    const auto resolved = api_url(base, path);
    // An expected nullopt stands for a refusal, so comparing optionals tests both the href and the
    // refusal in one step.
    EXPECT_EQ(resolved ? std::optional(resolved->href()) : std::nullopt, url) << "path: " << path;
  }
}

// Read as a plain relative reference, "//v1/auth/login" would replace both host and port; the
// base's authority has to survive.
TEST(ApiUrl, KeepsTheBasePortAndHost) {
  EXPECT_EQ(api_url(base_url("https://127.0.0.1:8443/"), "//v1/auth/login")->href(),
            "https://127.0.0.1:8443/v1/auth/login");
}

// Checks one request with token and body and one with neither, where both fields must be absent
// rather than empty.
TEST(BuildRequest, SetsMethodUrlTokenAndJsonBody) {
  const Url base = base_url("https://api.example.test/api/");
  const HttpRequest post = build_request("POST", *api_url(base, "/v1/auth/login"), "token-value",
                                         nlohmann::json{{"invite", "Ab\xC3\xA9"}, {"remember", true}});
  EXPECT_EQ(post.method, "POST");
  EXPECT_EQ(post.url.href(), "https://api.example.test/api/v1/auth/login");
  // Unlike EXPECT_EQ, a failure here does not print the token held by the request.
  EXPECT_TRUE(post.bearer_token == std::optional<std::string>("token-value"));
  // Raw strings don't process escapes, so the two UTF-8 bytes sit in an ordinary literal between
  // them. They are expected unescaped in the body, and the keys come out in sorted order, as
  // nlohmann::json stores them.
  EXPECT_EQ(post.json_body, R"({"invite":"Ab)" "\xC3\xA9" R"(","remember":true})");

  const HttpRequest get = build_request("GET", *api_url(base, "v1/trading/snapshot"), std::nullopt, std::nullopt);
  EXPECT_EQ(get.url.href(), "https://api.example.test/api/v1/trading/snapshot");
  EXPECT_FALSE(get.bearer_token.has_value());
  EXPECT_FALSE(get.json_body.has_value());
}

// 199 and 300 are the nearest values outside the range; a redirect such as 304 is not a success,
// nor is status 0.
TEST(StatusRules, SuccessIsTwoHundredToTwoNinetyNine) {
  for (long status : {200L, 201L, 204L, 299L}) EXPECT_TRUE(is_success_status(status)) << status;
  for (long status : {0L, 101L, 199L, 300L, 304L, 400L, 500L}) EXPECT_FALSE(is_success_status(status)) << status;
}

// Retryable are 408, 429 and the 5xx range. The neighbours 407, 409, 499 and 600 guard the edges.
TEST(StatusRules, RetryableStatuses) {
  for (long status : {408L, 429L, 500L, 502L, 503L, 504L, 599L}) EXPECT_TRUE(is_retryable_status(status)) << status;
  for (long status : {200L, 400L, 401L, 403L, 404L, 407L, 409L, 422L, 499L, 600L}) {
    EXPECT_FALSE(is_retryable_status(status)) << status;
  }
}

TEST(StatusRules, ReasonPhrases) {
  EXPECT_EQ(reason_phrase(500), "Internal Server Error");
  EXPECT_EQ(reason_phrase(502), "Bad Gateway");
  EXPECT_EQ(reason_phrase(503), "Service Unavailable");
  EXPECT_EQ(reason_phrase(504), "Gateway Timeout");
  EXPECT_EQ(reason_phrase(511), "Network Authentication Required");
  EXPECT_EQ(reason_phrase(404), "Not Found");
  // A status without a known phrase gets this placeholder, not an empty string, and it appears in
  // messages too, as in the 599 row of the next test.
  for (long status : {509L, 599L, 418L, 600L, 0L}) EXPECT_EQ(reason_phrase(status), "<unknown status code>") << status;
}

// In these rows a 5xx status adds its number and phrase to the message, whether the text is the
// server's or the fallback, while a 4xx adds nothing. The server's text counts only if "error" is
// a string in a JSON object and holds something besides white space. It is then used untouched: "
// Padded text\t" keeps its padding, but "   " gives the fallback.
TEST(ResponseErrorMessage, UsesTheServerErrorTextOrTheFallback) {
  struct Case {
    long status;
    std::string body;
    bool body_complete;
    std::string message;
  };
  const std::string fallback(kFallback);
  // The two incomplete bodies differ on purpose: the first is valid JSON and would yield its text
  // if only parsing decided, so it proves that body_complete is looked at.
  const std::vector<Case> cases = {
      {400, R"({"error":"Invite code expired"})", true, "Invite code expired"},
      {400, R"({"code":7,"error":"Invite code expired","detail":{}})", true, "Invite code expired"},
      {503, R"({"error":"Maintenance"})", true, "Maintenance (503 Service Unavailable)"},
      {502, "<html><body>Bad gateway</body></html>", true, fallback + " (502 Bad Gateway)"},
      {500, "", true, fallback + " (500 Internal Server Error)"},
      {599, R"({"error":"Odd"})", true, "Odd (599 <unknown status code>)"},
      {422, R"({"error":"   "})", true, fallback},
      {422, R"({"error":42})", true, fallback},
      {422, R"({"error":null})", true, fallback},
      {422, R"({"message":"Invalid"})", true, fallback},
      {422, R"(["error","Invalid"])", true, fallback},
      {422, R"("Invalid")", true, fallback},
      {400, R"({"error":"  Padded text\t"})", true, "  Padded text\t"},
      // Only White_Space outside ASCII: NBSP, ideographic space, line separator, NEL, U+2009.
      {400, "{\"error\":\"\\u00a0\\u3000\\u2028\\u0085\\u2009\\u1680\\u205f\"}", true, fallback},
      {400, "{\"error\":\"\xC2\xA0\xE3\x80\x80 \"}", true, fallback},
      // Not White_Space: zero-width space, BOM.
      {400, "{\"error\":\"\\u200b\"}", true, "\xE2\x80\x8B"},
      {400, "{\"error\":\"\\ufeff\"}", true, "\xEF\xBB\xBF"},
      {400, "{\"error\":\"\xC2\xA0Non-breaking\xC2\xA0\"}", true, "\xC2\xA0Non-breaking\xC2\xA0"},
      // A body that did not arrive completely is not read, even when what came is valid.
      {400, R"({"error":"Invite code expired"})", false, fallback},
      {503, R"({"error":"Maint)", false, fallback + " (503 Service Unavailable)"},
      // A body nested deeper than the host reads is not read.
      {400, R"({"error":"Invite code expired","detail":)" + std::string(100'000, '[') + std::string(100'000, ']') + "}", true,
       fallback},
  };
  for (const auto& [status, body, body_complete, message] : cases) {
    const HttpResponse response{.status = status, .body = body, .body_complete = body_complete};
    EXPECT_EQ(response_error_message(response, kFallback), message) << status << " " << body;
  }
}

}  // namespace
}  // namespace quarrow
