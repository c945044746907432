/*
 * Checks how operation names become permission identifiers and how PermissionSet turns a list of
 * grants into yes or no for an operation. A grant can allow one operation, deny one, or name a set
 * such as window:default that stands for several. An operation that no grant covers is refused.
 */
#include "bridge/permissions.h"

#include <gtest/gtest.h>

#include <array>

namespace quarrow {
namespace {

// Underscores become hyphens, and allow- or deny- goes after a plugin prefix:
// window:start_dragging gives window:allow-start-dragging.
TEST(Permissions, IdentifiersAreTheOperationInKebabCase) {
  EXPECT_EQ(allow_permission("auth_login"), "allow-auth-login");
  EXPECT_EQ(deny_permission("set_trading_bot_settings"), "deny-set-trading-bot-settings");
  EXPECT_EQ(allow_permission("create_account_invite"), "allow-create-account-invite");
  EXPECT_EQ(allow_permission("window:start_dragging"), "window:allow-start-dragging");
  EXPECT_EQ(deny_permission("window:set_position"), "window:deny-set-position");
}

// Both directions matter: a missing grant breaks a feature of the page, and a surplus one opens an
// operation to it. The refused names include spelling variants, since matching is exact.
TEST(Permissions, TheMainWindowMayCallExactlyWhatItIsGranted) {
  PermissionSet main(main_window_grants());
  for (const char* operation :
       {"auth_login", "auth_register", "auth_restore", "auth_logout", "get_trading_snapshot", "get_trading_signals",
        "get_trading_candles", "set_trading_bot_running", "set_trading_bot_settings", "create_account_invite",
        "app:version", "window:outer_position", "window:inner_size", "window:is_maximized", "window:current_monitor",
        "window:close", "window:minimize", "window:maximize", "window:unmaximize", "window:toggle_maximize",
        "window:set_size", "window:set_position", "window:set_resizable", "window:start_dragging", "updater:check",
        "updater:download_and_install", "process:restart"}) {
    EXPECT_TRUE(main.allows(operation)) << operation;
  }
  for (const char* operation :
       {"Auth_Login", "auth-login", "", "delete_account", "window:set_title", "window:set_always_on_top",
        "window:set_fullscreen", "window:destroy", "process:exit", "shell:open", "fs:read_file"}) {
    EXPECT_FALSE(main.allows(operation)) << operation;
  }
}

TEST(Permissions, ADenyOverridesAnAllowAndSetsExpand) {
  // auth_login is both allowed and denied by name, while inner_size is denied although the
  // window:default set would bring it in.
  constexpr std::array<std::string_view, 4> grants = {"allow-auth-login", "deny-auth-login", "window:default",
                                                      "window:deny-inner-size"};
  PermissionSet set(grants);
  EXPECT_FALSE(set.allows("auth_login"));
  EXPECT_TRUE(set.allows("window:outer_position"));
  EXPECT_FALSE(set.allows("window:inner_size"));
  EXPECT_FALSE(set.allows("window:set_size")) << "not a member of window:default";
}

}  // namespace
}  // namespace quarrow
