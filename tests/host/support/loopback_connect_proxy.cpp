/*
 * Accepts local connections on one thread and serves each on a thread of its own, which reads the
 * CONNECT request, connects to the loopback port and relays bytes both ways. Every wait also
 * watches a stop socket, so a single byte from the destructor wakes all threads.
 */
#include "support/loopback_connect_proxy.h"

#include <optional>
#include <string_view>

namespace quarrow::test {
namespace {

// Checked before each read, so a head can exceed it by up to one buffer.
constexpr std::size_t kMaxRequestHead = 8192;

// The port of "CONNECT 127.0.0.1:443 HTTP/1.1" (or localhost); nullopt for anything else.
std::optional<std::uint16_t> loopback_tunnel_port(std::string_view head) {
  const auto line_end = head.find("\r\n");
  const std::string_view line = head.substr(0, line_end);
  for (std::string_view host : {"CONNECT 127.0.0.1:", "CONNECT localhost:"}) {
    if (!line.starts_with(host)) continue;
    const std::string_view rest = line.substr(host.size());
    const auto space = rest.find(' ');
    // At most five digits are let through, which keeps the sum below at 99999 or less, so it
    // cannot overflow before the range check.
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

LoopbackConnectProxy::LoopbackConnectProxy() : listener_(LoopbackSocket::listening(16)) {
  // A connected pair whose receiving end turns readable once the proxy stops.
  const LoopbackSocket stop_listener = LoopbackSocket::listening(1);
  // The connection completes in the listener's backlog, so one thread can connect first and accept
  // afterwards.
  stop_sender_ = LoopbackSocket::connected(stop_listener.local_port());
  stop_receiver_ = stop_listener.accept();
  port_ = listener_.local_port();
  // Started last, because the thread uses the listener and the stop socket at once.
  acceptor_ = std::thread([this] { accept_connections(); });
}

LoopbackConnectProxy::~LoopbackConnectProxy() {
  // The byte is never read, so the stop socket stays readable for every thread that looks at it.
  stop_sender_.send_all("x");
  // The acceptor is joined first, since it alone adds to connections_; after that the list can be
  // walked without the lock.
  acceptor_.join();
  for (auto& connection : connections_) connection.join();
}

bool LoopbackConnectProxy::wait_readable(const LoopbackSocket& socket) const {
  const std::vector<bool> readable = test::wait_readable({&socket, &stop_receiver_});
  // Index 1 is the stop socket, which wins even when the other socket is readable too. An empty
  // result means the wait failed.
  return !readable.empty() && !readable[1];
}

void LoopbackConnectProxy::accept_connections() {
  while (wait_readable(listener_)) {
    LoopbackSocket client = listener_.accept();
    if (!client.valid()) continue;
    std::lock_guard lock(connections_mutex_);
    connections_.emplace_back([this, client = std::move(client)]() mutable { serve(std::move(client)); });
  }
}

void LoopbackConnectProxy::serve(LoopbackSocket client) {
  std::string head;
  char buffer[16384];
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < kMaxRequestHead && wait_readable(client)) {
    const long received = client.receive(buffer);
    if (received <= 0) break;
    head.append(buffer, static_cast<std::size_t>(received));
  }
  const auto head_end = head.find("\r\n\r\n");
  const auto port = head_end == std::string::npos ? std::nullopt : loopback_tunnel_port(head);
  const LoopbackSocket upstream = port ? LoopbackSocket::connected(*port) : LoopbackSocket();
  // A malformed head, a target outside loopback and a refused connection all end in the same 502
  // answer.
  if (!upstream.valid()) {
    client.send_all("HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    return;
  }
  // Counted before the answer goes out, so a client that has seen the 200 finds its tunnel in the
  // count.
  ++tunnels_;
  // Bytes that arrived behind the head already belong to the tunnel and are passed on, skipping
  // the four bytes of the blank line.
  bool open = client.send_all("HTTP/1.1 200 Connection established\r\n\r\n") &&
              upstream.send_all(std::string_view(head).substr(head_end + 4));
  const LoopbackSocket* const sides[] = {&client, &upstream};
  while (open) {
    const std::vector<bool> readable = test::wait_readable({&client, &upstream, &stop_receiver_});
    if (readable.empty() || readable[2]) break;
    for (int side = 0; side < 2 && open; ++side) {
      if (!readable[side]) continue;
      const long received = sides[side]->receive(buffer);
      // The end of either side closes the tunnel in both directions.
      open = received > 0 && sides[1 - side]->send_all(std::string_view(buffer, static_cast<std::size_t>(received)));
    }
  }
}

}  // namespace quarrow::test
