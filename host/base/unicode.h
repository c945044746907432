#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace quarrow {

// Decodes the UTF-8 sequence at text[index] and advances index past it; nullopt, index unchanged,
// for an invalid sequence (overlong, encoded surrogate, beyond U+10FFFF, truncated).
std::optional<char32_t> next_code_point(std::string_view text, std::size_t& index);

bool is_valid_utf8(std::string_view text);

// Appends the UTF-8 form of a code point that is not a surrogate.
void append_utf8(std::string& out, char32_t code_point);

// Why a text could not be converted; never contains the text itself.
struct EncodingError {
  std::string description;
};

// UTF-16 code units to UTF-8. Refuses unpaired surrogates.
Result<std::string, EncodingError> utf16_to_utf8(std::u16string_view utf16);

// UTF-8 to UTF-16 little-endian bytes, without a terminator. Refuses invalid UTF-8.
Result<std::string, EncodingError> utf8_to_utf16le(std::string_view utf8);

// UTF-16 little-endian bytes to UTF-8. Refuses an odd number of bytes and unpaired surrogates.
Result<std::string, EncodingError> utf16le_to_utf8(std::string_view bytes);

}  // namespace quarrow
