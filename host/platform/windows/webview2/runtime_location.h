#pragma once

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quarrow::webview2 {

// Where the installed (Evergreen) WebView2 runtime registers itself: the client-state key of its
// product, whose value kRuntimeFolderValue names the runtime's version folder
// ("...\EdgeWebView\Application\<version>").
inline constexpr std::wstring_view kRuntimeClientStateKey =
    L"SOFTWARE\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
inline constexpr std::wstring_view kRuntimeClientStateKey32 =
    L"SOFTWARE\\WOW6432Node\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
inline constexpr std::wstring_view kRuntimeFolderValue = L"EBWebView";
// The client DLL inside the version folder.
inline constexpr std::wstring_view kRuntimeClientDll = L"EBWebView\\x64\\EmbeddedBrowserWebView.dll";

using RuntimeVersion = std::array<unsigned, 4>;

struct RuntimeLocation {
  RuntimeVersion version;
  std::wstring client_dll;
};

// "120.0.2210.91" -> {120, 0, 2210, 91}; nullopt unless four dot-separated decimal numbers.
std::optional<RuntimeVersion> parse_runtime_version(std::wstring_view text);

// Chooses the runtime among the version folders the registry names (per-machine and per-user
// installations, in any order; empty for a key or value that is missing): the highest version
// whose client DLL `file_exists`. A folder's version is its last path component; a folder without
// one, and version 0.0.0.0 (what an uninstalled runtime leaves), are skipped. nullopt when no runtime is
// installed.
std::optional<RuntimeLocation> choose_runtime(std::span<const std::wstring> registered_folders,
                                              const std::function<bool(const std::wstring& path)>& file_exists);

}  // namespace quarrow::webview2
