/*
 * Pins down the text format of tagged calls and their replies, and how a path is taken from an app
 * address. A call is split into tag and body, and the reply is encoded and given the same tag so
 * that the sender can match it. The tables pair each input with its exact result.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "bridge/app_origin.h"
#include "bridge/ipc_message.h"

namespace quarrow {
namespace {

// Calls on a channel of one-way messages carry a tag that their reply gives back.
TEST(TaggedMessages, ATagIsDigitsBeforeTheFirstSpace) {
  // An expected nullopt marks a message that must be refused.
  struct Case {
    const char* message;
    std::optional<std::pair<std::string, std::string>> expected;
  };
  // Sixteen digits pass and seventeen fail, which fixes the longest tag. "7 " shows that the call
  // may be empty, while "12" fails for want of a space.
  const Case cases[] = {
      {"1 {\"token\":\"t\"}", std::pair{"1", "{\"token\":\"t\"}"}},
      {"4711 call with spaces", std::pair{"4711", "call with spaces"}},
      {"1234567890123456 x", std::pair{"1234567890123456", "x"}},
      {"7 ", std::pair{"7", ""}},
      {"12345678901234567 x", std::nullopt},  // longer than a tag may be
      {" 1 x", std::nullopt},
      {"{\"token\":\"t\"}", std::nullopt},  // an untagged call cannot be answered
      {"1a x", std::nullopt},
      {"-1 x", std::nullopt},
      {"12", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    auto tagged = split_tagged_call(c.message);
    ASSERT_EQ(tagged.has_value(), c.expected.has_value());
    // A refused message has no parts to compare, and reading them would dereference an empty
    // optional.
    if (!tagged) continue;
    EXPECT_EQ(tagged->tag, c.expected->first);
    EXPECT_EQ(tagged->call, c.expected->second);
  }
}

TEST(TaggedMessages, TheReplyCarriesTheCallsTag) {
  auto tagged = split_tagged_call("42 {\"operation\":\"app:version\"}");
  ASSERT_TRUE(tagged);
  // After the tag and a space, "+" marks success and "-" failure, followed directly by the JSON
  // text.
  EXPECT_EQ(tag_reply(tagged->tag, encode_ipc_reply(true, "\"0.2.8\"")), "42 +\"0.2.8\"");
  EXPECT_EQ(tag_reply("9", encode_ipc_reply(false, "\"no\"")), "9 -\"no\"");
}

TEST(AppOrigin, TheAskedPathLeavesOutQueryAndFragment) {
  struct Case {
    const char* uri;
    const char* path;
  };
  // An address with no path gives "/", the same as one that ends in a slash.
  const Case cases[] = {
      {"quarrow://app/index.html", "/index.html"},
      {"quarrow://app/assets/index-3f9a1c.js?v=2", "/assets/index-3f9a1c.js"},
      {"quarrow://app/index.html#settings", "/index.html"},
      {"quarrow://app/", "/"},
      {"quarrow://app", "/"},
      {"quarrow://app/a%2Fb", "/a%2Fb"},  // left encoded: the asset store knows no such name
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uri);
    EXPECT_EQ(app_uri_path(c.uri), c.path);
  }
}

}  // namespace
}  // namespace quarrow
