/*
 * Implements the loopback sockets, readiness waiting and environment changes with Winsock and the
 * C runtime. Each socket made here starts Winsock on demand, so callers need no setup call.
 * Handles are kept as signed integers and converted to SOCKET at each system call. As a rule,
 * failed server setup throws, while a failed connect or accept yields an invalid socket.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdlib>
#include <stdexcept>
#include <utility>

#include "support/system.h"

namespace quarrow::test {
namespace {

void start_winsock() {
  // A static local is initialised once even if several threads arrive together. The outcome is
  // remembered, so after a failed start every later call throws as well.
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  if (!started) throw std::runtime_error("cannot start Winsock");
}

// With port 0, bind picks a free port. Both fields must be in network byte order.
sockaddr_in loopback_address(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// SOCKET is unsigned and INVALID_SOCKET has all bits set, so kNoHandle (-1) converts to exactly
// that value.
SOCKET native(std::intptr_t handle) { return static_cast<SOCKET>(handle); }

// A socket that child processes do not inherit.
std::intptr_t new_stream_socket() {
  // Winsock refuses socket calls until it has been started, so this must come first.
  start_winsock();
  const SOCKET socket = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  // Failure becomes -1, the value that valid() tests for.
  return socket == INVALID_SOCKET ? -1 : static_cast<std::intptr_t>(socket);
}

}  // namespace

LoopbackSocket LoopbackSocket::refusing() {
  LoopbackSocket socket(new_stream_socket());
  const sockaddr_in address = loopback_address(0);
  // If this throws, the local object's destructor closes a socket that was created but not bound.
  if (!socket.valid() ||
      ::bind(native(socket.handle_), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    throw std::runtime_error("cannot bind a port of 127.0.0.1");
  }
  return socket;
}

LoopbackSocket LoopbackSocket::listening(int backlog) {
  // Takes over a socket that is already bound, so listening just adds the backlog.
  LoopbackSocket socket = refusing();
  if (::listen(native(socket.handle_), backlog) != 0) throw std::runtime_error("cannot listen on 127.0.0.1");
  return socket;
}

LoopbackSocket LoopbackSocket::connected(std::uint16_t port) {
  LoopbackSocket socket(new_stream_socket());
  const sockaddr_in address = loopback_address(port);
  if (socket.valid() &&
      ::connect(native(socket.handle_), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    // Closing clears the handle, so the caller sees an invalid socket instead of an exception.
    socket.close();
  }
  return socket;
}

// Gives 0 when the name cannot be read, for instance on an invalid socket.
std::uint16_t LoopbackSocket::local_port() const {
  sockaddr_in address{};
  int length = sizeof address;
  if (::getsockname(native(handle_), reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
  return ntohs(address.sin_port);
}

LoopbackSocket LoopbackSocket::accept() const {
  const SOCKET connection = ::accept(native(handle_), nullptr, nullptr);
  // INVALID_SOCKET is mapped to kNoHandle, so a failed accept can be tested with valid().
  return LoopbackSocket(connection == INVALID_SOCKET ? kNoHandle : static_cast<Handle>(connection));
}

// Repeats until the last byte is taken, since one send may accept less than it was given. Empty
// data returns true at once.
bool LoopbackSocket::send_all(std::string_view data) const {
  while (!data.empty()) {
    const int sent = ::send(native(handle_), data.data(), static_cast<int>(data.size()), 0);
    if (sent <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

long LoopbackSocket::receive(std::span<char> buffer) const {
  // recv gives 0 once the peer has closed and SOCKET_ERROR, which is -1, on failure.
  return ::recv(native(handle_), buffer.data(), static_cast<int>(buffer.size()), 0);
}

void LoopbackSocket::close() {
  // A SOCKET is not a C runtime file descriptor, so it needs closesocket. Clearing the handle
  // first makes a second close harmless.
  if (valid()) ::closesocket(native(std::exchange(handle_, kNoHandle)));
}

// Entry i of the result belongs to the i-th socket. After a timeout the vector has full length
// with every entry false.
std::vector<bool> wait_readable(std::initializer_list<const LoopbackSocket*> sockets, int timeout_ms) {
  std::vector<WSAPOLLFD> fds;
  for (const LoopbackSocket* socket : sockets) fds.push_back({native(socket->handle_), POLLRDNORM, 0});
  if (WSAPoll(fds.data(), static_cast<ULONG>(fds.size()), timeout_ms) == SOCKET_ERROR) return {};
  std::vector<bool> readable;
  // WSAPoll reports hang-ups and errors in revents unasked; these count as readable because a
  // receive then returns at once.
  for (const WSAPOLLFD& fd : fds) readable.push_back(fd.revents != 0);
  return readable;
}

// Winsock reports a write to a closed connection as an error; there is no signal to ignore.
void ignore_broken_pipes() {}

bool environment_names_are_case_sensitive() { return false; }

// Both nullopt and an empty string remove the variable, so this cannot leave one set to an empty
// value.
void set_environment_variable(const std::string& name, const std::optional<std::string>& value) {
  // An empty value removes the variable.
  _putenv_s(name.c_str(), value ? value->c_str() : "");
}

}  // namespace quarrow::test
