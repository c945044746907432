/*
 * Finds the installed program, starts programs, and runs a program's self-check on Windows. Both
 * kinds of start go through one function, which either passes nothing on to the child or exactly
 * the three standard handles it is given. The self-check reads the child's output from a pipe by
 * polling, in turn with short waits for the child's end, until the child has ended and the pipe is
 * empty, the deadline passes or the output is too long. A child that has not ended is terminated
 * before its exit status is read.
 */
#include "update/process_control.h"

#include <windows.h>

#include <algorithm>

#include "update/windows_text.h"

namespace quarrow {
namespace {

constexpr std::size_t kMaxSelfCheckOutput = 4096;

// A handle closed when it goes out of scope.
class Handle {
 public:
  explicit Handle(HANDLE handle = nullptr) : handle_(handle) {}
  ~Handle() { reset(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  HANDLE get() const { return handle_; }
  void reset(HANDLE handle = nullptr) {
    // Both null and INVALID_HANDLE_VALUE count as no handle, since Windows functions differ in
    // which one they return on failure.
    if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
    handle_ = handle;
  }

 private:
  HANDLE handle_;
};

// The command line that starts `program` with `arguments` as written.
std::wstring command_line(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
  // The program is quoted because its path may hold spaces. The arguments are not, so "a b"
  // arrives as two.
  std::wstring line = L"\"" + program.wstring() + L"\"";
  for (const std::string& argument : arguments) line += L" " + to_wide(argument);
  return line;
}

// Starts `program` with `arguments` into `process`; the child inherits exactly `inherited`
// (standard input, output and error; nothing when empty).
Result<void> start_process(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                              const std::vector<HANDLE>& inherited, Handle& process) {
  // A local, mutable string, because CreateProcessW may write to the command line it is given.
  std::wstring line = command_line(program, arguments);
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  std::vector<char> attribute_buffer;
  // The attribute list keeps a pointer to these handles instead of a copy, so they and
  // `attribute_buffer` must live until the list is deleted after the start.
  std::vector<HANDLE> handles = inherited;
  if (!handles.empty()) {
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = handles[0];
    startup.StartupInfo.hStdOutput = handles[1];
    startup.StartupInfo.hStdError = handles[2];
    // Done after the three standard handles are assigned by position. The list is to name each
    // handle once, and the self-check passes NUL for both input and errors: {NUL, pipe, NUL}
    // becomes two entries.
    std::sort(handles.begin(), handles.end());
    handles.erase(std::unique(handles.begin(), handles.end()), handles.end());
    // The first call is expected to fail; it is made for the buffer size that it writes to `size`.
    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    attribute_buffer.resize(size);
    startup.lpAttributeList = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attribute_buffer.data());
    if (!::InitializeProcThreadAttributeList(startup.lpAttributeList, 1, 0, &size) ||
        !::UpdateProcThreadAttribute(startup.lpAttributeList, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles.data(),
                                     handles.size() * sizeof(HANDLE), nullptr, nullptr)) {
      return failed(last_error_text("could not start " + program.string()));
    }
  }
  PROCESS_INFORMATION started{};
  // The extended flag makes Windows read the attribute list; the other keeps a console from
  // showing up during a self-check.
  const DWORD flags = handles.empty() ? 0 : EXTENDED_STARTUPINFO_PRESENT | CREATE_NO_WINDOW;
  // Inheritance must be on for the handle list to work, and the list then limits it to those
  // handles. Without handles it is off.
  const bool created = ::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, handles.empty() ? FALSE : TRUE,
                                        flags, nullptr, nullptr, &startup.StartupInfo, &started);
  if (startup.lpAttributeList != nullptr) ::DeleteProcThreadAttributeList(startup.lpAttributeList);
  if (!created) return failed(last_error_text("could not start " + program.string()));
  ::CloseHandle(started.hThread);
  process.reset(started.hProcess);
  return {};
}

}  // namespace

InstalledProgram find_installed_program() {
  // A result as long as the buffer means that the path was cut short, so the buffer doubles from
  // 260 to 520, 1040 and on until the path fits.
  std::wstring path(MAX_PATH, L'\0');
  while (true) {
    const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  auto identity = identify_file(path);
  return {path, identity ? std::optional(*identity) : std::nullopt};
}

Result<void> check_startable(const std::filesystem::path& program) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(program, error)) return failed(program.string() + " cannot be started");
  return {};
}

