// The pass-through check of trading answers against a plain recursive reading of the JSON grammar
// (RFC 8259) with its own UTF-8 check; every text the host's JSON reader takes must pass as well.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/json_document.h"
#include "check.h"
#include "trading/json_validation.h"

namespace {

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    std::uint32_t code_point = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    }
    // C0 and C1 could only begin overlong forms, and F5 and above would pass U+10FFFF, so neither
    // range is a lead byte. A stray continuation byte, 80 to BF, is refused in the last branch.
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      code_point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      code_point = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      code_point = lead & 0x07;
    } else {
      return false;
    }
    // Compares what is left instead of adding to `i`, so a sequence cut off by the end is refused
    // before its bytes are read.
    if (text.size() - i < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      // Each continuation byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82 and ends as
      // 0x20AC.
      code_point = code_point << 6 | (next & 0x3F);
    }
    const std::uint32_t smallest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    // The lead byte alone does not settle this: E0 9F BF gives 0x7FF, which fits two bytes and is
    // refused as overlong, and ED A0 80 gives the surrogate 0xD800.
    if (code_point < smallest || code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

// Recursive descent over one shared position. A failed rule does not move `i_` back, because every
// caller gives up at once; an instance therefore reads its text only once.
class Grammar {
 public:
  explicit Grammar(std::string_view text) : text_(text) {}

  bool document() {
    space();
    if (!value()) return false;
    space();
    // Refuses whatever is left over. In "01" the number ends after the 0, and the remaining 1
    // fails here.
    return i_ == text_.size();
  }

 private:
  // The end of the text looks like a NUL, which begins no value, so `value` passes it on to
  // `number`, and that refuses it.
  char peek() const { return i_ < text_.size() ? text_[i_] : '\0'; }
  // Moves on only when the character matches, so callers can try one alternative after another.
  bool eat(char c) {
    if (i_ >= text_.size() || text_[i_] != c) return false;
    ++i_;
    return true;
  }
  void space() {
    while (i_ < text_.size() && std::string_view(" \t\n\r").find(text_[i_]) != std::string_view::npos) ++i_;
  }
  static bool digit(char c) { return c >= '0' && c <= '9'; }
  bool digits() {
    const std::size_t start = i_;
    while (i_ < text_.size() && digit(text_[i_])) ++i_;
    return i_ > start;
  }

  // Recursive: nesting is bounded by libFuzzer's input length (-max_len, 4096 by default).
  bool value() {
    switch (peek()) {
      case '{': return object();
      case '[': return array();
      case '"': return string();
      case 't': return word("true");
      case 'f': return word("false");
      case 'n': return word("null");
      default: return number();
    }
  }

  bool word(std::string_view w) {
    if (!text_.substr(i_).starts_with(w)) return false;
    i_ += w.size();
    return true;
  }

  bool number() {
    eat('-');
    if (!eat('0') && !digits()) return false;
    if (eat('.') && !digits()) return false;
    if (eat('e') || eat('E')) {
      if (!eat('+')) eat('-');
      if (!digits()) return false;
    }
    return true;
  }

  bool string() {
    if (!eat('"')) return false;
    for (;;) {
      if (i_ >= text_.size()) return false;
      // Unsigned, so that bytes from 0x80 up are not taken for control characters where `char` is
      // signed. Whether they form UTF-8 is left to `is_utf8`.
      const auto c = static_cast<unsigned char>(text_[i_++]);
      if (c == '"') return true;
      if (c < 0x20) return false;
      if (c != '\\') continue;
      if (i_ >= text_.size()) return false;
      const char escape = text_[i_++];
      // Any four hex digits will do; surrogate escapes need not come in pairs.
      if (escape == 'u') {
        for (int k = 0; k < 4; ++k) {
          if (i_ >= text_.size() || !std::isxdigit(static_cast<unsigned char>(text_[i_]))) return false;
          ++i_;
        }
      } else if (std::string_view("\"\\/bfnrt").find(escape) == std::string_view::npos) {
        return false;
      }
    }
  }

  bool array() {
    eat('[');
    space();
    // The empty array is accepted only here. After a comma the loop demands a value, so "[1,]" is
    // refused.
    if (eat(']')) return true;
    for (;;) {
      space();
      if (!value()) return false;
      space();
      if (eat(']')) return true;
      if (!eat(',')) return false;
    }
  }

  bool object() {
    eat('{');
    space();
    if (eat('}')) return true;
    for (;;) {
      space();
      // Keys are not compared with each other, so repeated ones pass.
      if (!string()) return false;
      space();
      if (!eat(':')) return false;
      space();
      if (!value()) return false;
      space();
      if (eat('}')) return true;
      if (!eat(',')) return false;
    }
  }

  std::string_view text_;
  std::size_t i_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const bool valid = quarrow::is_valid_json(text);
  FUZZ_CHECK(valid == (is_utf8(text) && Grammar(text).document()), "the check agrees with the JSON grammar");
  // Holds in one direction only: the host's reader may refuse a text that passes the check.
  if (!quarrow::parse_json_document(text).is_discarded()) {
    FUZZ_CHECK(valid, "every text the host's JSON reader takes passes");
  }
  return 0;
}
