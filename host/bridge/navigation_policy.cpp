#include "bridge/navigation_policy.h"

#include "bridge/app_origin.h"
#include "command/bridge_contract.h"

namespace quarrow {

NavigationDecision decide_navigation(std::string_view uri, NavigationKind kind, bool user_gesture) {
  // Only a click of the user's: a script cannot send the desktop's browser anywhere.
  if (user_gesture && uri == contract::kChartAttributionUrl) return NavigationDecision::kOpenExternally;
  if (user_gesture && kind == NavigationKind::kInWindow && is_app_blob_uri(uri)) return NavigationDecision::kDownload;
  switch (kind) {
    case NavigationKind::kInWindow:
      return is_app_uri(uri) ? NavigationDecision::kAllow : NavigationDecision::kRefuse;
    case NavigationKind::kNewWindow:
      return NavigationDecision::kRefuse;
  }
  return NavigationDecision::kRefuse;
}

}  // namespace quarrow
