#include "bridge/navigation_policy.h"

#include <gtest/gtest.h>

namespace quarrow {
namespace {

TEST(NavigationPolicy, TheWindowStaysOnTheAppOrigin) {
  struct Case {
    const char* uri;
    NavigationDecision expected;
  };
  const Case cases[] = {
      {"quarrow://app/index.html", NavigationDecision::kAllow},
      {"quarrow://app/index.html#settings", NavigationDecision::kAllow},
      {"quarrow://app", NavigationDecision::kAllow},
      {"quarrow://app.evil.example/index.html", NavigationDecision::kRefuse},
      {"quarrow://app@evil.example/", NavigationDecision::kRefuse},
      {"quarrow://app:8080/index.html", NavigationDecision::kRefuse},
      {"quarrow://other/index.html", NavigationDecision::kRefuse},
      {"https://example.com/", NavigationDecision::kRefuse},
      {"http://127.0.0.1/", NavigationDecision::kRefuse},
      {"file:///etc/passwd", NavigationDecision::kRefuse},
      {"about:blank", NavigationDecision::kRefuse},
      {"javascript:alert(1)", NavigationDecision::kRefuse},
      {"data:text/html,<p>x</p>", NavigationDecision::kRefuse},
      {"", NavigationDecision::kRefuse},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decide_navigation(c.uri, NavigationKind::kInWindow), c.expected) << c.uri;
  }
}

TEST(NavigationPolicy, NewWindowsAreNeverOpened) {
  for (const char* uri : {"quarrow://app/index.html", "https://example.com/"}) {
    EXPECT_EQ(decide_navigation(uri, NavigationKind::kNewWindow), NavigationDecision::kRefuse) << uri;
  }
}

}  // namespace
}  // namespace quarrow
