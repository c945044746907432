/*
 * Keeps the fixed account table in static storage, so the span handed out stays valid for the
 * whole run of the program.
 */
#include "demo_accounts.h"

#include <array>

namespace quarrow::demo {
namespace {

constexpr std::array<DemoAccount, 3> kDemoAccounts{{
    {"admin@demo.quarrow.test", "demo-admin-password", "Avery Admin", Role::admin},
    {"trader@demo.quarrow.test", "demo-trader-password", "Taylor Trader", Role::trader},
    {"viewer@demo.quarrow.test", "demo-viewer-password", "Vic Viewer", Role::viewer},
}};

}  // namespace

std::span<const DemoAccount> demo_accounts() { return kDemoAccounts; }

}  // namespace quarrow::demo
