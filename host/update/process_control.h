#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "update/file_identity.h"

namespace quarrow {

// The program file that an installation replaces and a restart starts, read at start (an
// installation later replaces the file at that path): the AppImage this process runs from
// ($APPIMAGE, Linux), else this process's executable.
struct InstalledProgram {
  std::filesystem::path path;  // empty when it cannot be found
  std::optional<FileIdentity> identity;  // of the file this process started from
};
InstalledProgram find_installed_program();

// A program to start and what it is given.
struct ProgramStart {
  std::filesystem::path program;
  // On Windows each is written on the command line as it is, separated by spaces.
  std::vector<std::string> arguments{};
  // Keeps what `program` needs (an installer's file) as it is until the program starts.
  std::shared_ptr<const void> hold{};
};

// Whether `program` is a file this process may start.
Result<void> check_startable(const std::filesystem::path& program);

// Starts the program in this process's environment, and does not wait for it.
Result<void> start_program(const ProgramStart& start);

// The program's answer to kSelfCheckOption: it prints kSelfCheckAnswer and the version it is,
// and exits with status 0, before it opens a window or reaches the network.
inline constexpr std::string_view kSelfCheckOption = "--self-check";
inline constexpr std::string_view kSelfCheckAnswer = "Quarrow ";

// Runs `program` with kSelfCheckOption and answers what it printed (at most 4 KiB) when it exits
// with status 0 within `time_limit`; it is ended when it takes longer.
Result<std::string> run_self_check(const std::filesystem::path& program, std::chrono::milliseconds time_limit);

}  // namespace quarrow
