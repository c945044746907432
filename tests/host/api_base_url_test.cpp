/*
 * Checks which texts validate_api_base_url accepts as the root of the API and what it turns them
 * into. Most tests are tables run through expect_outcomes, which flattens each result into one
 * string: the normalised href, or the reason for refusal. The remaining tests look at the parsed
 * parts and resolve relative API paths against an accepted base, which is what the normalised form
 * has to support.
 */
#include "api/api_base_url.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarrow {
namespace {

struct BaseUrlCase {
  std::string text;
  std::string expected;  // the normalised href, or the reason for refusing the text
};

// Folding success and refusal into one string lets a single expected column serve both, and a
// wrong refusal reason fails just like a wrong href.
std::string outcome(const Result<Url, std::string_view>& result) {
  return result ? result->href() : std::string(result.error());
}

void expect_outcomes(const std::vector<BaseUrlCase>& cases) {
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(outcome(validate_api_base_url(text)), expected) << "text: " << text;
  }
}

// The rows pin down that the path gains a final slash, query and fragment go, and the default port
// 443 is dropped while 8443 stays. The host is lowercased but the path keeps its case:
// "API.Example.COM/Api" gives "api.example.com/Api/".
TEST(ApiBaseUrl, NormalisesHttpsUrls) {
  expect_outcomes({
      {"https://api.example.com", "https://api.example.com/"},
      {"https://api.example.com/v2?x=1#frag", "https://api.example.com/v2/"},
      {"https://api.example.com/v2/", "https://api.example.com/v2/"},
      {"https://api.example.com/api/v2", "https://api.example.com/api/v2/"},
      {"https://api.example.com?x#y", "https://api.example.com/"},
      {"https://api.example.com/?#", "https://api.example.com/"},
      {"HTTPS://API.Example.COM/Api", "https://api.example.com/Api/"},
      {"https://api.example.com:443", "https://api.example.com/"},
      {"https://api.example.com:8443/", "https://api.example.com:8443/"},
      {"https://127.0.0.1:8443", "https://127.0.0.1:8443/"},
      {"https://[::1]/", "https://[::1]/"},
      {"  https://api.example.com/v1\n", "https://api.example.com/v1/"},
      // Special schemes need no slashes after the colon; the parser supplies the authority.
      {"https:example.com", "https://example.com/"},
      {"https:/example.com/a", "https://example.com/a/"},
      {"https:\\\\example.com\\a", "https://example.com/a/"},
  });
}

// Loopback hosts get no exemption from https. The scheme must match as a whole, so "httpsx" and
// "https+x" are refused although they begin with "https".
TEST(ApiBaseUrl, RefusesEveryOtherScheme) {
  const std::string not_https(kApiUrlNotHttps);
  expect_outcomes({
      {"http://api.example.com", not_https},
      {"HTTP://api.example.com/", not_https},
      {"http://localhost:8080/", not_https},
      {"http://127.0.0.1/", not_https},
      {"http://[::1]:8443/", not_https},
      {"wss://api.example.com/", not_https},
      {"ftp://api.example.com/", not_https},
      {"file:///etc/api", not_https},
      {"mailto:ops@example.com", not_https},
      {"data:,https://api.example.com", not_https},
      {"httpsx://api.example.com/", not_https},
      {"https+x://api.example.com/", not_https},
  });
}

// These give the other reason because no URL comes out of parsing: some have no scheme to start
// from, some no host, and port 99999 is above the limit of 65535.
TEST(ApiBaseUrl, RefusesTextThatIsNotAnAbsoluteUrl) {
  const std::string invalid(kApiUrlInvalid);
  expect_outcomes({
      {"not a url", invalid},
      {"", invalid},
      {"https:", invalid},
      {"https://", invalid},
      {"//api.example.com/", invalid},
      {"/v1", invalid},
      {"https://exa mple.com/", invalid},
      {"https://api.example.com:99999/", invalid},
      {"https://[::1/", invalid},
      {"https://api.\xC3\xA9xample.com/", invalid},
  });
}

// Relative resolution replaces whatever follows the last slash of the base path. With "/api/" as
// base, "v1/signals" gives "/api/v1/signals"; with a bare "/api" it would give "/v1/signals" and
// lose the prefix.
TEST(ApiBaseUrl, ResolvesApiPathsBelowTheNormalisedPath) {
  const struct {
    std::string base;
    std::string path;
    std::string expected;
  } cases[] = {
      {"https://api.example.com", "v1/auth/login", "https://api.example.com/v1/auth/login"},
      {"https://api.example.com/api?x#y", "v1/trading/snapshot", "https://api.example.com/api/v1/trading/snapshot"},
      {"https://api.example.com/api", "v1/signals?since=1 2", "https://api.example.com/api/v1/signals?since=1%202"},
  };
  for (const auto& [base_text, path, expected] : cases) {
    const auto base = validate_api_base_url(base_text);
    ASSERT_TRUE(base) << base_text;
    // The paths in the table have no leading slash, since one would make the path replace the
    // base's path instead of extending it.
    const auto url = parse_url(path, &*base);
    ASSERT_TRUE(url) << base_text << " + " << path;
    EXPECT_EQ(url->href(), expected);
  }
}

TEST(ApiBaseUrl, DropsQueryAndFragmentRatherThanEmptyingThem) {
  const auto result = validate_api_base_url("https://api.example.com/v2?x=1#frag");
  ASSERT_TRUE(result);
  const auto& url = *result;
  EXPECT_EQ(url.path, "/v2/");
  // An empty query is not the same as none: the URL standard writes it out as a bare "?", and
  // likewise "#" for an empty fragment.
  EXPECT_EQ(url.query, std::nullopt);
  EXPECT_EQ(url.fragment, std::nullopt);
}

}  // namespace
}  // namespace quarrow
