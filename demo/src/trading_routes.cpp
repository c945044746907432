/*
 * Binds the trading URLs to the fleet, the views and the signals held in the shared ServiceState.
 * Each handler authorizes first, then checks the bot, the query or the body where it has them, and
 * returns at the first failed check, by which time the error response has been written. The two
 * routes that change a bot share bot_to_change, while the reading routes accept viewers too.
 */
#include <algorithm>
#include <charconv>

#include "authorization.h"
#include "bot_settings.h"
#include "http_json.h"
#include "routes.h"

namespace quarrow::demo {
namespace {

// The single capture group takes one path segment without a slash; handlers read it as matches[1]
// to look up the bot.
constexpr const char* kBotPath = R"(/v1/trading/bots/([^/]+))";

// Whole non-negative seconds written in decimal.
std::optional<std::int64_t> parse_focus(std::string_view text) {
  std::int64_t value = 0;
  // std::all_of is true for an empty range, so emptiness needs its own test. The digit test also
  // refuses "-5", which from_chars would accept for a signed type.
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // With only digits left, overflow is what can still fail: 9223372036854775807 is accepted, one
  // more gives no value.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The bot named by the path, for a user who may change it; otherwise answers and gives none.
const BotDefinition* bot_to_change(const httplib::Request& request, httplib::Response& response, ServiceState& state) {
  const std::optional<Account> account = authorize(request, response, state);
  if (!account) return nullptr;
  // The role is tested before the lookup, so a viewer gets 403 whether or not the bot exists.
  if (account->role == Role::viewer) {
    send_error(response, 403, "Viewers cannot change bots");
    return nullptr;
  }
  const BotDefinition* bot = state.fleet.find(request.matches[1].str());
  // No early return is needed, because the null pointer returned below already tells the caller to
  // stop.
  if (bot == nullptr) send_error(response, 404, "Unknown trading bot");
  return bot;
}

}  // namespace

// The handlers capture the state by reference, so it must outlive the route table's use.
void add_trading_routes(RouteTable& routes, ServiceState& state) {
  routes.get("/v1/trading/snapshot", [&state](const httplib::Request& request, httplib::Response& response) {
    if (!authorize(request, response, state)) return;
    send_json(response, 200, state.views.snapshot(state.clock->now_s()));
  });

  routes.get("/v1/trading/signals", [&state](const httplib::Request& request, httplib::Response& response) {
    if (!authorize(request, response, state)) return;
    send_json(response, 200, state.signals.recent(state.clock->now_s()));
  });

  routes.get(std::string(kBotPath) + "/candles",
             [&state](const httplib::Request& request, httplib::Response& response) {
               if (!authorize(request, response, state)) return;
               const BotDefinition* bot = state.fleet.find(request.matches[1].str());
               if (bot == nullptr) return send_error(response, 404, "Unknown trading bot");

               const auto query = query_parameters(request.target);
               const auto symbol = query.find("symbol");
               // A present but empty symbol counts as missing and gives 400, not 404.
               if (symbol == query.end() || symbol->second.empty())
                 return send_error(response, 400, "symbol is required");
               const Instrument* instrument = find_instrument(symbol->second);
               // Both tests are needed: the chart requires the Instrument record, and a known
               // instrument may still not be one this bot trades.
               if (instrument == nullptr ||
                   std::find(bot->symbols.begin(), bot->symbols.end(), symbol->second) == bot->symbols.end()) {
                 return send_error(response, 404, bot->name + " does not trade " + symbol->second);
               }
               const auto timeframe_text = query.find("timeframe");
               // A missing timeframe and an unknown one both end as an empty optional and share
               // one 400 answer.
               const std::optional<Timeframe> timeframe =
                   timeframe_text == query.end() ? std::nullopt : parse_timeframe(timeframe_text->second);
               if (!timeframe) return send_error(response, 400, "timeframe must be one of 1m, 5m, 15m, 1h, 1d");
               // Stays empty when the query has no focus, which makes the chart end at the
               // present; a malformed focus is refused, not ignored.
               std::optional<std::int64_t> focus;
               if (const auto focus_text = query.find("focus"); focus_text != query.end()) {
                 focus = parse_focus(focus_text->second);
                 if (!focus) return send_error(response, 400, "focus must be whole Unix seconds");
               }
               send_json(response, 200, state.views.chart(*bot, *instrument, *timeframe, focus, state.clock->now_s()));
             });

  routes.post(
      std::string(kBotPath) + "/status", [&state](const httplib::Request& request, httplib::Response& response) {
        const BotDefinition* bot = bot_to_change(request, response, state);
        if (bot == nullptr) return;
        const std::optional<nlohmann::json> body = json_object_body(request);
        if (!body) return send_error(response, 400, "The request body must be a JSON object");
        const auto running = body->find("running");
        // The type is checked before get<bool>, which throws on other JSON types, so 1 or "true"
        // is answered with 422.
        if (running == body->end() || !running->is_boolean())
          return send_error(response, 422, "running must be true or false");
        // The status comes from the state this call returns, and the label is asked for only
        // afterwards, so the answer describes the bot after the change.
        const BotState bot_state = state.fleet.set_running(*bot, running->get<bool>(), state.clock->now_s());
        send_json(response, 200,
                  {{"id", bot->id}, {"status", status_name(bot_state.status)}, {"label", state.fleet.label(*bot)}});
      });

  routes.put(std::string(kBotPath) + "/settings",
             [&state](const httplib::Request& request, httplib::Response& response) {
               const BotDefinition* bot = bot_to_change(request, response, state);
               if (bot == nullptr) return;
               const std::optional<nlohmann::json> body = json_object_body(request);
               if (!body) return send_error(response, 400, "The request body must be a JSON object");
               SettingsCheck check = check_bot_settings(*body);
               // Settings are replaced only once the whole body has been accepted, so a refused
               // request leaves the bot as it was.
               if (!check.accepted()) return send_error(response, 422, check.error);
               state.fleet.replace_settings(*bot, check.settings);
               // Answers the settings as the check produced them, not the raw request body.
               send_json(response, 200, check.settings);
             });
}

}  // namespace quarrow::demo
