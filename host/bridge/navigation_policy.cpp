#include "bridge/navigation_policy.h"

#include "bridge/app_origin.h"

namespace quarrow {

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
