#pragma once

#include <string_view>

namespace quarrow {

enum class NavigationDecision {
  kAllow,   // load it in the window
  kRefuse,  // do nothing
};

enum class NavigationKind {
  kInWindow,   // a link, a script or a form changing the window's (or a frame's) document
  kNewWindow,  // window.open or a link with a target
};

// Every navigation the web view asks about goes through here: the window never leaves the app
// origin and never opens a second window.
NavigationDecision decide_navigation(std::string_view uri, NavigationKind kind);

}  // namespace quarrow
