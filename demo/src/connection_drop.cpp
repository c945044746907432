/*
 * Walks the process's open descriptors through Linux's /proc and shuts down the one socket whose
 * two ports match the request.
 */
#include "connection_drop.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdlib>
#include <filesystem>

namespace quarrow::demo {
namespace {

// Host byte order, as in the request's ports; -1 for other address families can equal no real
// port.
int port_of(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
  if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
  return -1;
}

}  // namespace

void drop_connection(const httplib::Request& request) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    const int fd = std::atoi(entry.path().filename().c_str());
    sockaddr_storage local{};
    sockaddr_storage peer{};
    socklen_t local_length = sizeof local;
    socklen_t peer_length = sizeof peer;
    // Plain files and listening sockets fail one of these calls and are passed over.
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &local_length) != 0 ||
        getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peer_length) != 0) {
      continue;
    }
    if (port_of(local) == request.local_port && port_of(peer) == request.remote_port) {
      ::shutdown(fd, SHUT_RDWR);
      // The descriptor is shut down but not closed, because the HTTP library still owns it.
      return;
    }
  }
}

}  // namespace quarrow::demo
