#pragma once

#include <string_view>

namespace quarrow {

enum class NavigationDecision {
  kAllow,           // load it in the window
  kRefuse,          // do nothing
  kOpenExternally,  // leave the window as it is and hand the address to the desktop's browser
};

enum class NavigationKind {
  kInWindow,   // a link, a script or a form changing the window's (or a frame's) document
  kNewWindow,  // window.open or a link with a target
};

// Every navigation the web view asks about goes through here: the window never leaves the app
// origin and never opens a second window. The one exception is the chart attribution link: when the
// user follows it, it opens in the desktop's browser.
NavigationDecision decide_navigation(std::string_view uri, NavigationKind kind, bool user_gesture);

}  // namespace quarrow
