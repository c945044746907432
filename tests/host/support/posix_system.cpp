/*
 * Implements loopback TCP sockets, readiness waiting and environment changes with POSIX calls. The
 * listening socket is built from the merely bound one, whose port the kernel picks; local_port
 * then tells a peer where to connect. Setup of a server socket throws, while a failed connect or
 * accept gives an invalid socket that the caller must test.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <utility>

#include "support/system.h"

namespace quarrow::test {
namespace {

// Port 0 lets bind choose a free port. Port and address go in network byte order: 8080 (0x1F90) is
// stored as the bytes 1F 90.
sockaddr_in loopback_address(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

}  // namespace

LoopbackSocket LoopbackSocket::refusing() {
  // SOCK_CLOEXEC closes the descriptor in programs started by exec; an inherited copy would keep
  // the port or connection open after this object closes its own.
  LoopbackSocket socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  const sockaddr_in address = loopback_address(0);
  if (!socket.valid() || ::bind(socket.handle_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    throw std::runtime_error("cannot bind a port of 127.0.0.1");
  }
  return socket;
}

LoopbackSocket LoopbackSocket::listening(int backlog) {
  LoopbackSocket socket = refusing();
  if (::listen(socket.handle_, backlog) != 0) throw std::runtime_error("cannot listen on 127.0.0.1");
  return socket;
}

LoopbackSocket LoopbackSocket::connected(std::uint16_t port) {
  LoopbackSocket socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  const sockaddr_in address = loopback_address(port);
  if (socket.valid() && ::connect(socket.handle_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    // Closing resets the handle, which is how the caller learns that the connection failed.
    socket.close();
  }
  return socket;
}

// Returns 0 on failure, which is not a port a bound socket can have.
std::uint16_t LoopbackSocket::local_port() const {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  if (::getsockname(handle_, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
  return ntohs(address.sin_port);
}

// accept4 returns -1 on failure, the same value as kNoHandle, so the result is then invalid.
LoopbackSocket LoopbackSocket::accept() const {
  return LoopbackSocket(::accept4(handle_, nullptr, nullptr, SOCK_CLOEXEC));
}

// One send may take just part of the data: if 4 of 10 bytes go, the loop continues with the other
// 6. Empty data succeeds without a call.
bool LoopbackSocket::send_all(std::string_view data) const {
  while (!data.empty()) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of SIGPIPE.
    const ssize_t sent = ::send(handle_, data.data(), data.size(), MSG_NOSIGNAL);
    if (sent <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

long LoopbackSocket::receive(std::span<char> buffer) const { return ::recv(handle_, buffer.data(), buffer.size(), 0); }

void LoopbackSocket::close() {
  // The handle is cleared as it is passed on, so a later close, such as the destructor's, does
  // nothing.
  if (valid()) ::close(static_cast<int>(std::exchange(handle_, kNoHandle)));
}

// Results keep the order of `sockets`. A timeout gives a full-length vector of false values,
// unlike the empty one for failure.
std::vector<bool> wait_readable(std::initializer_list<const LoopbackSocket*> sockets, int timeout_ms) {
  std::vector<pollfd> fds;
  for (const LoopbackSocket* socket : sockets) fds.push_back({static_cast<int>(socket->handle_), POLLIN, 0});
  if (::poll(fds.data(), fds.size(), timeout_ms) < 0) return {};
  std::vector<bool> readable;
  // poll also reports POLLHUP and POLLERR without being asked, so any nonzero revents counts as
  // readable.
  for (const pollfd& fd : fds) readable.push_back(fd.revents != 0);
  return readable;
}

void ignore_broken_pipes() { std::signal(SIGPIPE, SIG_IGN); }

bool environment_names_are_case_sensitive() { return true; }

// An empty string sets the variable to an empty value here, which differs from removing it.
void set_environment_variable(const std::string& name, const std::optional<std::string>& value) {
  if (value) {
    ::setenv(name.c_str(), value->c_str(), 1);
  } else {
    ::unsetenv(name.c_str());
  }
}

}  // namespace quarrow::test
