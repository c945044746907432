/*
 * Wires the shared parts together and loads the demo accounts. Members are built in the order the
 * struct declares them: the clock before the fleet that reads it, market and fleet before the
 * parts that receive them.
 */
#include "service_state.h"

#include "demo_accounts.h"

namespace quarrow::demo {

ServiceState::ServiceState(ServiceConfig service_config, std::shared_ptr<const Clock> service_clock)
    : config(std::move(service_config)),
      clock(std::make_shared<PausableClock>(std::move(service_clock))),
      market(config.seed),
      fleet(clock->now_s()),
      trades(market, fleet, config.seed),
      views(market, fleet, trades),
      signals(market, fleet, config.seed),
      tokens(clock, config.access_token_lifetime) {
  for (const DemoAccount& account : demo_accounts()) {
    accounts.add(account.email, account.password, account.display_name, account.role);
  }
}

}  // namespace quarrow::demo
