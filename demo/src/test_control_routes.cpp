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
                state.faults.clear();
                state.requests.clear();
                response.status = 204;
              }));

  server.Get("/_test/requests", loopback_only([&state](const httplib::Request&, httplib::Response& response) {
               send_json(response, 200, state.requests.to_json());
             }));
}

}  // namespace quarrow::demo
