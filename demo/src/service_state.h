#pragma once

#include <memory>

#include "accounts.h"
#include "bot_fleet.h"
#include "clock.h"
#include "fault_injector.h"
#include "invites.h"
#include "market_data.h"
#include "request_log.h"
#include "secure_random.h"
#include "service_config.h"
#include "signal_feed.h"
#include "token_store.h"
#include "trade_book.h"
#include "trading_views.h"

namespace quarrow::demo {

// Everything the routes share. Each part guards its own data, so routes may run on any thread.
struct ServiceState {
  ServiceState(ServiceConfig service_config, std::shared_ptr<const Clock> service_clock);

  SodiumLibrary sodium;
  const ServiceConfig config;
  const std::shared_ptr<PausableClock> clock;  // paused only through the test controls
  MarketData market;
  BotFleet fleet;
  TradeBook trades;
  TradingViews views;
  SignalFeed signals;
  AccountStore accounts;
  TokenStore tokens;
  InviteBook invites;
  FaultInjector faults;
  RequestLog requests;
};

}  // namespace quarrow::demo
