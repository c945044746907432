/*
 * Converts text between UTF-8 and UTF-16, the latter as code units or as little-endian bytes.
 * UTF-8 is decoded solely by next_code_point, and the two little-endian conversions go through a
 * std::u16string, so validation sits in one place per direction. Malformed input ends a conversion
 * with an error; no replacement character is put in and no partial text is returned.
 */
#include "base/unicode.h"

#include <cstddef>
#include <cstdint>
#include <utility>

namespace quarrow {
namespace {

bool is_high_surrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

Result<std::u16string, EncodingError> utf8_to_utf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const auto code_point = next_code_point(utf8, i);
    // next_code_point leaves `i` alone on failure, so the message gives the first byte of the bad
    // sequence.
    if (!code_point) return failed(EncodingError{"invalid UTF-8 at byte " + std::to_string(i)});
    if (*code_point < 0x10000) {
      out += static_cast<char16_t>(*code_point);
    } else {
      // The 20 bits left after subtracting 0x10000 are split into two tens: U+1F600 gives offset
      // 0xF600, hence 0xD83D and 0xDE00.
      const char32_t offset = *code_point - 0x10000;
      out += static_cast<char16_t>(0xD800 + (offset >> 10));
      out += static_cast<char16_t>(0xDC00 + (offset & 0x3FF));
    }
  }
  return out;
}

std::string utf16_to_le_bytes(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size() * 2);
  for (const char16_t unit : utf16) {
    out += static_cast<char>(unit & 0xFF);
    out += static_cast<char>(unit >> 8);
  }
  return out;
}

// Checks only that the bytes form whole units; surrogate pairing is left to utf16_to_utf8.
Result<std::u16string, EncodingError> utf16_from_le_bytes(std::string_view bytes) {
  if (bytes.size() % 2 != 0) {
    return failed(EncodingError{"UTF-16 data of odd length (" + std::to_string(bytes.size()) + " bytes)"});
  }
  std::u16string out;
  out.reserve(bytes.size() / 2);
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    // The casts to an unsigned byte keep a signed char of 0x80 or more from setting the upper bits
    // of the unit.
    out += static_cast<char16_t>(static_cast<std::uint8_t>(bytes[i]) |
                                 (static_cast<std::uint8_t>(bytes[i + 1]) << 8));
  }
  return out;
}

}  // namespace

// Decodes the sequence at `index`, which must be below text.size(), and moves `index` past it. On
// failure `index` stays where it was, which the error position in utf8_to_utf16 relies on.
std::optional<char32_t> next_code_point(std::string_view text, std::size_t& index) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(index);
  if (lead < 0x80) {
    ++index;
    return lead;
  }
  // Sequence length, payload bits of the lead byte, smallest code point of that length.
  std::size_t length = 0;
  char32_t code_point = 0;
  char32_t minimum = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    code_point = lead & 0x1F;
    minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    code_point = lead & 0x0F;
    minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    code_point = lead & 0x07;
    minimum = 0x10000;
  } else {
    // A continuation byte (0x80 to 0xBF) or one of 0xF8 and above cannot start a sequence.
    return std::nullopt;
  }
  // Checked before the loop, so a sequence cut off by the end of the text is never read past it.
  if (text.size() - index < length) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(index + i) & 0xC0) != 0x80) return std::nullopt;
    code_point = (code_point << 6) | (byte(index + i) & 0x3F);
  }
  // The minimum refuses overlong forms: 0xC0 0x80 decodes to 0, below the 0x80 that two bytes
  // require. Surrogates are refused because UTF-8 may not encode them.
  if (code_point < minimum || code_point > 0x10FFFF || is_high_surrogate(code_point) ||
      is_low_surrogate(code_point)) {
    return std::nullopt;
  }
  index += length;
  return code_point;
}

bool is_valid_utf8(std::string_view text) {
  for (std::size_t index = 0; index < text.size();) {
    if (!next_code_point(text, index)) return false;
  }
  return true;
}

// Writes one to four bytes by size of the code point and checks nothing: the caller must rule out
// surrogates and values above 0x10FFFF, as utf16_to_utf8 does.
void append_utf8(std::string& out, char32_t code_point) {
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    out += static_cast<char>(0xC0 | (code_point >> 6));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    out += static_cast<char>(0xE0 | (code_point >> 12));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code_point >> 18));
    out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

Result<std::string, EncodingError> utf16_to_utf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    const char32_t unit = utf16[i];
    // The bounds test comes before the look at the next unit, so a high surrogate at the very end
    // counts as unpaired.
    const bool paired_high = is_high_surrogate(unit) && i + 1 < utf16.size() && is_low_surrogate(utf16[i + 1]);
    if ((is_high_surrogate(unit) && !paired_high) || is_low_surrogate(unit)) {
      return failed(EncodingError{"unpaired UTF-16 surrogate at code unit " + std::to_string(i)});
    }
    if (paired_high) {
      // Reverses the split: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200, which is U+1F600. The
      // extra increment then skips the low half, which would otherwise be reported as unpaired.
      append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (utf16[i + 1] - 0xDC00));
      ++i;
    } else {
      append_utf8(out, unit);
    }
  }
  return out;
}

Result<std::string, EncodingError> utf8_to_utf16le(std::string_view utf8) {
  auto utf16 = utf8_to_utf16(utf8);
  if (!utf16) return failed(std::move(utf16.error()));
  return utf16_to_le_bytes(*utf16);
}

Result<std::string, EncodingError> utf16le_to_utf8(std::string_view bytes) {
  auto utf16 = utf16_from_le_bytes(bytes);
  if (!utf16) return failed(std::move(utf16.error()));
  return utf16_to_utf8(*utf16);
}

}  // namespace quarrow
