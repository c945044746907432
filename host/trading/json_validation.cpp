/*
 * Decides whether a text is well-formed UTF-8 and exactly one JSON value. The grammar check moves
 * a single cursor forward through the bytes and never backs up; each helper consumes what it
 * recognises and returns false at the first violation, which ends the whole check. Helpers test
 * the cursor against the end before reading, so the text needs no terminating null.
 */
#include "trading/json_validation.h"

#include <simdjson.h>

#include <vector>

#include "base/ascii.h"

namespace quarrow {
namespace {

// The JSON grammar without building anything: no numbers are converted and no strings copied,
// which keeps multi-megabyte answers cheap. Containers are tracked on a heap stack, so deep
// nesting cannot exhaust the thread's stack.
class JsonGrammar {
 public:
  // Borrows the bytes of `text`, which must stay alive and unchanged during the scan.
  explicit JsonGrammar(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  bool accepts() {
    skip_white_space();
    if (!value()) return false;
    skip_white_space();
    // Anything left over means failure. For `01`, number() stops after the 0 and the remaining 1
    // is caught here.
    return p_ == end_;
  }

 private:
  static bool is_digit(char c) { return is_ascii_digit(c); }

  bool at(char c) const { return p_ < end_ && *p_ == c; }

  void skip_white_space() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }

  void skip_digits() {
    while (p_ < end_ && is_digit(*p_)) ++p_;
  }

  bool literal(std::string_view word) {
    // The length is compared first, so a text cut off at `tru` fails without a read past the end.
    if (static_cast<std::size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) return false;
    p_ += word.size();
    return true;
  }

  // Control bytes below 0x20 are refused inside a string. The unsigned cast matters where char is
  // signed: bytes of multi-byte characters would otherwise be negative and look like control
  // bytes.
  bool string() {
    if (!at('"')) return false;
    ++p_;
    while (true) {
      while (p_ < end_ && static_cast<unsigned char>(*p_) >= 0x20 && *p_ != '"' && *p_ != '\\') ++p_;
      if (p_ >= end_ || static_cast<unsigned char>(*p_) < 0x20) return false;
      if (*p_++ == '"') return true;
      if (p_ >= end_) return false;
      char escaped = *p_++;
      if (escaped == 'u') {
        for (int i = 0; i < 4; ++i, ++p_) {
          if (p_ >= end_ || !is_ascii_hex_digit(*p_)) return false;
        }
      } else if (std::string_view("\"\\/bfnrt").find(escaped) == std::string_view::npos) {
        return false;
      }
    }
  }

  bool number() {
    if (at('-')) ++p_;
    // A leading 0 ends the integer part, so `0.5` goes on to the fraction but `05` leaves the 5
    // unread for the caller to reject.
    if (at('0')) {
      ++p_;
    } else if (p_ < end_ && is_digit(*p_)) {
      skip_digits();
    } else {
      return false;
    }
    if (at('.')) {
      const char* digits = ++p_;
      skip_digits();
      if (p_ == digits) return false;
    }
    if (at('e') || at('E')) {
      ++p_;
      if (at('+') || at('-')) ++p_;
      const char* digits = p_;
      skip_digits();
      if (p_ == digits) return false;
    }
    return true;
  }

  // The colon after an object's key, and the white space around it.
  bool member_key() {
    if (!string()) return false;
    skip_white_space();
    if (!at(':')) return false;
    ++p_;
    skip_white_space();
    return true;
  }

  bool value() {
    // The closing brackets still awaited, innermost last: after `[{"a":` it holds ']' and then
    // '}'.
    std::vector<char> closers;
    while (true) {
      if (p_ >= end_) return false;
      switch (*p_) {
        case '{':
          ++p_;
          skip_white_space();
          if (at('}')) {
            ++p_;
            break;
          }
          closers.push_back('}');
          if (!member_key()) return false;
          // `continue` starts on the member's value, whereas `break` in this switch means a value
          // is complete and leads to the loop below.
          continue;
        case '[':
          ++p_;
          skip_white_space();
          if (at(']')) {
            ++p_;
            break;
          }
          closers.push_back(']');
          continue;
        case '"':
          if (!string()) return false;
          break;
        case 't':
          if (!literal("true")) return false;
          break;
        case 'f':
          if (!literal("false")) return false;
          break;
        case 'n':
          if (!literal("null")) return false;
          break;
        default:
          if (!number()) return false;
      }
      // After a value: close finished containers, then expect the next element or member.
      while (true) {
        if (closers.empty()) return true;
        skip_white_space();
        if (at(closers.back())) {
          ++p_;
          closers.pop_back();
          continue;
        }
        if (!at(',')) return false;
        ++p_;
        skip_white_space();
        // After a comma an object needs another key and an array another value, so the trailing
        // commas in `{"a":1,}` and `[1,]` both fail.
        if (closers.back() == '}' && !member_key()) return false;
        break;
      }
    }
  }

  const char* p_;
  const char* end_;
};

}  // namespace

bool is_valid_json(std::string_view text) {
  // The encoding is checked first because the grammar lets every byte from 0x80 up pass inside
  // strings.
  return simdjson::validate_utf8(text.data(), text.size()) && JsonGrammar(text).accepts();
}

}  // namespace quarrow
