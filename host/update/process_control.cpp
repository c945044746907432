/*
 * Finds this process's executable, checks that a program file may be started, and starts one
 * without waiting for it.
 */
#include "update/process_control.h"

#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

extern char** environ;

namespace quarrow {

Result<std::filesystem::path> running_executable() {
  std::error_code error;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return failed("could not find the running program: " + error.message());
  return path;
}

Result<void> check_startable(const std::filesystem::path& program) {
  struct stat status {};
  // A directory can also pass the X_OK test, so the file type is checked too; stat follows
  // symbolic links.
  if (::stat(program.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || ::access(program.c_str(), X_OK) != 0) {
    return failed(program.string() + " cannot be started");
  }
  return {};
}

Result<void> start_program(const std::filesystem::path& program) {
  std::string path = program.string();
  char* arguments[] = {path.data(), nullptr};
  pid_t child = 0;
  // posix_spawn returns its error number instead of setting errno, and takes the path as it is,
  // without a PATH search.
  if (const int error = ::posix_spawn(&child, path.c_str(), nullptr, nullptr, arguments, environ); error != 0) {
    return failed("could not start " + path + ": " + std::strerror(error));
  }
  return {};
}

}  // namespace quarrow
