/*
 * Feeds JSON bodies written by hand to decode_auth_response and checks which become an answer and
 * which come back empty. Most bodies are put together from a prefix and the shared user member, so
 * a refused body differs from a valid one in the single member or ending it is about.
 */
#include "session/auth_response.h"

#include <gtest/gtest.h>

namespace quarrow {
namespace {

// Has neither braces nor a comma of its own, so it can close an object or be followed by further
// members.
constexpr const char* kUser = R"("user":{"id":"u1","email":"ada@example.test","displayName":"Ada","role":"trader"})";

TEST(AuthResponse, DecodesAValidAnswerAndIgnoresExtraMembers) {
  auto response = decode_auth_response(std::string(R"({"accessToken":"a","accessTokenExpiresAt":1718000000,)") +
                                       R"("refreshToken":"r","extra":[1],)" + kUser + "}");
  ASSERT_TRUE(response);
  EXPECT_EQ(response->access_token, "a");
  EXPECT_EQ(response->access_token_expires_at, 1718000000u);
  EXPECT_EQ(response->refresh_token, "r");
  // Comparing the dumped text pins the order of the members as well as their values.
  EXPECT_EQ(auth_user_json(response->user).dump(),
            R"({"id":"u1","email":"ada@example.test","displayName":"Ada","role":"trader"})");
}

TEST(AuthResponse, ReadsMinusZeroAsAnExpiryOfZero) {
  // The minus sign alone is no reason to refuse: -0 equals zero and fits an unsigned expiry, while
  // the -1 in the next test does not.
  auto response = decode_auth_response(std::string(R"({"accessToken":"a","accessTokenExpiresAt":-0,)") +
                                       R"("refreshToken":"r",)" + kUser + "}");
  ASSERT_TRUE(response);
  EXPECT_EQ(response->access_token_expires_at, 0u);
}

TEST(AuthResponse, RefusesMissingOrMistypedMembers) {
  const std::string user = kUser;
  // The list keeps its strings alive until the loop ends, so the reference stays valid. In the NUL
  // case the length 6 counts the brace, the NUL and the four letters; without it the literal would
  // end at the brace and the body would be a valid answer.
  for (const std::string& body : {
           R"({"accessToken":"a","accessTokenExpiresAt":1.5,"refreshToken":"r",)" + user + "}",
           R"({"accessToken":"a","accessTokenExpiresAt":-1,"refreshToken":"r",)" + user + "}",
           R"({"accessToken":"a","accessTokenExpiresAt":"1","refreshToken":"r",)" + user + "}",
           R"({"accessToken":"a","refreshToken":"r",)" + user + "}",
           R"({"accessTokenExpiresAt":1,"refreshToken":"r",)" + user + "}",
           R"({"accessToken":"a","accessTokenExpiresAt":1,)" + user + "}",
           std::string(R"({"accessToken":"a","accessTokenExpiresAt":1,"refreshToken":"r"})"),
           std::string(R"({"accessToken":"a","accessTokenExpiresAt":1,"refreshToken":"r","user":{"id":"u1","email":"e","role":"r"}})"),
           std::string(R"({"accessToken":"a","accessTokenExpiresAt":1,"refreshToken":"r","user":{"id":1,"email":"e","displayName":"d","role":"r"}})"),
           std::string(R"({"accessToken":null,"accessTokenExpiresAt":1,"refreshToken":"r"})"),
           std::string("[]"), std::string(""), std::string("{"),
           // Text after a NUL byte is still text after the value.
           R"({"accessToken":"a","accessTokenExpiresAt":1,"refreshToken":"r",)" + user + std::string("}\0junk", 6),
           // A valid answer with a member nested deeper than anything the host reads.
           R"({"accessToken":"a","accessTokenExpiresAt":1,"refreshToken":"r",)" + user + R"(,"extra":)" +
               std::string(100'000, '[') + std::string(100'000, ']') + "}"}) {
    EXPECT_FALSE(decode_auth_response(body)) << body;
  }
}

}  // namespace
}  // namespace quarrow
