#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "base/result.h"
#include "update/executable_replacement.h"

namespace quarrow {

// The program file that an installation replaces and a restart starts, read at start (an
// installation later replaces the file at that path): the AppImage this process runs from
// ($APPIMAGE), else this process's executable.
struct InstalledProgram {
  std::filesystem::path path;  // empty when it cannot be found
  std::optional<FileIdentity> identity;  // of the file this process started from
};
InstalledProgram find_installed_program();

// Whether `program` is a file this process may start.
Result<void> check_startable(const std::filesystem::path& program);

// Starts `program` without arguments in this process's environment, and does not wait for it.
Result<void> start_program(const std::filesystem::path& program);

// The program's answer to kSelfCheckOption: it prints kSelfCheckAnswer and the version it is,
// and exits with status 0, before it opens a window or reaches the network.
inline constexpr std::string_view kSelfCheckOption = "--self-check";
inline constexpr std::string_view kSelfCheckAnswer = "Quarrow ";

// Runs `program` with kSelfCheckOption and answers what it printed (at most 4 KiB) when it exits
// with status 0 within `time_limit`; it is ended when it takes longer.
Result<std::string> run_self_check(const std::filesystem::path& program, std::chrono::milliseconds time_limit);

}  // namespace quarrow
