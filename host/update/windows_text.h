#pragma once

#include <string>
#include <string_view>

// Text between the updater's UTF-8 strings and the Windows API's UTF-16 (Windows only).
namespace quarrow {

std::wstring to_wide(std::string_view text);
std::string to_utf8(std::wstring_view text);

// `what`, ": " and the system's description of the calling thread's last error.
std::string last_error_text(std::string_view what);

}  // namespace quarrow
