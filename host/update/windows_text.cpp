/*
 * Converts between UTF-8 and UTF-16 by calling the Windows API twice, first for the length and
 * then for the text, and words system errors with the same conversion.
 */
#include "update/windows_text.h"

#include <windows.h>

namespace quarrow {

std::wstring to_wide(std::string_view text) {
  // The API treats an input length of 0 as an error, so empty text is answered here.
  if (text.empty()) return {};
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

std::string to_utf8(std::wstring_view text) {
  if (text.empty()) return {};
  const int length =
      ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), length, nullptr, nullptr);
  return narrow;
}

std::string last_error_text(std::string_view what) {
  // Read first, because later calls may overwrite the thread's last error.
  const DWORD error = ::GetLastError();
  wchar_t* description = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
      reinterpret_cast<wchar_t*>(&description), 0, nullptr);
  std::wstring_view text(description, length);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L'.')) text.remove_suffix(1);
  // Without a description, code 5 reads "error 5". The text is copied here, before the buffer it
  // points into is freed.
  std::string message = std::string(what) + ": " + (text.empty() ? "error " + std::to_string(error) : to_utf8(text));
  ::LocalFree(description);
  return message;
}

}  // namespace quarrow
