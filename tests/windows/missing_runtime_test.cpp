// Starts quarrow.exe where no WebView2 runtime is installed (Wine has none) and plays the user:
// finds the program's message box, reads it, presses OK and checks how the program ends.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <iterator>
#include <optional>
#include <string>

#include "app/start.h"

namespace quarrow {
namespace {

constexpr DWORD kPollMilliseconds = 100;
constexpr auto kBoxTimeLimit = std::chrono::seconds(60);
// Counts from the press on OK, apart from the time allowed for the box to appear.
constexpr DWORD kExitTimeLimitMilliseconds = 30'000;
// The static text of a message box.
constexpr int kMessageBoxTextId = 0xFFFF;

// The program, as Wine's drive Z: names the build's path.
std::wstring program_path() {
  // "/build/quarrow.exe" becomes "Z:\build\quarrow.exe". The path has to be absolute and in ASCII,
  // since each char is widened by itself.
  std::string unix_path = QUARROW_TEST_APP;
  std::wstring path = L"Z:";
  for (char c : unix_path) path.push_back(c == '/' ? L'\\' : static_cast<wchar_t>(c));
  return path;
}

std::wstring text_of(HWND window, int control) {
  // Longer text is cut at 1023 characters, and a control that does not exist gives an empty
  // string.
  wchar_t text[1024] = {};
  GetDlgItemTextW(window, control, text, static_cast<int>(std::size(text)));
  return text;
}

// Carries the wanted process in and the window out through the LPARAM of EnumWindows, whose
// callback is a plain function pointer and so cannot capture anything.
struct Search {
  DWORD process_id;
  HWND found;
};

// A visible top-level dialog of `process_id` with the title "Quarrow".
HWND find_message_box(DWORD process_id) {
  Search search{process_id, nullptr};
  EnumWindows(
      [](HWND window, LPARAM parameter) -> BOOL {
        auto* search = reinterpret_cast<Search*>(parameter);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        wchar_t title[64] = {};
        wchar_t window_class[64] = {};
        GetWindowTextW(window, title, static_cast<int>(std::size(title)));
        GetClassNameW(window, window_class, static_cast<int>(std::size(window_class)));
        // #32770 is the window class of standard dialogs, message boxes included. The process
        // check keeps out a dialog of the same title from another program. TRUE goes on to the
        // next window, FALSE stops at the first match.
        if (owner != search->process_id || std::wstring(title) != L"Quarrow" ||
            std::wstring(window_class) != L"#32770" || !IsWindowVisible(window)) {
          return TRUE;
        }
        search->found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  // Null when nothing matched. The return value of EnumWindows is no guide, as it is FALSE also
  // when the callback stops the search.
  return search.found;
}

class RunningProgram {
 public:
  RunningProgram() {
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    std::wstring command_line = L"\"" + program_path() + L"\"";
    started_ = CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                              &process_) != FALSE;
  }
  ~RunningProgram() {
    // After a failed start there are no handles to wait on or close.
    if (!started_) return;
    // Never left behind, whatever the test saw.
    if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(process_.hProcess, 1);
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
  }
  // The destructor closes the handles, so a copy would close them a second time.
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  bool started() const { return started_; }
  DWORD id() const { return process_.dwProcessId; }
  bool running() const { return WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT; }
  // Gives nullopt if the program is still running when the limit is over; a limit of 0 only looks,
  // without waiting.
  std::optional<DWORD> exit_status(DWORD time_limit_milliseconds) const {
    if (WaitForSingleObject(process_.hProcess, time_limit_milliseconds) != WAIT_OBJECT_0) return std::nullopt;
    DWORD status = 0;
    GetExitCodeProcess(process_.hProcess, &status);
    return status;
  }

 private:
  PROCESS_INFORMATION process_{};
  bool started_ = false;
};

TEST(MissingWebView2Runtime, TheProgramNamesTheRuntimeAndWhereToGetItThenFails) {
  RunningProgram program;
  ASSERT_TRUE(program.started()) << "cannot start the program (error " << GetLastError() << ")";

  HWND box = nullptr;
  const auto deadline = std::chrono::steady_clock::now() + kBoxTimeLimit;
  // Stops early once the program has ended, so a crash at the start is reported at once with its
  // status and not after a minute.
  while (box == nullptr && program.running() && std::chrono::steady_clock::now() < deadline) {
    box = find_message_box(program.id());
    if (box == nullptr) Sleep(kPollMilliseconds);
  }
  ASSERT_NE(box, nullptr) << (program.running() ? std::string("no message box appeared")
                                                : "the program ended without one, with status " +
                                                      std::to_string(program.exit_status(0).value_or(0)));

  const std::wstring text = text_of(box, kMessageBoxTextId);
  EXPECT_NE(text.find(L"Microsoft Edge WebView2 Runtime"), std::wstring::npos);
  EXPECT_NE(text.find(L"https://developer.microsoft.com/microsoft-edge/webview2/"), std::wstring::npos);
  // The program waits for the user.
  EXPECT_TRUE(program.running());

  // Posts what a click on OK sends: the button's id in the low word, BN_CLICKED in the high word
  // and the button's handle. Posting returns without waiting for the program to handle it.
  PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
  // A program that does not end in time gives nullopt, which equals no status and so fails here
  // too.
  EXPECT_EQ(program.exit_status(kExitTimeLimitMilliseconds), static_cast<DWORD>(kStartFailureExitStatus));
}

}  // namespace
}  // namespace quarrow
