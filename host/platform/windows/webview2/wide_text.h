#pragma once

// Windows only.
#include <windows.h>

#include <string>
#include <string_view>

namespace quarrow::webview2 {

// UTF-8 to the system's UTF-16; invalid UTF-8 gives an empty text.
std::wstring to_wide(std::string_view utf8);

// The system's UTF-16 to UTF-8; unpaired surrogates give an empty text.
std::string to_utf8(std::wstring_view wide);

// A text the runtime handed out (CoTaskMemAlloc), in UTF-8, freed here; empty for nullptr.
std::string take_runtime_text(LPWSTR text);

// A copy of `text` in memory the runtime frees (CoTaskMemAlloc); nullptr when out of memory.
LPWSTR copy_for_runtime(std::wstring_view text);

}  // namespace quarrow::webview2
