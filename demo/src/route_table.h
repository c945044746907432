#pragma once

#include <httplib.h>

#include <functional>
#include <string>

#include "service_state.h"

// Registers the service's routes. In test mode every request first passes the fault switches
// and is then written to the request log.
namespace quarrow::demo {

class RouteTable {
 public:
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

  RouteTable(httplib::Server& server, ServiceState& state);

  void get(const std::string& pattern, Handler handler);
  void post(const std::string& pattern, Handler handler);
  void put(const std::string& pattern, Handler handler);

 private:
  httplib::Server::Handler with_faults_and_log(Handler handler);

  httplib::Server& server_;
  ServiceState& state_;
};

}  // namespace quarrow::demo
