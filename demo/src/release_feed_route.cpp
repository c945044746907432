#include <filesystem>
#include <fstream>
#include <sstream>

#include "http_json.h"
#include "routes.h"

namespace quarrow::demo {
namespace {

std::optional<std::string> read_file(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  if (!(file && bytes << file.rdbuf())) return std::nullopt;
  return bytes.str();
}

}  // namespace

void add_release_feed_route(RouteTable& routes, ServiceState& state) {
  // Files are read on every request, so that a test can publish a release while the service runs.
  routes.get("/v1/releases/latest.json", [&state](const httplib::Request&, httplib::Response& response) {
    if (!state.config.release_feed_path) return send_error(response, 404, "No release published");
    std::optional<std::string> feed = read_file(*state.config.release_feed_path);
    if (!feed) return send_error(response, 404, "No release published");
    response.status = 200;
    response.set_header("Cache-Control", "no-store");
    response.set_content(*feed, "application/json");
  });
  // The packages that the feed names lie beside it. A name has no slash and no leading dot.
  routes.get(R"(/v1/releases/([A-Za-z0-9_-][A-Za-z0-9._-]*))", [&state](const httplib::Request& request,
                                                                        httplib::Response& response) {
    if (!state.config.release_feed_path) return send_error(response, 404, "No such package");
    const std::filesystem::path folder = std::filesystem::path(*state.config.release_feed_path).parent_path();
    std::optional<std::string> package = read_file(folder / request.matches[1].str());
    if (!package) return send_error(response, 404, "No such package");
    response.status = 200;
    response.set_header("Cache-Control", "no-store");
    response.set_content(*package, "application/octet-stream");
  });
}

}  // namespace quarrow::demo
