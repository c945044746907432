#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// What the host tests and their loopback peers need of the operating system, the same on POSIX
// systems (posix_system.cpp) and Windows (windows_system.cpp).
namespace quarrow::test {

// A TCP socket on 127.0.0.1, closed by its destructor.
class LoopbackSocket {
 public:
  // Listening on a free port of 127.0.0.1; throws std::runtime_error when it cannot.
  static LoopbackSocket listening(int backlog);
  // Bound to a free port of 127.0.0.1 without listening: connections there are refused for as long
  // as it lives, and no other socket can take the port meanwhile. Throws when it cannot bind.
  static LoopbackSocket refusing();
  // Connected to `port` of 127.0.0.1; invalid when nothing accepts there.
  static LoopbackSocket connected(std::uint16_t port);

  LoopbackSocket() = default;
  LoopbackSocket(LoopbackSocket&& other) noexcept : handle_(std::exchange(other.handle_, kNoHandle)) {}
  LoopbackSocket& operator=(LoopbackSocket&& other) noexcept {
    if (this != &other) {
      close();
      handle_ = std::exchange(other.handle_, kNoHandle);
    }
    return *this;
  }
  ~LoopbackSocket() { close(); }

  bool valid() const { return handle_ != kNoHandle; }
  std::uint16_t local_port() const;
  // The next connection made to this listening socket; waits for one.
  LoopbackSocket accept() const;
  bool send_all(std::string_view data) const;
  // Up to buffer.size() bytes: 0 once the peer has closed, negative on error.
  long receive(std::span<char> buffer) const;
  void close();

 private:
  using Handle = std::intptr_t;
  static constexpr Handle kNoHandle = -1;
  explicit LoopbackSocket(Handle handle) : handle_(handle) {}

  friend std::vector<bool> wait_readable(std::initializer_list<const LoopbackSocket*>, int);
  Handle handle_ = kNoHandle;
};

// Waits up to `timeout_ms` (forever when negative) until one of `sockets` can be read without
// blocking: data, a waiting connection, the peer's end or an error. Whether each can; empty when
// the wait itself failed.
std::vector<bool> wait_readable(std::initializer_list<const LoopbackSocket*> sockets, int timeout_ms = -1);

// Writing to a peer that has gone away fails instead of ending the process.
void ignore_broken_pipes();

// Whether HOME and home name two environment variables (POSIX) or one (Windows).
bool environment_names_are_case_sensitive();

// Sets, or with nullopt removes, an environment variable of this process.
void set_environment_variable(const std::string& name, const std::optional<std::string>& value);

}  // namespace quarrow::test
