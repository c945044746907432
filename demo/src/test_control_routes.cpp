/*
 * Lets a test steer the running service over HTTP by reading and changing the fault rules, request
 * log, clock, sessions and issued signals in the shared ServiceState. Each handler is wrapped in
 * loopback_only, which refuses other clients before the handler sees the request. Handlers that
 * take a body check it before they change anything, so a refused request leaves the state as it
 * was. The routes go straight to the server instead of through RouteTable, so a fault rule cannot
 * block the call that would clear it.
 */
#include <algorithm>
#include <variant>

#include "http_json.h"
#include "routes.h"

namespace quarrow::demo {
namespace {

bool is_loopback(const std::string& address) { return address == "127.0.0.1" || address == "::1"; }

// Wraps a control handler so that only loopback clients reach it.
httplib::Server::Handler loopback_only(httplib::Server::Handler handler) {
  return [handler = std::move(handler)](const httplib::Request& request, httplib::Response& response) {
    if (!is_loopback(request.remote_addr))
      return send_error(response, 403, "Test controls accept loopback clients only");
    handler(request, response);
  };
}

}  // namespace

void add_test_control_routes(httplib::Server& server, ServiceState& state) {
  server.Post("/_test/faults", loopback_only([&state](const httplib::Request& request, httplib::Response& response) {
                // Without exceptions, malformed text becomes a discarded value, which goes to
                // parse_fault_rule like any other body.
                const auto body = nlohmann::json::parse(request.body, nullptr, /*allow_exceptions=*/false);
                auto rule = parse_fault_rule(body);
                if (const auto* problem = std::get_if<std::string>(&rule)) return send_error(response, 400, *problem);
                state.faults.set(std::move(std::get<FaultRule>(rule)));
                send_json(response, 200, {{"faults", state.faults.rules_json()}});
              }));

  server.Get("/_test/faults", loopback_only([&state](const httplib::Request&, httplib::Response& response) {
               send_json(response, 200, {{"faults", state.faults.rules_json()}});
             }));

  server.Post("/_test/reset", loopback_only([&state](const httplib::Request&, httplib::Response& response) {
                // Requests already held keep waiting, and a paused clock stays paused; those have
                // their own controls.
                state.faults.clear();
                state.requests.clear();
                response.status = 204;
              }));

  server.Post("/_test/release", loopback_only([&state](const httplib::Request&, httplib::Response& response) {
                // Wakes only the requests waiting now. The fault rules are not touched, so a later
                // request can be held again.
                state.requests.release_holds();
                response.status = 204;
              }));

  server.Post(
      "/_test/signals", loopback_only([&state](const httplib::Request& request, httplib::Response& response) {
        const std::optional<nlohmann::json> body = json_object_body(request);
        if (!body) return send_error(response, 400, "The request body must be a JSON object");
        const auto bot_id = body->find("botId");
        // A missing botId or one that is not text ends in the same 404 as an unknown bot; the type
        // check comes first because get would throw on a number.
        const BotDefinition* bot =
            bot_id != body->end() && bot_id->is_string() ? state.fleet.find(bot_id->get<std::string>()) : nullptr;
        if (bot == nullptr) return send_error(response, 404, "Unknown trading bot");
        const auto side = body->find("side");
        // Comparing JSON values needs no type check: a number simply differs from both texts. Case
        // matters, so "buy" gets 422.
        if (side == body->end() || (*side != "BUY" && *side != "SELL"))
          return send_error(response, 422, "side must be BUY or SELL");
        const auto symbol = body->find("symbol");
        if (symbol != body->end() && !symbol->is_string()) return send_error(response, 422, "symbol must be text");
        // Without a symbol the bot's first one is used, which requires a bot with at least one
        // symbol.
        const std::string symbol_text = symbol != body->end() ? symbol->get<std::string>() : bot->symbols.front();
        const Instrument* instrument = find_instrument(symbol_text);
        // A known instrument is not enough; it must also be in this bot's own list.
        if (instrument == nullptr ||
            std::find(bot->symbols.begin(), bot->symbols.end(), symbol_text) == bot->symbols.end()) {
          return send_error(response, 404, bot->name + " does not trade " + symbol_text);
        }
        send_json(response, 201, state.signals.issue(*bot, *instrument, *side == "BUY", state.clock->now_s()));
      }));

  server.Post("/_test/clock", loopback_only([&state](const httplib::Request& request, httplib::Response& response) {
                const std::optional<nlohmann::json> body = json_object_body(request);
                // Points into body, or is null when the body is not an object or lacks the key.
                // Values such as 1 or "true" are then refused as not boolean.
                const nlohmann::json* paused = body && body->contains("paused") ? &body->at("paused") : nullptr;
                if (paused == nullptr || !paused->is_boolean())
                  return send_error(response, 400, "The request body must be {\"paused\": true or false}");
                if (paused->get<bool>()) {
                  state.clock->pause();
                } else {
                  state.clock->resume();
                }
                send_json(response, 200, {{"paused", state.clock->paused()}, {"now", state.clock->now_s()}});
              }));

  server.Post("/_test/revoke", loopback_only([&state](const httplib::Request&, httplib::Response& response) {
                // The count covers sessions ended by this call, so an immediate repeat with no new
                // sign-in answers 0.
                send_json(response, 200, {{"ended", state.tokens.end_all_sessions()}});
              }));

  server.Get("/_test/requests", loopback_only([&state](const httplib::Request&, httplib::Response& response) {
               // The held list lets a test see that a request is waiting before it posts
               // /_test/release, as a release sent too early has no effect on it.
               send_json(response, 200, state.requests.to_json());
             }));
}

}  // namespace quarrow::demo
