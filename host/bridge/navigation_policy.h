#pragma once

#include <string_view>

namespace quarrow {

enum class NavigationDecision {
  kAllow,           // load it in the window
  kRefuse,          // do nothing
  kOpenExternally,  // leave the window as it is and hand the address to the desktop's browser
  kDownload,        // leave the window as it is and save what the address holds as a file
};

enum class NavigationKind {
  kInWindow,   // a link, a script or a form changing the window's (or a frame's) document
  kNewWindow,  // window.open or a link with a target
};

// Every navigation the web view asks about goes through here: the window never leaves the app
// origin and never opens a second window. Two exceptions follow a click of the user's: the chart
// attribution link opens in the desktop's browser, and data that the page made (a blob: URL of the app
// origin, such as an exported file) is saved as a download.
NavigationDecision decide_navigation(std::string_view uri, NavigationKind kind, bool user_gesture);

}  // namespace quarrow
