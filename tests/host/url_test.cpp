/*
 * Checks how URLs are parsed, resolved against a base and written out again. The cases are tables
 * of an input and its expected text; a shared helper parses each input and compares the URL's
 * written form, so one row covers parsing and writing together. Refused inputs are compared as a
 * fixed text in the same way. The last tests look at the single components, at a base built by
 * hand, and at whether a written URL parses back to the same parts. The invented scheme "sc"
 * stands for schemes without special rules, which are treated differently from http, https, ws,
 * ftp and file.
 */
#include "api/url.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quarrow {
namespace {

struct ParseCase {
  std::string input;
  std::optional<std::string> href;  // nullopt: the input must be refused
};

// Turns a refusal into text, so that a single comparison covers both outcomes and shows both sides
// when it fails. No written URL can equal it, since a scheme begins with a letter.
std::string describe(const std::optional<Url>& url) { return url ? url->href() : "<failure>"; }

// A null base means that the input has to be complete by itself. A row that fails is reported with
// its input and the remaining rows still run.
void expect_parses(const std::vector<ParseCase>& cases, const Url* base = nullptr) {
  for (const auto& [input, href] : cases) {
    const auto url = parse_url(input, base);
    EXPECT_EQ(describe(url), href.value_or("<failure>")) << "input: " << input;
  }
}

// Control characters and spaces are cut off at the ends, while tabs and line breaks disappear
// anywhere: "Ex\tample" becomes "example". For special schemes a backslash counts as a slash and
// the number of slashes before the host does not matter; "sc:" keeps its backslashes as they are.
TEST(UrlParse, CleansUpInputAndLowercasesScheme) {
  expect_parses({
      {"\x01 HTTP://Ex\tample.COM/a\nb\r \x1f", "http://example.com/ab"},
      {"  https://h/a b  ", "https://h/a%20b"},
      {"HtTpS://h", "https://h/"},
      {"https:\\\\h\\a\\b", "https://h/a/b"},
      {"https:h/a", "https://h/a"},
      {"https:////h", "https://h/"},
      {"sc:\\\\h\\a", "sc:\\\\h\\a"},
      {"Git+SSH://h/x", "git+ssh://h/x"},
  });
}

// A port is read as a number before it is compared with the scheme's default, so 0080 is 80 and
// vanishes for http. Port 80 stays for https, whose default is 443, and for "sc", which has none.
// 65535 is the largest; the twenty-digit port must be refused and not wrap round into the valid
// range.
TEST(UrlParse, Ports) {
  expect_parses({
      {"https://h:443/", "https://h/"},
      {"http://h:0080/", "http://h/"},
      {"ws://h:80", "ws://h/"},
      {"ftp://h:21/", "ftp://h/"},
      {"https://h:80/", "https://h:80/"},
      {"sc://h:80/", "sc://h:80/"},
      {"https://h:65535/", "https://h:65535/"},
      {"https://h:0/", "https://h:0/"},
      {"http://h:/", "http://h/"},
      {"https://h:65536/", std::nullopt},
      {"https://h:99999999999999999999/", std::nullopt},
      {"http://h:8a/", std::nullopt},
      {"http://h:-1/", std::nullopt},
      {"http://[::1]:x/", std::nullopt},
  });
}

TEST(UrlParse, Ipv4Forms) {
  expect_parses({
      {"http://127.0.0.1/", "http://127.0.0.1/"},
      {"http://0x7f.1/", "http://127.0.0.1/"},
      {"http://0177.0.0.1/", "http://127.0.0.1/"},
      {"http://2130706433/", "http://127.0.0.1/"},
      {"http://1.2.3/", "http://1.2.0.3/"},
      {"http://1.2/", "http://1.0.0.2/"},
      {"http://0x/", "http://0.0.0.0/"},
      {"http://0xffffffff/", "http://255.255.255.255/"},
      {"http://1.2.3.4./", "http://1.2.3.4/"},
      {"http://1.a/", "http://1.a/"},
      {"http://256.0.0.1/", std::nullopt},
      {"http://1.2.3.256/", std::nullopt},
      {"http://1.2.3.4.5/", std::nullopt},
      {"http://1.2.3.4.0/", std::nullopt},
      {"http://4294967296/", std::nullopt},
      {"http://09.1/", std::nullopt},
      {"http://a.1/", std::nullopt},
      {"http://1..2/", std::nullopt},
      {"sc://1.2/", "sc://1.2/"},
  });
}

TEST(UrlParse, Ipv6ParseAndCompression) {
  expect_parses({
      {"http://[0:0:0:0:0:0:0:1]/", "http://[::1]/"},
      {"http://[::]/", "http://[::]/"},
      {"http://[FEDC:BA98::]/", "http://[fedc:ba98::]/"},
      {"http://[1:0:0:2:0:0:0:3]/", "http://[1:0:0:2::3]/"},
      {"http://[0:0:1:0:0:2:0:0]/", "http://[::1:0:0:2:0:0]/"},
      {"http://[1:0:3:4:5:6:7:8]/", "http://[1:0:3:4:5:6:7:8]/"},
      {"http://[0001:02:3:4:5:6:7:8]/", "http://[1:2:3:4:5:6:7:8]/"},
      {"http://[::ffff:1.2.3.4]/", "http://[::ffff:102:304]/"},
      {"http://[1:2:3:4:5:6:1.2.3.4]/", "http://[1:2:3:4:5:6:102:304]/"},
      {"sc://[::1]/", "sc://[::1]/"},
      {"http://[1::2::3]/", std::nullopt},
      {"http://[::1/", std::nullopt},
      {"http://[1:2:3:4:5:6:7:8:9]/", std::nullopt},
      {"http://[1:2:3:4:5:6:7]/", std::nullopt},
      {"http://[12345::]/", std::nullopt},
      {"http://[:1]/", std::nullopt},
      {"http://[1:]/", std::nullopt},
      {"http://[::1.2.3]/", std::nullopt},
      {"http://[::01.2.3.4]/", std::nullopt},
      {"http://[::256.0.0.1]/", std::nullopt},
      {"http://[1:2:3:4:5:6:7:1.2.3.4]/", std::nullopt},
  });
}

TEST(UrlParse, Hosts) {
  expect_parses({
      {"http://ex%61mple.COM/", "http://example.com/"},
      {"http://a_b-c~/", "http://a_b-c~/"},
      {"http://a..b./", "http://a..b./"},
      {"http://localhost/", "http://localhost/"},
      {"http://a b/", std::nullopt},
      {"http://a%20b/", std::nullopt},
      {"http://a%25b/", std::nullopt},
      {"http://a^b/", std::nullopt},
      {"http://a<b/", std::nullopt},
      {"http://a|b/", std::nullopt},
      {"http://a%00b/", std::nullopt},
      {"http://a%7Fb/", std::nullopt},
      {"http://", std::nullopt},
      {"http://user@/", std::nullopt},
      {"http:///x", "http://x/"},
      // Non-special hosts are opaque: percent-encoded, not decoded or lower-cased.
      {"sc://A%20b/", "sc://A%20b/"},
      {"sc://\xC3\xBC/", "sc://%C3%BC/"},
      {"sc://a b/", std::nullopt},
      {"sc://a^b/", std::nullopt},
      {"sc://", "sc://"},
      {"sc:///x", "sc:///x"},
  });
}

// Names that would need international conversion are refused and not passed on unconverted. The
// "xn--" prefix counts in any label and in either case; two hyphens elsewhere, as in "ab--c", are
// ordinary.
TEST(UrlParse, RefusesDomainsThatNeedIdna) {
  expect_parses({
      {"http://\xC3\xBC.com/", std::nullopt},
      {"http://%C3%BC.com/", std::nullopt},
      {"http://xn--tda.com/", std::nullopt},
      {"http://a.XN--tda/", std::nullopt},
      {"http://ab--c/", "http://ab--c/"},
  });
}

// The last @ ends the credentials and the first colon splits them, so "a@b@h" has the user "a%40b"
// and "u:p:q" the password "p%3Aq". Empty parts disappear along with their separators.
TEST(UrlParse, Credentials) {
  expect_parses({
      {"https://user:pass@h/", "https://user:pass@h/"},
      {"https://us er:pa ss@h/", "https://us%20er:pa%20ss@h/"},
      {"https://u:p:q@h/", "https://u:p%3Aq@h/"},
      {"https://a@b@h/", "https://a%40b@h/"},
      {"https://:@h/", "https://h/"},
      {"https://@h/", "https://h/"},
      {"https://:p@h/", "https://:p@h/"},
      {"https://u:@h/", "https://u@h/"},
      {"https://a[b]^|;=\xC3\xA9@h/", "https://a%5Bb%5D%5E%7C%3B%3D%C3%A9@h/"},
  });
}

// %2e counts as a dot in either case, but no other escape is decoded: %41 stays, and so does the
// malformed %zz. Going up at the root stays at the root. A final dot segment leaves a slash, so
// "/a/b/.." becomes "/a/", whereas three dots are an ordinary name.
TEST(UrlParse, PathsDotSegmentsAndPercentEncoding) {
  expect_parses({
      {"http://h/a/./b/../c", "http://h/a/c"},
      {"http://h/a/%2E/b/.%2e/c", "http://h/a/c"},
      {"http://h/a/%2e%2E/%2E./b", "http://h/b"},
      {"http://h/a/..", "http://h/"},
      {"http://h/..", "http://h/"},
      {"http://h/a/.", "http://h/a/"},
      {"http://h/a/b/..?q", "http://h/a/?q"},
      {"http://h/...", "http://h/..."},
      {"http://h/a\\.\\b", "http://h/a/b"},
      {"http://h/ \"<>`{}|^%zz%41", "http://h/%20%22%3C%3E%60%7B%7D|^%zz%41"},
      {"http://h/\xC3\xBC\x7F", "http://h/%C3%BC%7F"},
      {"http://h", "http://h/"},
  });
}

// The characters to encode depend on the place: an apostrophe only in the query of a special
// scheme, a backtick in a fragment but not in a query. An empty query or fragment keeps its mark.
TEST(UrlParse, QueriesAndFragments) {
  expect_parses({
      {"http://h/?a b'\"<>`#f", "http://h/?a%20b%27%22%3C%3E`#f"},
      {"sc://h/?a b'\"", "sc://h/?a%20b'%22"},
      {"http://h/?\xC3\xBC", "http://h/?%C3%BC"},
      {"http://h/#a b`\"<>#", "http://h/#a%20b%60%22%3C%3E#"},
      {"http://h/?#", "http://h/?#"},
      {"http://h?q", "http://h/?q"},
  });
}

// Without a slash after the scheme the path is kept nearly as written: spaces stay, and control
// characters and non-ASCII bytes are encoded.
TEST(UrlParse, OpaquePaths) {
  expect_parses({
      {"mailto:Someone@Example.com", "mailto:Someone@Example.com"},
      {"data:,Hello World", "data:,Hello World"},
      {"javascript:alert(1)", "javascript:alert(1)"},
      {"sc:a\x01" "b\xC3\xBC?q r#f g", "sc:a%01b%C3%BC?q%20r#f%20g"},
      {"sc:", "sc:"},
  });
}

// A path that begins with two slashes and has no host is written with "/." in front; otherwise its
// first segment would read as a host. Without a path nothing is added, unlike http, where a slash
// appears.
TEST(UrlParse, NonSpecialHierarchicalPaths) {
  expect_parses({
      {"sc://h/a/../b", "sc://h/b"},
      {"sc://h/..", "sc://h/"},
      {"sc://h", "sc://h"},
      {"sc://h?q", "sc://h?q"},
      {"sc:/a/b", "sc:/a/b"},
      {"sc:/.//p", "sc:/.//p"},
      {"sc:/..//p", "sc:/.//p"},
      {"sc://h/a\\b", "sc://h/a\\b"},
  });
}

TEST(UrlParse, FileUrls) {
  expect_parses({
      {"file:///C|/x/../..", "file:///C:/"},
      {"file://localhost/x", "file:///x"},
      {"file://LOCALHOST/x", "file:///x"},
      {"file://host/x", "file://host/x"},
      {"file://C:/x", "file:///C:/x"},
      {"file:x", "file:///x"},
      {"file:", "file:///"},
      {"FILE:\\\\host\\share", "file://host/share"},
      {"file:///x:y/..", "file:///"},
  });
}

// Relative text is refused because no base is given. The last three are invalid UTF-8: a byte that
// never occurs in it, an overlong slash and an encoded surrogate.
TEST(UrlParse, RefusesNonUrls) {
  expect_parses({
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"not a url", std::nullopt},
      {"//h/x", std::nullopt},
      {"/x", std::nullopt},
      {"1http://h/", std::nullopt},
      {"https:", std::nullopt},
      {"https://", std::nullopt},
      {"http://h/\xFF", std::nullopt},
      {"http://h/\xC0\xAF", std::nullopt},
      {"http://h/\xED\xA0\x80", std::nullopt},
  });
}

