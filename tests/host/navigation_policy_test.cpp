/*
 * Checks decide_navigation, which maps an address, the kind of navigation and whether the user
 * clicked to one of four decisions: allow, refuse, open externally or download. Pages of the app's
 * own origin load in the window, the chart attribution link goes to the desktop browser, and blob
 * data of the app's origin is downloaded. The last two need a click, and the other addresses tried
 * here are refused.
 */
#include "bridge/navigation_policy.h"

#include <gtest/gtest.h>

#include <string>

#include "command/bridge_contract.h"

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
    // A click must not change the answer for any of these addresses.
    for (bool user_gesture : {false, true}) {
      EXPECT_EQ(decide_navigation(c.uri, NavigationKind::kInWindow, user_gesture), c.expected)
          << c.uri << (user_gesture ? " (clicked)" : "");
    }
  }
}

// Even the app's own page, which may load in the window, is refused as a new window.
TEST(NavigationPolicy, NewWindowsAreNeverOpened) {
  for (const char* uri : {"quarrow://app/index.html", "https://example.com/"}) {
    for (bool user_gesture : {false, true}) {
      EXPECT_EQ(decide_navigation(uri, NavigationKind::kNewWindow, user_gesture), NavigationDecision::kRefuse) << uri;
    }
  }
}

TEST(NavigationPolicy, AClickedAttributionLinkOpensInTheDesktopBrowser) {
  for (NavigationKind kind : {NavigationKind::kInWindow, NavigationKind::kNewWindow}) {
    EXPECT_EQ(decide_navigation(contract::kChartAttributionUrl, kind, true), NavigationDecision::kOpenExternally);
    // A script cannot send the browser there, nor open it in the window.
    EXPECT_EQ(decide_navigation(contract::kChartAttributionUrl, kind, false), NavigationDecision::kRefuse);
  }
}

// The address is compared as whole text, so a longer, shorter or differently cased one is refused
// even after a click. Both substr(5) rows swap the five letters of "https": one for "http", the
// other for capitals.
TEST(NavigationPolicy, OnlyTheExactAttributionAddressLeavesTheWindow) {
  const std::string attribution(contract::kChartAttributionUrl);
  const std::string near_misses[] = {
      attribution + "chart",
      attribution + "?next=https://example.com/",
      attribution + "#top",
      "http" + attribution.substr(5),
      attribution.substr(0, attribution.size() - 1),
      attribution + "@evil.example/",
      "HTTPS" + attribution.substr(5),
  };
  for (const std::string& uri : near_misses) {
    for (NavigationKind kind : {NavigationKind::kInWindow, NavigationKind::kNewWindow}) {
      EXPECT_EQ(decide_navigation(uri, kind, true), NavigationDecision::kRefuse) << uri;
    }
  }
}

TEST(NavigationPolicy, DataThePageMadeIsDownloadedOnlyAfterAClick) {
  const char* blob = "blob:quarrow://app/0b7c2a9e-5c1d-4e39-9f43-3c1a0f6b2d11";
  EXPECT_EQ(decide_navigation(blob, NavigationKind::kInWindow, true), NavigationDecision::kDownload);
  EXPECT_EQ(decide_navigation(blob, NavigationKind::kInWindow, false), NavigationDecision::kRefuse);
  EXPECT_EQ(decide_navigation(blob, NavigationKind::kNewWindow, true), NavigationDecision::kRefuse);
  for (const char* other : {"blob:https://example.com/0b7c2a9e", "blob:quarrow://app.evil.example/0b7c2a9e",
                            "blob:quarrow://app/", "blob:quarrow://app", "blob:null/0b7c2a9e", "blob:"}) {
    EXPECT_EQ(decide_navigation(other, NavigationKind::kInWindow, true), NavigationDecision::kRefuse) << other;
  }
}

}  // namespace
}  // namespace quarrow