Result<void> start_program(const ProgramStart& start) {
  // Closing this handle on return does not end the program.
  Handle process;
  return start_process(start.program, start.arguments, {}, process);
}

Result<std::string> run_self_check(const std::filesystem::path& program, std::chrono::milliseconds time_limit) {
  SECURITY_ATTRIBUTES inheritable{.nLength = sizeof(SECURITY_ATTRIBUTES), .lpSecurityDescriptor = nullptr, .bInheritHandle = TRUE};
  HANDLE reader = nullptr;
  HANDLE writer = nullptr;
  if (!::CreatePipe(&reader, &writer, &inheritable, 0)) return failed(last_error_text("could not make a pipe"));
  // Owned from here on, so each later return closes both ends. The read end is then made
  // non-inheritable, as it is for this process alone.
  Handle output(reader);
  Handle output_writer(writer);
  ::SetHandleInformation(reader, HANDLE_FLAG_INHERIT, 0);
  Handle nothing(::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                               OPEN_EXISTING, 0, nullptr));
  if (nothing.get() == INVALID_HANDLE_VALUE) return failed(last_error_text("could not open NUL"));

  Handle process;
  auto started = start_process(program, {std::string(kSelfCheckOption)},
                               {nothing.get(), output_writer.get(), nothing.get()}, process);
  // With our write end closed, the pipe breaks once the child's side is gone; the peek below then
  // fails and counts as nothing available.
  output_writer.reset();
  nothing.reset();
  if (!started) return failed("it could not be started: " + started.error());

  // The limit counts from after the start, so the time spent creating the process is not part of
  // it.
  const auto deadline = std::chrono::steady_clock::now() + time_limit;
  std::string printed;
  bool exited = false;
  bool too_long = false;
  // What the program printed is in the pipe once it has ended, even while something it started
  // keeps the pipe open: read what is there, and stop at its end.
  while (!too_long) {
    DWORD available = 0;
    // Peeking first keeps ReadFile from blocking past the deadline on an empty pipe.
    if (!::PeekNamedPipe(output.get(), nullptr, 0, nullptr, &available, nullptr)) available = 0;
    if (available > 0) {
      std::string piece(std::min<DWORD>(available, 1024), '\0');
      DWORD length = 0;
      if (!::ReadFile(output.get(), piece.data(), static_cast<DWORD>(piece.size()), &length, nullptr)) length = 0;
      // With 4090 bytes held, a piece of 6 is accepted and one of 7 ends the loop.
      too_long = printed.size() + length > kMaxSelfCheckOutput;
      printed.append(piece, 0, length);
      continue;
    }
    // Reached just when the pipe is empty. After the wait sees the child's end, one more round
    // drains what it printed last, and then this breaks.
    if (exited || std::chrono::steady_clock::now() >= deadline) break;
    // The pipe has no event of its own: look again after a short wait for the program's end.
    exited = ::WaitForSingleObject(process.get(), 10) == WAIT_OBJECT_0;
  }
  // Termination is only requested here, so the wait below must come before the exit status is
  // read.
  if (!exited) ::TerminateProcess(process.get(), 1);
  ::WaitForSingleObject(process.get(), INFINITE);
  DWORD status = 0;
  ::GetExitCodeProcess(process.get(), &status);
  if (too_long) return failed("it printed more than an answer");
  if (!exited) return failed("it did not answer within " + std::to_string(time_limit.count()) + " ms");
  if (status != 0) return failed("it exited with status " + std::to_string(status));
  return printed;
}

}  // namespace quarrow