TEST(UrlParse, ExposesComponents) {
  const auto url = parse_url("HTTPS://u:p@[::1]:8443/a/b?q#f");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->scheme, "https");
  EXPECT_EQ(url->username, "u");
  EXPECT_EQ(url->password, "p");
  EXPECT_EQ(url->host, "[::1]");
  EXPECT_EQ(url->port, 8443);
  EXPECT_EQ(url->path, "/a/b");
  EXPECT_FALSE(url->opaque_path);
  EXPECT_EQ(url->query, "q");
  EXPECT_EQ(url->fragment, "f");
  EXPECT_TRUE(url->is_special());
  EXPECT_EQ(url->origin(), "https://[::1]:8443");

  const auto mailto = parse_url("mailto:x?y");
  ASSERT_TRUE(mailto);
  EXPECT_EQ(mailto->host, std::nullopt);
  EXPECT_EQ(mailto->path, "x");
  EXPECT_TRUE(mailto->opaque_path);
  EXPECT_EQ(mailto->query, "y");
  EXPECT_EQ(mailto->fragment, std::nullopt);
  EXPECT_FALSE(mailto->is_special());
  EXPECT_EQ(mailto->origin(), "null");

  // A part that is present but empty is an empty string, a part that is missing is nullopt. The
  // two must stay apart, since they are written differently.
  const auto empty_parts = parse_url("http://h/?#");
  ASSERT_TRUE(empty_parts);
  EXPECT_EQ(empty_parts->query, "");
  EXPECT_EQ(empty_parts->fragment, "");
  EXPECT_EQ(empty_parts->port, std::nullopt);
}

