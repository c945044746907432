/*
 * Finds the installed program, starts programs, and runs a program's self-check on Linux. The
 * self-check gives the child a pipe as standard output and follows two descriptors with one
 * deadline: the pipe, for the answer and its end, and a pidfd, for the child's end. A child that
 * has not finished both in time is killed, and it is reaped in either case before the result is
 * judged. Small owning classes close the descriptors and the spawn actions on each return path.
 */
#include "update/process_control.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace quarrow {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kMaxSelfCheckOutput = 4096;

// A file descriptor closed when it goes out of scope.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  ~FileDescriptor() { reset(); }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int get() const { return fd_; }
  void reset(int fd = -1) {
    // Negative values stand for no descriptor, which lets a failed system call's -1 be held and
    // tested through get().
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

// The answer's standard output goes to `output`; its input and errors are empty.
class SelfCheckFiles {
 public:
  explicit SelfCheckFiles(int output) {
    ::posix_spawn_file_actions_init(&actions_);
    ::posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_adddup2(&actions_, output, STDOUT_FILENO);
    ::posix_spawn_file_actions_addopen(&actions_, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }
  ~SelfCheckFiles() { ::posix_spawn_file_actions_destroy(&actions_); }
  SelfCheckFiles(const SelfCheckFiles&) = delete;
  SelfCheckFiles& operator=(const SelfCheckFiles&) = delete;

  const posix_spawn_file_actions_t* get() const { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

int milliseconds_until(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  // Clamped so that a passed deadline gives 0, not a negative value, which poll takes as no limit.
  // With 90 s left it gives 60000, and the caller's loop polls again for the rest.
  return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
}

}  // namespace

InstalledProgram find_installed_program() {
  const char* appimage = std::getenv("APPIMAGE");
  // A relative $APPIMAGE is ignored, and the process's own executable is used instead.
  if (appimage != nullptr && std::filesystem::path(appimage).is_absolute()) {
    auto identity = identify_file(appimage);
    // A file that cannot be identified still gives its path, with no identity.
    return {appimage, identity ? std::optional(*identity) : std::nullopt};
  }
  std::error_code error;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  // The running file itself, even when its path names another one by now.
  auto identity = identify_file("/proc/self/exe");
  return {std::move(path), identity ? std::optional(*identity) : std::nullopt};
}

Result<void> check_startable(const std::filesystem::path& program) {
  struct stat status {};
  // A directory can also pass the X_OK test, so the file type is checked too.
  if (::stat(program.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || ::access(program.c_str(), X_OK) != 0) {
    return failed(program.string() + " cannot be started");
  }
  return {};
}

Result<void> start_program(const ProgramStart& start) {
  std::string path = start.program.string();
  // Copied because argv takes pointers to mutable characters; `texts` must not change once
  // `arguments` points into it.
  std::vector<std::string> texts = start.arguments;
  std::vector<char*> arguments{path.data()};
  for (std::string& text : texts) arguments.push_back(text.data());
  arguments.push_back(nullptr);
  pid_t child = 0;
  // The error is the return value, not errno.
  if (const int error = ::posix_spawn(&child, path.c_str(), nullptr, nullptr, arguments.data(), environ); error != 0) {
    return failed("could not start " + path + ": " + std::strerror(error));
  }
  return {};
}

Result<std::string> run_self_check(const std::filesystem::path& program, std::chrono::milliseconds time_limit) {
  const auto deadline = Clock::now() + time_limit;
  int pipe_ends[2];
  // O_CLOEXEC keeps both ends out of other programs this process may start meanwhile, where a
  // stray write end would hold the pipe open.
  if (::pipe2(pipe_ends, O_CLOEXEC) != 0) return failed(std::string("could not make a pipe: ") + std::strerror(errno));
  FileDescriptor output(pipe_ends[0]);
  FileDescriptor output_writer(pipe_ends[1]);

  std::string path = program.string();
  std::string option(kSelfCheckOption);
  char* arguments[] = {path.data(), option.data(), nullptr};
  pid_t child = 0;
  {
    const SelfCheckFiles files(output_writer.get());
    if (const int error = ::posix_spawn(&child, path.c_str(), files.get(), nullptr, arguments, environ); error != 0) {
      return failed("it could not be started: " + std::string(std::strerror(error)));
    }
  }
  // Our copy of the write end must go, or reading would never meet the end of the output.
  output_writer.reset();
  // A descriptor that polls readable once the child has ended (glibc 2.36 declares no C++ linkage for pidfd_open).
  FileDescriptor ended(static_cast<int>(::syscall(SYS_pidfd_open, child, 0)));
  const int watch_error = ended.get() < 0 ? errno : 0;

  std::string printed;
  bool exited = false;
  bool output_open = true;
  bool too_long = false;
  // Runs until the child has ended and the pipe is at its end, since output can still be unread
  // when the child ends. Something the child started that keeps the pipe open therefore makes the
  // check time out.
  while (ended.get() >= 0 && (!exited || output_open) && Clock::now() < deadline) {
    pollfd watched[2] = {{output.get(), POLLIN, 0}, {ended.get(), POLLIN, 0}};
    // poll gets just the entries still of interest, as a finished one would report ready at once
    // each time: both, the pipe alone, or, from `&watched[1]`, the pidfd alone.
    pollfd* first = output_open ? &watched[0] : &watched[1];
    const nfds_t count = (output_open ? 1 : 0) + (exited ? 0 : 1);
    // After EINTR each `revents` is still 0, so the round does nothing and the loop checks the
    // deadline again.
    if (::poll(first, count, milliseconds_until(deadline)) < 0 && errno != EINTR) break;
    if (output_open && watched[0].revents != 0) {
      char piece[1024];
      const ssize_t length = ::read(output.get(), piece, sizeof piece);
      // With 4000 bytes held, a piece of 96 still fits and one of 97 ends the check.
      if (length > 0 && printed.size() + static_cast<std::size_t>(length) <= kMaxSelfCheckOutput) {
        printed.append(piece, static_cast<std::size_t>(length));
      } else if (length == 0 || (length < 0 && errno != EINTR && errno != EAGAIN)) {
        output_open = false;
      } else if (length > 0) {
        too_long = true;
        break;
      }
    }
    if (!exited && watched[1].revents != 0) exited = true;
  }
  const bool finished = exited && !output_open;
  // The child has not been waited for yet, so its process id cannot have passed to another
  // process, even if it has already ended.
  if (!finished) ::kill(child, SIGKILL);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (too_long) return failed("it printed more than an answer");
  // Without a pidfd the loop above never ran, and the child was killed at once.
  if (ended.get() < 0) return failed(std::string("it could not be watched: ") + std::strerror(watch_error));
  if (!finished) return failed("it did not answer within " + std::to_string(time_limit.count()) + " ms");
  if (WIFSIGNALED(status)) return failed("it ended with signal " + std::to_string(WTERMSIG(status)));
  if (WEXITSTATUS(status) != 0) return failed("it exited with status " + std::to_string(WEXITSTATUS(status)));
  return printed;
}

}  // namespace quarrow
