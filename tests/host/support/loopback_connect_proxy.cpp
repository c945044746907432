#include "support/loopback_connect_proxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <stdexcept>
#include <string_view>

namespace quarrow::test {
namespace {

constexpr std::size_t kMaxRequestHead = 8192;

sockaddr_in loopback_address(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

bool send_all(int socket, std::string_view data) {
  while (!data.empty()) {
    const ssize_t sent = ::send(socket, data.data(), data.size(), MSG_NOSIGNAL);
    if (sent <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

// The port of "CONNECT 127.0.0.1:443 HTTP/1.1" (or localhost); nullopt for anything else.
std::optional<std::uint16_t> loopback_tunnel_port(std::string_view head) {
  const auto line_end = head.find("\r\n");
  const std::string_view line = head.substr(0, line_end);
  for (std::string_view host : {"CONNECT 127.0.0.1:", "CONNECT localhost:"}) {
    if (!line.starts_with(host)) continue;
    const std::string_view rest = line.substr(host.size());
    const auto space = rest.find(' ');
    if (space == std::string_view::npos || space == 0 || space > 5) return std::nullopt;
    unsigned port = 0;
    for (char digit : rest.substr(0, space)) {
      if (digit < '0' || digit > '9') return std::nullopt;
      port = port * 10 + static_cast<unsigned>(digit - '0');
    }
    if (port == 0 || port > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(port);
  }
  return std::nullopt;
}

}  // namespace

LoopbackConnectProxy::LoopbackConnectProxy() {
  if (::pipe(stop_pipe_) != 0) throw std::runtime_error("loopback proxy: pipe");
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = loopback_address(0);
  socklen_t length = sizeof address;
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 16) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("loopback proxy: cannot listen on 127.0.0.1");
  }
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { accept_connections(); });
}

LoopbackConnectProxy::~LoopbackConnectProxy() {
  const char stop = 1;
  [[maybe_unused]] const auto written = ::write(stop_pipe_[1], &stop, 1);
  acceptor_.join();
  for (auto& connection : connections_) connection.join();
  ::close(listener_);
  ::close(stop_pipe_[0]);
  ::close(stop_pipe_[1]);
}

bool LoopbackConnectProxy::wait_readable(int socket) const {
  pollfd fds[] = {{socket, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
  if (::poll(fds, 2, -1) <= 0) return false;
  return fds[1].revents == 0;
}

void LoopbackConnectProxy::accept_connections() {
  while (wait_readable(listener_)) {
    const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    std::lock_guard lock(connections_mutex_);
    connections_.emplace_back([this, client] { serve(client); });
  }
}

void LoopbackConnectProxy::serve(int client) {
  std::string head;
  char buffer[16384];
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < kMaxRequestHead && wait_readable(client)) {
    const ssize_t received = ::recv(client, buffer, sizeof buffer, 0);
    if (received <= 0) break;
    head.append(buffer, static_cast<std::size_t>(received));
  }
  const auto head_end = head.find("\r\n\r\n");
  const auto port = head_end == std::string::npos ? std::nullopt : loopback_tunnel_port(head);
  int upstream = -1;
  if (port) {
    upstream = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in target = loopback_address(*port);
    if (upstream >= 0 && ::connect(upstream, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
      ::close(upstream);
      upstream = -1;
    }
  }
  if (upstream < 0) {
    send_all(client, "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    ::close(client);
    return;
  }
  ++tunnels_;
  bool open = send_all(client, "HTTP/1.1 200 Connection established\r\n\r\n") &&
              send_all(upstream, std::string_view(head).substr(head_end + 4));
  while (open) {
    pollfd fds[] = {{client, POLLIN, 0}, {upstream, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
    if (::poll(fds, 3, -1) <= 0 || fds[2].revents != 0) break;
    for (int side = 0; side < 2 && open; ++side) {
      if (fds[side].revents == 0) continue;
      const ssize_t received = ::recv(fds[side].fd, buffer, sizeof buffer, 0);
      open = received > 0 && send_all(fds[1 - side].fd, std::string_view(buffer, static_cast<std::size_t>(received)));
    }
  }
  ::close(upstream);
  ::close(client);
}

}  // namespace quarrow::test
