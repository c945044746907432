/*
 * Decides which addresses the web view may load: only the app's own, in the existing window.
 */
#include "shell/navigation_policy.h"

#include "shell/app_origin.h"

namespace quarrow {

bool is_app_uri(std::string_view uri) {
  if (!uri.starts_with(kAppOrigin)) return false;
  std::string_view rest = uri.substr(kAppOrigin.size());
  // The prefix alone is not enough: the origin followed by ".example" would also match, but names
  // another host.
  return rest.empty() || rest.front() == '/';
}

NavigationDecision decide_navigation(std::string_view uri, NavigationKind kind) {
  switch (kind) {
    case NavigationKind::kInWindow:
      return is_app_uri(uri) ? NavigationDecision::kAllow : NavigationDecision::kRefuse;
    case NavigationKind::kNewWindow:
      return NavigationDecision::kRefuse;
  }
  return NavigationDecision::kRefuse;
}

}  // namespace quarrow
