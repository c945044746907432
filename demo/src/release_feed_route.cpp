#include <fstream>
#include <sstream>

#include "http_json.h"
#include "routes.h"

namespace quarrow::demo {

void add_release_feed_route(RouteTable& routes, ServiceState& state) {
  // The feed file is read on every request, so that a test can publish a release while the service runs.
  routes.get("/v1/releases/latest.json", [&state](const httplib::Request&, httplib::Response& response) {
    if (!state.config.release_feed_path) return send_error(response, 404, "No release published");
    std::ifstream file(*state.config.release_feed_path, std::ios::binary);
    std::ostringstream bytes;
    if (!(file && bytes << file.rdbuf())) return send_error(response, 404, "No release published");
    response.status = 200;
    response.set_header("Cache-Control", "no-store");
    response.set_content(bytes.str(), "application/json");
  });
}

}  // namespace quarrow::demo
