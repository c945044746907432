/*
 * Checks the steps from a release feed's text to the decision to offer an update. VersionNumber
 * parses and orders dotted versions, parse_release_feed reads the JSON and rejects feeds with
 * missing or mistyped members, and newer_release keeps a release only if it is above the running
 * version. The feed may list packages per platform or give a single one at the top level.
 */
#include "update/release_feed.h"
#include "update/release_platform.h"
#include "update/version_number.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <utility>

namespace quarrow {
namespace {

// Parts are compared as numbers from the left, so 0.2.10 is above 0.2.9 because 10 > 9. Missing
// parts count as zero, which makes 1.2 equal to 1.2.0, and leading zeros do not matter.
TEST(VersionNumber, ComparesNumberByNumber) {
  const struct {
    const char* left;
    const char* right;
    std::strong_ordering order;
  } cases[] = {
      {"0.2.9", "0.2.8", std::strong_ordering::greater},
      {"0.2.10", "0.2.9", std::strong_ordering::greater},  // not text order
      {"0.10.0", "0.9.99", std::strong_ordering::greater},
      {"1.0.0", "0.99.99", std::strong_ordering::greater},
      {"0.2.8", "0.2.8", std::strong_ordering::equal},
      {"1.2", "1.2.0", std::strong_ordering::equal},
      {"1.2.0.1", "1.2", std::strong_ordering::greater},
      {"0.02.8", "0.2.8", std::strong_ordering::equal},
      {"0.2.7", "0.2.8", std::strong_ordering::less},
      {"2", "10", std::strong_ordering::less},
  };
  for (const auto& [left, right, order] : cases) {
    SCOPED_TRACE(std::string(left) + " vs " + right);
    const auto a = VersionNumber::parse(left);
    const auto b = VersionNumber::parse(right);
    // Stops the test before the dereferences below if either text failed to parse.
    ASSERT_TRUE(a && b);
    EXPECT_EQ(*a <=> *b, order);
  }
}

TEST(VersionNumber, RefusesAnythingButDottedNumbers) {
  for (const char* text : {"", ".", "1.", ".1", "1..2", "v1.2.3", "1.2.3-beta", "1.2.3 ", " 1.2", "1,2", "-1.0",
                           "1.+2", "1234567890.0"}) {
    EXPECT_FALSE(VersionNumber::parse(text)) << '"' << text << '"';
  }
  // Nine digits are the most a part may have; the ten of 1234567890 above are refused.
  EXPECT_TRUE(VersionNumber::parse("123456789.0.1"));
}

TEST(ReleaseFeed, ReadsThePlatformEntryOrTheTopLevelOne) {
  // Each platform has its own address and signature, so picking the wrong entry would show in the
  // comparison below.
  const std::map<std::string, std::pair<std::string, std::string>> entries = {
      {"windows-x86_64", {"https://example.test/quarrow-0.2.9-setup.exe", "d2luZG93cw=="}},
      {"linux-x86_64", {"https://example.test/quarrow", "bGludXg="}},
      {"linux-aarch64", {"https://example.test/quarrow-arm", "YXJt"}},
  };
  nlohmann::json platforms;
  for (const auto& [platform, entry] : entries) platforms[platform] = {{"url", entry.first}, {"signature", entry.second}};
  auto listed = parse_release_feed(nlohmann::json{{"version", "0.2.9"},
                                                  {"notes", "Faster charts"},
                                                  {"pub_date", "2026-12-01T10:00:00Z"},
                                                  {"platforms", platforms}}
                                       .dump());
  ASSERT_TRUE(listed) << listed.error();
  EXPECT_EQ(listed->version, "0.2.9");
  EXPECT_EQ(listed->notes, "Faster charts");
  EXPECT_EQ(listed->date, "2026-12-01T10:00:00Z");
  // Looks up the platform this test was built for, so the same test holds on each platform in the
  // map; at() throws for one that is not there.
  const auto& [url, signature] = entries.at(std::string(kReleasePlatform));
  EXPECT_EQ(listed->package_url.href(), url) << "the entry of " << kReleasePlatform;
  EXPECT_EQ(listed->signature, signature);

  // Without platforms the top-level url and signature are used. Missing notes become an empty
  // text, while a missing date stays absent.
  auto direct = parse_release_feed(R"({"version":"1.0","url":"https://example.test/quarrow","signature":"c2ln"})");
  ASSERT_TRUE(direct) << direct.error();
  EXPECT_EQ(direct->notes, "");
  EXPECT_EQ(direct->date, std::nullopt);
  EXPECT_EQ(direct->signature, "c2ln");
}

// The JSON object rows each have one thing wrong, so a failure points at a single check. A
// platforms member that is present but unusable fails the feed even when a valid url and signature
// stand beside it at the top level.
TEST(ReleaseFeed, AMalformedFeedFails) {
  const struct {
    const char* name;
    const char* feed;
  } cases[] = {
      {"not JSON", "<html>"},
      {"not an object", R"(["0.2.9"])"},
      {"no version", R"({"url":"https://example.test/q","signature":"c2ln"})"},
      {"numeric version", R"({"version":0.3,"url":"https://example.test/q","signature":"c2ln"})"},
      {"version with a suffix", R"({"version":"0.2.9-rc1","url":"https://example.test/q","signature":"c2ln"})"},
      {"notes not text", R"({"version":"0.2.9","notes":["a"],"url":"https://example.test/q","signature":"c2ln"})"},
      {"date not text", R"({"version":"0.2.9","pub_date":5,"url":"https://example.test/q","signature":"c2ln"})"},
      {"no url", R"({"version":"0.2.9","signature":"c2ln"})"},
      {"http url", R"({"version":"0.2.9","url":"http://example.test/q","signature":"c2ln"})"},
      {"relative url", R"({"version":"0.2.9","url":"/q","signature":"c2ln"})"},
      {"no signature", R"({"version":"0.2.9","url":"https://example.test/q"})"},
      {"empty signature", R"({"version":"0.2.9","url":"https://example.test/q","signature":""})"},
      {"platforms without this one",
       R"({"version":"0.2.9","platforms":{"darwin-aarch64":{"url":"https://example.test/q","signature":"c2ln"}}})"},
      {"platforms not an object", R"({"version":"0.2.9","platforms":[],"url":"https://example.test/q","signature":"c2ln"})"},
  };
  for (const auto& [name, feed] : cases) {
    EXPECT_FALSE(parse_release_feed(feed)) << name;
  }
  // Built in code instead of as a literal because the key has to be the platform of this build.
  const nlohmann::json without_url = {{"version", "0.2.9"},
                                      {"platforms", {{std::string(kReleasePlatform), {{"signature", "c2ln"}}}}}};
  EXPECT_FALSE(parse_release_feed(without_url.dump())) << "this platform's entry without url";
  // The length 3 is given so that the NUL and the two braces after it are really appended.
  const std::string after_nul = std::string(R"({"version":"0.2.9","url":"https://example.test/q","signature":"c2ln"})") +
                                std::string("\0{}", 3);
  EXPECT_FALSE(parse_release_feed(after_nul)) << "text after a NUL byte";
  // The members that matter are all valid here; the nesting of an extra one is enough to refuse
  // the feed.
  const std::string deep = R"({"version":"0.2.9","url":"https://example.test/q","signature":"c2ln","extra":)" +
                           std::string(100'000, '[') + std::string(100'000, ']') + "}";
  EXPECT_FALSE(parse_release_feed(deep)) << "a member nested 100,000 deep";
}

TEST(ReleaseFeed, OnlyAStrictlyNewerVersionIsARelease) {
  const auto running = *VersionNumber::parse("0.2.8");
  const struct {
    const char* version;
    bool newer;
  } cases[] = {{"0.2.9", true}, {"0.2.10", true}, {"0.3", true}, {"0.2.8", false}, {"0.2.8.0", false}, {"0.2.7", false}};
  for (const auto& [version, newer] : cases) {
    auto release = parse_release_feed(std::string(R"({"version":")") + version +
                                      R"(","url":"https://example.test/q","signature":"c2ln"})");
    // All these versions parse, the older one too: age is judged by newer_release and not by the
    // parser.
    ASSERT_TRUE(release) << version;
    EXPECT_EQ(newer_release(std::move(*release), running).has_value(), newer) << version;
  }
}

}  // namespace
}  // namespace quarrow
