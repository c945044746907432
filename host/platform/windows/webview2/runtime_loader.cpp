/*
 * Finds the installed WebView2 runtime through the registry and starts an environment straight
 * from its client DLL. The folders read from the registry go to choose_runtime, and the location
 * it picks is what create_environment loads. Failures up to the start come back as a Result; later
 * ones arrive only as the HRESULT given to the callback.
 */
#include "platform/windows/webview2/runtime_loader.h"

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace quarrow::webview2 {
namespace {

// Returns an empty text when the value is missing, is not a plain string or cannot be read. The
// first call asks for the size in bytes, the second fetches the text; if the value grew in
// between, the second call fails.
std::wstring registry_text(HKEY root, std::wstring_view key, std::wstring_view value) {
  const std::wstring key_name(key);
  const std::wstring value_name(value);
  DWORD bytes = 0;
  if (RegGetValueW(root, key_name.c_str(), value_name.c_str(), RRF_RT_REG_SZ, nullptr, nullptr, &bytes) !=
      ERROR_SUCCESS) {
    return {};
  }
  std::wstring text(bytes / sizeof(wchar_t), L'\0');
  if (RegGetValueW(root, key_name.c_str(), value_name.c_str(), RRF_RT_REG_SZ, nullptr, text.data(), &bytes) !=
      ERROR_SUCCESS) {
    return {};
  }
  // The size counts the terminator: "1.2" takes 8 bytes, thus 4 characters, and the loop below
  // cuts it back to 3.
  text.resize(bytes / sizeof(wchar_t));
  while (!text.empty() && text.back() == L'\0') text.pop_back();
  return text;
}

// A path whose attributes cannot be read counts as no file, and so does a directory.
bool is_file(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// "0x80004005" has 10 characters, which with the terminator fill the 11 bytes exactly.
std::string hresult_text(HRESULT result) {
  std::array<char, 11> hex{};
  std::snprintf(hex.data(), hex.size(), "0x%08lx", static_cast<unsigned long>(result));
  return hex.data();
}

}  // namespace

std::optional<RuntimeLocation> find_installed_runtime() {
  const std::vector<std::wstring> folders{
      registry_text(HKEY_LOCAL_MACHINE, kRuntimeClientStateKey32, kRuntimeFolderValue),
      registry_text(HKEY_LOCAL_MACHINE, kRuntimeClientStateKey, kRuntimeFolderValue),
      registry_text(HKEY_CURRENT_USER, kRuntimeClientStateKey, kRuntimeFolderValue),
  };
  return choose_runtime(folders, is_file);
}

Result<void> create_environment(const RuntimeLocation& runtime, const std::wstring& user_data_folder,
                                ICoreWebView2EnvironmentOptions* options, EnvironmentCreated created) {
  // Kept loaded for the life of the process: the runtime's objects live in it.
  HMODULE client = LoadLibraryW(runtime.client_dll.c_str());
  if (client == nullptr) return failed("cannot load the WebView2 runtime (error " + std::to_string(GetLastError()) + ")");
  auto create = reinterpret_cast<CreateWebViewEnvironmentWithOptionsInternal>(
      reinterpret_cast<void*>(GetProcAddress(client, kCreateEnvironmentExport)));
  if (create == nullptr) return failed("the WebView2 runtime has no environment to offer");
  auto handler = make_handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
      [created = std::move(created)](HRESULT result, ICoreWebView2Environment* environment) -> HRESULT {
        // A failed result is passed on too, so the callback has to check it before using the
        // environment.
        created(result, environment);
        return S_OK;
      });
  HRESULT started = create(true, kInstalledRuntime, user_data_folder.c_str(), options, handler.get());
  if (FAILED(started)) return failed("the WebView2 runtime did not start (" + hresult_text(started) + ")");
  return {};
}

}  // namespace quarrow::webview2
