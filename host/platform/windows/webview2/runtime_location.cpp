/*
 * Picks the newest usable runtime among candidate folders. It reads neither registry nor disk: the
 * caller supplies the folders and the file test, and the version comes from the folder's name.
 */
#include "platform/windows/webview2/runtime_location.h"

#include <string>

namespace quarrow::webview2 {
namespace {

// The limit of 9 digits keeps the value at 999999999 or less, so the unsigned arithmetic cannot
// overflow.
std::optional<unsigned> parse_number(std::wstring_view digits) {
  if (digits.empty() || digits.size() > 9) return std::nullopt;
  unsigned value = 0;
  for (wchar_t c : digits) {
    if (c < L'0' || c > L'9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - L'0');
  }
  return value;
}

std::wstring_view without_trailing_separators(std::wstring_view path) {
  while (!path.empty() && (path.back() == L'\\' || path.back() == L'/')) path.remove_suffix(1);
  return path;
}

}  // namespace

std::optional<RuntimeVersion> parse_runtime_version(std::wstring_view text) {
  RuntimeVersion version{};
  for (std::size_t part = 0; part < version.size(); ++part) {
    std::size_t dot = text.find(L'.');
    bool last = part + 1 == version.size();
    // Parts before the last need a dot after them and the last must have none: "1.2.3" fails at
    // part 2, "1.2.3.4.5" at part 3.
    if (last != (dot == std::wstring_view::npos)) return std::nullopt;
    auto number = parse_number(text.substr(0, dot));
    if (!number) return std::nullopt;
    version[part] = *number;
    text = last ? std::wstring_view() : text.substr(dot + 1);
  }
  return version;
}

std::optional<RuntimeLocation> choose_runtime(std::span<const std::wstring> registered_folders,
                                              const std::function<bool(const std::wstring& path)>& file_exists) {
  std::optional<RuntimeLocation> chosen;
  for (const std::wstring& registered : registered_folders) {
    std::wstring_view folder = without_trailing_separators(registered);
    std::size_t separator = folder.find_last_of(L"\\/");
    if (separator == std::wstring_view::npos) continue;
    auto version = parse_runtime_version(folder.substr(separator + 1));
    if (!version || *version == RuntimeVersion{} || (chosen && *version <= chosen->version)) continue;
    std::wstring dll = std::wstring(folder).append(1, L'\\').append(kRuntimeClientDll);
    // A newer version without its DLL leaves the previous choice in place.
    if (file_exists(dll)) chosen = RuntimeLocation{*version, std::move(dll)};
  }
  return chosen;
}

}  // namespace quarrow::webview2
