#pragma once

#include <string>
#include <string_view>
#include <variant>

namespace quarrow {

// Why a text could not be converted; never contains the text itself.
struct EncodingError {
  std::string description;
};

// UTF-16 code units to UTF-8. Refuses unpaired surrogates.
std::variant<std::string, EncodingError> utf16_to_utf8(std::u16string_view utf16);

// UTF-8 to UTF-16 little-endian bytes, without a terminator. Refuses invalid UTF-8 (overlong
// forms, encoded surrogates, code points above U+10FFFF, truncated sequences).
std::variant<std::string, EncodingError> utf8_to_utf16le(std::string_view utf8);

// UTF-16 little-endian bytes to UTF-8. Refuses an odd number of bytes and unpaired surrogates.
std::variant<std::string, EncodingError> utf16le_to_utf8(std::string_view bytes);

}  // namespace quarrow
