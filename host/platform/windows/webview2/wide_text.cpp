/*
 * Converts between the program's UTF-8 and Windows' UTF-16, and passes strings to and from the
 * runtime in COM task memory.
 */
#include "platform/windows/webview2/wide_text.h"

#include <objbase.h>

#include <cstring>

#include "base/unicode.h"

namespace quarrow::webview2 {

std::wstring to_wide(std::string_view utf8) {
  auto bytes = utf8_to_utf16le(utf8);
  // Text that cannot be converted comes out empty, just like empty input.
  if (!bytes) return {};
  // Two bytes make one unit: 6 bytes give a length of 3.
  std::wstring wide(bytes->size() / 2, L'\0');
  std::memcpy(wide.data(), bytes->data(), wide.size() * sizeof(wchar_t));
  return wide;
}

std::string to_utf8(std::wstring_view wide) {
  auto text = utf16_to_utf8(std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), wide.size()));
  return text ? std::move(*text) : std::string();
}

// Takes ownership: the runtime's buffer is freed here and must not be used afterwards.
std::string take_runtime_text(LPWSTR text) {
  if (text == nullptr) return {};
  std::string utf8 = to_utf8(text);
  CoTaskMemFree(text);
  return utf8;
}

LPWSTR copy_for_runtime(std::wstring_view text) {
  // Leaves room for the terminator; whoever receives the copy frees it with CoTaskMemFree.
  auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, text.data(), text.size() * sizeof(wchar_t));
  copy[text.size()] = L'\0';
  return copy;
}

}  // namespace quarrow::webview2