struct RelativeCase {
  std::string base;
  std::vector<ParseCase> cases;
};

TEST(UrlParse, ResolvesRelativeToBase) {
  // The text replaces everything after the base's last slash, so "c" against /a/b gives /a/c.
  // "https:x" is relative to an https base, whereas "http:x" names another scheme and stands
  // alone. Empty text keeps the base's query but drops its fragment, and a new host drops the
  // credentials and port. An opaque base such as mailto accepts only a fragment.
  const std::vector<RelativeCase> tables = {
      {"https://h/api/",
       {
           {"v1/auth/login", "https://h/api/v1/auth/login"},
           {"v1/trading/snapshot?limit=5 x", "https://h/api/v1/trading/snapshot?limit=5%20x"},
           {"v1/{id}", "https://h/api/v1/%7Bid%7D"},
           {"./x", "https://h/api/x"},
           {"../x", "https://h/x"},
           {"../../../x", "https://h/x"},
           {"/v1", "https://h/v1"},
           {"//other/x", "https://other/x"},
           {"\\\\other\\x", "https://other/x"},
           {"https:x", "https://h/api/x"},
           {"http:x", "http://x/"},
           {"?q", "https://h/api/?q"},
           {"#f", "https://h/api/#f"},
           {"", "https://h/api/"},
           {"\t \n", "https://h/api/"},
       }},
      {"https://u:p@h:8443/a/b?q#f",
       {
           {"c", "https://u:p@h:8443/a/c"},
           {"/c", "https://u:p@h:8443/c"},
           {"", "https://u:p@h:8443/a/b?q"},
           {"?r", "https://u:p@h:8443/a/b?r"},
           {"#g", "https://u:p@h:8443/a/b?q#g"},
           {"//g", "https://g/"},
       }},
      {"sc://h/a/b",
       {
           {"c", "sc://h/a/c"},
           {"..", "sc://h/"},
           {"//g/c", "sc://g/c"},
           {"sc:c", "sc:c"},
       }},
      {"mailto:x?y",
       {
           {"#f", "mailto:x?y#f"},
           {"y", std::nullopt},
           {"?z", std::nullopt},
           {"/y#f", std::nullopt},
       }},
      {"file:///C:/dir/file",
       {
           {"/x", "file:///C:/x"},
           {"..\\..\\x", "file:///C:/x"},
           {"D|/x", "file:///D:/x"},
           {"//host/x", "file://host/x"},
           {"?q", "file:///C:/dir/file?q"},
       }},
  };
  for (const auto& [base_text, cases] : tables) {
    const auto base = parse_url(base_text);
    ASSERT_TRUE(base) << base_text;
    SCOPED_TRACE("base: " + base_text);
    // The pointer refers to this round's own base, which outlives the call. The trace above names
    // the base in each failing row.
    expect_parses(cases, &*base);
  }
}

TEST(UrlParse, BaseBuiltFromComponentsResolvesLikeAParsedOne) {
  Url base;
  base.scheme = "https";
  base.host = "h";
  // The path starts with an empty segment, which must survive: only "b" is replaced by "c", and
  // the base's query is dropped.
  base.path = "//a/b";
  base.query = "q";
  const auto url = parse_url("c", &base);
  ASSERT_TRUE(url);
  EXPECT_EQ(url->href(), "https://h//a/c");
}

TEST(UrlHref, SerialisesAnEmptyFirstSegmentWithoutAHostUnambiguously) {
  const auto url = parse_url("sc:/.//p");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->path, "//p");
  EXPECT_EQ(url->host, std::nullopt);
  const auto reparsed = parse_url(url->href());
  ASSERT_TRUE(reparsed);
  EXPECT_EQ(reparsed->path, "//p");
  EXPECT_EQ(reparsed->host, std::nullopt);
}

}  // namespace
}  // namespace quarrow
