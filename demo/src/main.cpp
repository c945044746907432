// quarrow-demo-service: the Quarrow trading API with generated data, for demos and end-to-end tests.

#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <system_error>

#include "command_line.h"
#include "demo_accounts.h"
#include "demo_service.h"

namespace {

using namespace quarrow::demo;

// Written beside the target and renamed, so that a reader never sees a partial file.
bool write_ready_file(const std::string& path, int port) {
  const std::string temporary = path + ".tmp";
  {
    // The inner block closes the stream, and so flushes it, before the rename below; otherwise the
    // target could appear under its final name while still empty.
    std::ofstream file(temporary, std::ios::trunc);
    if (!(file << port << '\n')) return false;
  }
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  return !error;
}

void print_banner(int port, const CommandLine& command_line) {
  std::cout << "Quarrow demo service listening on https://" << kListenAddress << ':' << port << '\n'
            << "Demo accounts:\n";
  for (const DemoAccount& account : demo_accounts()) {
    std::cout << "  " << role_name(account.role) << ": " << account.email << " / " << account.password << '\n';
  }
  if (command_line.service.test_mode) std::cout << "Test mode: fault switches and request log under /_test/\n";
  std::cout << std::flush;
}

}  // namespace

// Exits with 2 for a bad command line, 1 when the service or the ready file fails, and 0 after
// help or a requested stop.
int main(int argc, char** argv) {
  const auto parsed = parse_command_line({argv + 1, static_cast<std::size_t>(argc - 1)});
  if (const auto* problem = std::get_if<std::string>(&parsed)) {
    std::cerr << *problem << "\n\n" << kUsage;
    return 2;
  }
  const CommandLine& command_line = std::get<CommandLine>(parsed);
  if (command_line.show_help) {
    std::cout << kUsage;
    return 0;
  }

  // Termination requests are taken by sigwait below; block them before any thread starts.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  // Writing to a connection that the client has closed raises SIGPIPE, which would end the process
  // by default; ignored, it becomes an ordinary write error.
  signal(SIGPIPE, SIG_IGN);

  std::error_code ignored;
  // A ready file left by an earlier run would announce an old port before this service listens, so
  // it goes first. The error is ignored because the file need not exist.
  if (command_line.ready_file) std::filesystem::remove(*command_line.ready_file, ignored);
  try {
    DemoService service(command_line.service);
    const int port = service.start();
    // Written after start has returned, since the port comes from there.
    if (command_line.ready_file && !write_ready_file(*command_line.ready_file, port)) {
      std::cerr << "Could not write the ready file " << *command_line.ready_file << '\n';
      return 1;
    }
    print_banner(port, command_line);

    int received = 0;
    // The main thread sleeps here until SIGINT or SIGTERM arrives. Both are blocked, so they stay
    // pending for sigwait instead of ending the process, and the service can be stopped in order.
    sigwait(&stop_signals, &received);
    service.stop();
  } catch (const std::exception& error) {
    std::cerr << error.what() << '\n';
    return 1;
  }
  if (command_line.ready_file) std::filesystem::remove(*command_line.ready_file, ignored);
  return 0;
}
