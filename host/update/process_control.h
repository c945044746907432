#pragma once

#include <filesystem>

#include "base/result.h"

namespace quarrow {

// The path of this process's executable, read at start (an installation later replaces the file
// at that path).
Result<std::filesystem::path> running_executable();

// Whether `program` is a file this process may start.
Result<void> check_startable(const std::filesystem::path& program);

// Starts `program` without arguments in this process's environment, and does not wait for it.
Result<void> start_program(const std::filesystem::path& program);

}  // namespace quarrow
