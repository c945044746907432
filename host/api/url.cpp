/*
 * Parses URL text, absolute or relative to a base, into a Url, and writes a Url back as full text
 * or as an origin. parse_url cleans the input, turns the base into a segment-list record, runs
 * BasicUrlParser over the bytes and flattens the resulting record into a Url. The parser's state
 * handlers share one cursor, one scratch buffer and the record being built, so each must leave
 * them as the next state expects. Hosts pass through one normalising step, which lower-cases names
 * and rewrites IPv4 and IPv6 addresses in a single form. Any failure surfaces as an empty optional
 * and no partial record escapes.
 */
#include "api/url.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>
#include <vector>

#include "base/ascii.h"
#include "base/unicode.h"

namespace quarrow {
namespace {

// Lies outside 0 to 255, so it can't collide with an input byte; this is why the state handlers
// take an int rather than a char.
constexpr int kEof = -1;

// The comparison is case-sensitive and relies on the parser having lower-cased the scheme.
bool is_special_scheme(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" ||
         scheme == "ftp" || scheme == "file";
}

// Without a default the result is empty, which equals no number, so port() then keeps whatever
// port was written.
std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

// ---- Percent-encoding ----

enum class EncodeSet { kC0Control, kFragment, kQuery, kSpecialQuery, kPath, kUserinfo };

// The query, path and userinfo sets nest, each adding to the one before; the fragment set stands
// apart, leaving '#' alone but adding '`'. '%' is in none of them, so an escape already in the
// input, such as "%20", passes through and isn't encoded twice.
bool in_encode_set(unsigned char c, EncodeSet set) {
  // Controls, DEL and every non-ASCII byte are encoded whatever the set, so the cases below only
  // decide on printable ASCII.
  if (c < 0x20 || c > 0x7E) return true;
  const auto in_query_set = [c] { return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>'; };
  const auto in_path_set = [&] { return in_query_set() || c == '?' || c == '`' || c == '{' || c == '}'; };
  switch (set) {
    case EncodeSet::kC0Control:
      return false;
    case EncodeSet::kFragment:
      return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
    case EncodeSet::kQuery:
      return in_query_set();
    case EncodeSet::kSpecialQuery:
      return in_query_set() || c == '\'';
    case EncodeSet::kPath:
      return in_path_set();
    case EncodeSet::kUserinfo:
      return in_path_set() || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' ||
             (c >= '[' && c <= '^') || c == '|';
  }
  return true;
}

void append_percent_encoded(std::string& out, unsigned char c, EncodeSet set) {
  if (!in_encode_set(c, set)) {
    out += static_cast<char>(c);
    return;
  }
  out += '%';
  out += kUpperHexDigits[c >> 4];
  out += kUpperHexDigits[c & 0x0F];
}

void append_percent_encoded(std::string& out, std::string_view text, EncodeSet set) {
  for (const char c : text) append_percent_encoded(out, static_cast<unsigned char>(c), set);
}

// A '%' without two hex digits after it is kept as it is: "%41b" gives "Ab", while "%4" stays
// "%4". The result may hold any byte, NUL and '/' included, so callers must check it after
// decoding.
std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && is_ascii_hex_digit(text[i + 1]) &&
        is_ascii_hex_digit(text[i + 2])) {
      out += static_cast<char>(hex_digit_value(text[i + 1]) * 16 + hex_digit_value(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// ---- Hosts ----

bool is_forbidden_host_code_point(char c) {
  // '%' is missing here because an opaque host may keep its escapes; the domain check below adds
  // it.
  switch (c) {
    case '\0': case '\t': case '\n': case '\r': case ' ': case '#': case '/': case ':': case '<':
    case '>': case '?': case '@': case '[': case '\\': case ']': case '^': case '|':
      return true;
    default:
      return false;
  }
}

// Meant for text that is already decoded. A '%' still present then is a malformed or doubled
// escape: "a%2541" decodes to "a%41" and is refused.
bool is_forbidden_domain_code_point(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return is_forbidden_host_code_point(c) || byte <= 0x1F || c == '%' || byte == 0x7F;
}

// The result has at least one part, even for empty text, so callers may use back() unchecked. A
// trailing dot yields an empty last part. The parts are views and must not outlive the text.
std::vector<std::string_view> split_on_dots(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = text.find('.', start);
    if (dot == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, dot - start));
    start = dot + 1;
  }
}

// Values above 2^32 - 1 are clamped to 2^32: every such value makes the address invalid.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view part) {
  // An empty part is not zero, which makes "1..2" invalid.
  if (part.empty()) return std::nullopt;
  int radix = 10;
  if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
    part.remove_prefix(2);
    radix = 16;
  } else if (part.size() >= 2 && part[0] == '0') {
    // A lone "0" doesn't come here and is read as decimal. In "010" the rest is octal, giving 8,
    // and "08" fails because 8 is no octal digit. A bare "0x" has no digits left and counts as 0.
    part.remove_prefix(1);
    radix = 8;
  }
  constexpr std::uint64_t kTooLarge = std::uint64_t{1} << 32;
  std::uint64_t value = 0;
  for (const char c : part) {
    const bool valid = radix == 16 ? is_ascii_hex_digit(c) : (c >= '0' && c < '0' + radix);
    if (!valid) return std::nullopt;
    // Clamping at each digit keeps the value at or below 2^32, so the next multiplication fits in
    // 64 bits however long the part is.
    value = std::min(value * radix + static_cast<std::uint64_t>(hex_digit_value(c)), kTooLarge);
  }
  return value;
}

// Decides whether a host must be an IPv4 address. Once it says yes, a failed parse_ipv4 fails the
// host rather than falling back to a name. One trailing dot is ignored.
bool ends_in_a_number(std::string_view domain) {
  auto parts = split_on_dots(domain);
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  const std::string_view last = parts.back();
  if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos) return true;
  return parse_ipv4_number(last).has_value();
}

// Accepts one to four numbers, the last of which fills all the bytes the others leave. "127.1" has
// one leading number, so 1 may take up to 24 bits and the address becomes 127 << 24 plus 1, which
// is 127.0.0.1.
std::optional<std::uint32_t> parse_ipv4(std::string_view domain) {
  auto parts = split_on_dots(domain);
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return std::nullopt;
  std::vector<std::uint64_t> numbers;
  for (const std::string_view part : parts) {
    const auto number = parse_ipv4_number(part);
    if (!number) return std::nullopt;
    numbers.push_back(*number);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) return std::nullopt;
  }
  const std::size_t leading = numbers.size() - 1;
  // The limit is 2^32 for a lone number and 256 when there are four. A value clamped to 2^32 by
  // parse_ipv4_number fails in each case.
  if (numbers.back() >= (std::uint64_t{1} << (8 * (4 - leading)))) return std::nullopt;
  std::uint64_t address = numbers.back();
  for (std::size_t i = 0; i < leading; ++i) address += numbers[i] << (8 * (3 - i));
  return static_cast<std::uint32_t>(address);
}

std::string serialize_ipv4(std::uint32_t address) {
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xFF);
    if (shift != 0) out += '.';
  }
  return out;
}

using Ipv6Address = std::array<std::uint16_t, 8>;

// Takes the text between the brackets. Pieces are stored from the left as they are read; if "::"
// occurred, those after it are moved to the right end afterwards.
std::optional<Ipv6Address> parse_ipv6(std::string_view input) {
  Ipv6Address address{};
  std::size_t piece_index = 0;
  std::optional<std::size_t> compress;
  std::size_t pointer = 0;
  // Reading past the end yields kEof, so the lookaheads below need no bounds checks of their own.
  const auto at = [&](std::size_t i) { return i < input.size() ? static_cast<unsigned char>(input[i]) : kEof; };

  if (at(pointer) == ':') {
    if (at(pointer + 1) != ':') return std::nullopt;
    pointer += 2;
    // Counts one zero piece for the "::" and remembers where the pieces after it begin.
    compress = ++piece_index;
  }
  while (at(pointer) != kEof) {
    // Protects the array writes below: a ninth piece, or a "::" after eight pieces, ends the parse
    // here.
    if (piece_index == 8) return std::nullopt;
    if (at(pointer) == ':') {
      if (compress) return std::nullopt;
      ++pointer;
      compress = ++piece_index;
      continue;
    }
    std::uint32_t value = 0;
    std::size_t length = 0;
    // A fifth hex digit is left unread and then fails the check for ':' or the end further down.
    while (length < 4 && is_ascii_hex_digit(at(pointer))) {
      value = value * 16 + hex_digit_value(at(pointer));
      ++pointer;
      ++length;
    }
    if (at(pointer) == '.') {
      if (length == 0) return std::nullopt;
      // The digits just read as hex were really the first decimal number of a dotted IPv4 tail, so
      // they are read again.
      pointer -= length;
      // The tail fills two pieces, so it can start at index 6 at the latest.
      if (piece_index > 6) return std::nullopt;
      int numbers_seen = 0;
      while (at(pointer) != kEof) {
        std::optional<std::uint32_t> ipv4_piece;
        if (numbers_seen > 0) {
          if (at(pointer) != '.' || numbers_seen >= 4) return std::nullopt;
          ++pointer;
        }
        if (!is_ascii_digit(at(pointer))) return std::nullopt;
        while (is_ascii_digit(at(pointer))) {
          const auto digit = static_cast<std::uint32_t>(at(pointer) - '0');
          if (!ipv4_piece) {
            ipv4_piece = digit;
          } else if (*ipv4_piece == 0) {
            return std::nullopt;
          } else {
            ipv4_piece = *ipv4_piece * 10 + digit;
          }
          if (*ipv4_piece > 255) return std::nullopt;
          ++pointer;
        }
        // Two decimal numbers share a piece: 192 and then 168 give 192 * 256 + 168, or 0xC0A8. The
        // index moves on after the second and the fourth.
        address[piece_index] = static_cast<std::uint16_t>(address[piece_index] * 0x100 + *ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece_index;
      }
      if (numbers_seen != 4) return std::nullopt;
      // The inner loop ran to the end of the input, so a dotted tail can only come last.
      break;
    }
    if (at(pointer) == ':') {
      ++pointer;
      // Refuses a single trailing colon, as in "1:". In "1::" the next character is another colon,
      // so the loop goes on.
      if (at(pointer) == kEof) return std::nullopt;
    } else if (at(pointer) != kEof) {
      return std::nullopt;
    }
    address[piece_index] = static_cast<std::uint16_t>(value);
    ++piece_index;
  }
  if (compress) {
    // For "1::2" the 2 sits at index 2, compress is 2 and swaps is 1. The loop exchanges indexes 7
    // and 2, leaving 1, six zeros and 2. Going from the right keeps the moved pieces in order.
    std::size_t swaps = piece_index - *compress;
    piece_index = 7;
    while (piece_index != 0 && swaps > 0) {
      std::swap(address[piece_index], address[*compress + swaps - 1]);
      --piece_index;
      --swaps;
    }
  } else if (piece_index != 8) {
    return std::nullopt;
  }
  return address;
}

// Lower-case hex pieces; the first longest run of two or more zero pieces becomes "::".
std::string serialize_ipv6(const Ipv6Address& address) {
  std::optional<std::size_t> compress;
  // Starting at 1 leaves a single zero piece uncompressed, and the strict comparison below lets
  // the first of equal runs win.
  std::size_t longest = 1;
  for (std::size_t i = 0; i < 8;) {
    std::size_t run = 0;
    while (i + run < 8 && address[i + run] == 0) ++run;
    if (run > longest) {
      longest = run;
      compress = i;
    }
    i += run == 0 ? 1 : run;
  }
  std::string out = "[";
  bool ignore_zero = false;
  for (std::size_t i = 0; i < 8; ++i) {
    if (ignore_zero && address[i] == 0) continue;
    ignore_zero = false;
    if (compress == i) {
      // Past index 0 the previous piece has already written one colon, so a single one completes
      // the "::".
      out += i == 0 ? "::" : ":";
      ignore_zero = true;
      continue;
    }
    bool leading = true;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const int digit = (address[i] >> shift) & 0xF;
      // Leading zero digits are dropped except the last, so a zero piece outside the compressed
      // run prints as "0".
      if (leading && digit == 0 && shift != 0) continue;
      leading = false;
      out += kLowerHexDigits[digit];
    }
    if (i != 7) out += ':';
  }
  out += ']';
  return out;
}

// ASCII-only domain-to-ASCII: lower-cases the domain. Non-ASCII domains, and "xn--" labels (the
// ASCII form of a non-ASCII label), would need IDNA processing and are refused.
std::optional<std::string> domain_to_ascii(std::string_view domain) {
  std::string ascii;
  ascii.reserve(domain.size());
  for (const char c : domain) {
    if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
    ascii += to_ascii_lower(c);
  }
  if (ascii.empty()) return std::nullopt;
  // Runs on the lower-cased text, so "XN--" is caught as well.
  for (const std::string_view label : split_on_dots(ascii)) {
    if (label.starts_with("xn--")) return std::nullopt;
  }
  return ascii;
}

// The host of a non-special URL keeps its case and its escapes, and may be empty; only controls
// and non-ASCII bytes are encoded.
std::optional<std::string> parse_opaque_host(std::string_view input) {
  for (const char c : input) {
    if (is_forbidden_host_code_point(c)) return std::nullopt;
  }
  std::string out;
  append_percent_encoded(out, input, EncodeSet::kC0Control);
  return out;
}

// Returns the serialised host.
std::optional<std::string> parse_host(std::string_view input, bool is_opaque) {
  if (input.starts_with('[')) {
    if (!input.ends_with(']')) return std::nullopt;
    // The two tests above need two different characters, so the input has at least two and the
    // length can't wrap.
    const auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return std::nullopt;
    return serialize_ipv6(*address);
  }
  if (is_opaque) return parse_opaque_host(input);
  // Decoding comes first so that "ex%61mple.com" and "example.com" give the same host.
  auto domain = domain_to_ascii(percent_decode(input));
  if (!domain) return std::nullopt;
  // Must follow the decoding: "%2F" has become '/' by now, which would otherwise end up inside the
  // host and shift where the path begins when the URL is read again.
  for (const char c : *domain) {
    if (is_forbidden_domain_code_point(c)) return std::nullopt;
  }
  if (ends_in_a_number(*domain)) {
    const auto address = parse_ipv4(*domain);
    if (!address) return std::nullopt;
    return serialize_ipv4(*address);
  }
  return domain;
}

// ---- Paths ----

bool is_windows_drive_letter(std::string_view text) {
  return text.size() == 2 && is_ascii_alpha(text[0]) && (text[1] == ':' || text[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view text) {
  return is_windows_drive_letter(text) && text[1] == ':';
}

bool starts_with_windows_drive_letter(std::string_view text) {
  if (text.size() < 2 || !is_windows_drive_letter(text.substr(0, 2))) return false;
  if (text.size() == 2) return true;
  const char third = text[2];
  // What follows must end the segment: "C:/x" starts with a drive letter, "C:x" does not.
  return third == '/' || third == '\\' || third == '?' || third == '#';
}

bool equals_ascii_case_insensitive(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (to_ascii_lower(a[i]) != to_ascii_lower(b[i])) return false;
  }
  return true;
}

// The path state leaves "%2e" undecoded, so the escaped spellings must be recognised here and
// below; otherwise "%2e%2e" would survive as an ordinary segment.
bool is_single_dot_segment(std::string_view segment) {
  return segment == "." || equals_ascii_case_insensitive(segment, "%2e");
}

bool is_double_dot_segment(std::string_view segment) {
  return segment == ".." || equals_ascii_case_insensitive(segment, ".%2e") ||
         equals_ascii_case_insensitive(segment, "%2e.") ||
         equals_ascii_case_insensitive(segment, "%2e%2e");
}

// ---- URL record and its conversion from and to Url ----

// The standard's URL record: the path is a list of segments unless it is opaque.
struct UrlRecord {
  std::string scheme;
  std::string username;
  std::string password;
  std::optional<std::string> host;
  // Empty when no port was given or when it is the scheme's default.
  std::optional<std::uint16_t> port;
  std::vector<std::string> path;
  // When set, `path` is unused and dot segments have no meaning.
  std::optional<std::string> opaque_path;
  // An empty string stands for a bare "?" and is written back; absent means there was none. The
  // fragment works the same way.
  std::optional<std::string> query;
  std::optional<std::string> fragment;

  bool is_special() const { return is_special_scheme(scheme); }

  void shorten_path() {
    if (scheme == "file" && path.size() == 1 && is_normalized_windows_drive_letter(path[0])) return;
    if (!path.empty()) path.pop_back();
  }
};

UrlRecord to_record(const Url& url) {
  UrlRecord record{url.scheme, url.username, url.password, url.host, url.port, {}, {}, url.query, url.fragment};
  if (url.opaque_path) {
    record.opaque_path = url.path;
    return record;
  }
  // A hierarchical path is "" or "/" followed by the segments joined with '/'.
  if (url.path.empty()) return record;
  // Skips the leading '/'. "/" gives one empty segment and "/a/" gives "a" and an empty one, which
  // to_url joins back to the same text.
  std::size_t start = 1;
  for (;;) {
    const std::size_t slash = url.path.find('/', start);
    // Without a further slash the count is npos minus start, which substr cuts to the end of the
    // text.
    record.path.push_back(url.path.substr(start, slash - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return record;
}

Url to_url(UrlRecord record) {
  Url url;
  url.scheme = std::move(record.scheme);
  url.username = std::move(record.username);
  url.password = std::move(record.password);
  url.host = std::move(record.host);
  url.port = record.port;
  if (record.opaque_path) {
    url.path = std::move(*record.opaque_path);
    url.opaque_path = true;
  } else {
    for (const std::string& segment : record.path) url.path += '/' + segment;
  }
  url.query = std::move(record.query);
  url.fragment = std::move(record.fragment);
  return url;
}

// ---- The basic URL parser's state machine (without state override) ----

class BasicUrlParser {
 public:
  // `base` may be null; otherwise it is only borrowed and must outlive run().
  BasicUrlParser(std::string input, const UrlRecord* base) : input_(std::move(input)), base_(base) {}

  // Feeds one byte at a time to the current state. A handler that wants the next state to see the
  // same byte steps the pointer back by one, which cancels the increment here. The record is moved
  // out at the end, so a parser runs once.
  std::optional<UrlRecord> run() {
    const auto size = static_cast<std::ptrdiff_t>(input_.size());
    for (;;) {
      // The cast matters where char is signed: byte 0xFF would otherwise read as -1, the value of
      // kEof.
      const int c = pointer_ < size ? static_cast<unsigned char>(input_[pointer_]) : kEof;
      if (!step(c)) return std::nullopt;
      // Tested after the step, so the end of input is itself a step and open components get
      // closed. A handler that stepped back at the end keeps the loop going, and the next state
      // sees kEof too.
      if (pointer_ >= size) return std::move(url_);
      ++pointer_;
    }
  }

 private:
  enum class State {
    kSchemeStart, kScheme, kNoScheme, kSpecialRelativeOrAuthority, kPathOrAuthority, kRelative,
    kRelativeSlash, kSpecialAuthoritySlashes, kSpecialAuthorityIgnoreSlashes, kAuthority, kHost,
    kPort, kFile, kFileSlash, kFileHost, kPathStart, kPath, kOpaquePath, kQuery, kFragment,
  };

  // Text after the current code point.
  std::string_view remaining() const {
    const auto next = static_cast<std::size_t>(pointer_ + 1);
    return next < input_.size() ? std::string_view(input_).substr(next) : std::string_view();
  }
  std::string_view from_pointer() const {
    return pointer_ < static_cast<std::ptrdiff_t>(input_.size())
               ? std::string_view(input_).substr(static_cast<std::size_t>(pointer_))
               : std::string_view();
  }
  bool base_is_file() const { return base_ != nullptr && base_->scheme == "file"; }
  // Depends on the scheme already being in url_; before that a backslash is an ordinary character.
  bool is_special_backslash(int c) const { return c == '\\' && url_.is_special(); }
  // EOF, '/', '?', '#', or '\' in a special URL: the end of an authority component.
  bool ends_authority(int c) const {
    return c == kEof || c == '/' || c == '?' || c == '#' || is_special_backslash(c);
  }
  void copy_base_authority() {
    url_.username = base_->username;
    url_.password = base_->password;
    url_.host = base_->host;
    url_.port = base_->port;
  }
  // Sets an empty query rather than none, so a bare "?" is kept, and replaces any query copied
  // from the base.
  void begin_query() {
    url_.query = "";
    state_ = State::kQuery;
  }
  void begin_fragment() {
    url_.fragment = "";
    state_ = State::kFragment;
  }

  // A false from any handler ends the whole parse as a failure.
  bool step(int c) {
    switch (state_) {
      case State::kSchemeStart: return scheme_start(c);
      case State::kScheme: return scheme(c);
      case State::kNoScheme: return no_scheme(c);
      case State::kSpecialRelativeOrAuthority: return special_relative_or_authority(c);
      case State::kPathOrAuthority: return path_or_authority(c);
      case State::kRelative: return relative(c);
      case State::kRelativeSlash: return relative_slash(c);
      case State::kSpecialAuthoritySlashes: return special_authority_slashes(c);
      case State::kSpecialAuthorityIgnoreSlashes: return special_authority_ignore_slashes(c);
      case State::kAuthority: return authority(c);
      case State::kHost: return host(c);
      case State::kPort: return port(c);
      case State::kFile: return file(c);
      case State::kFileSlash: return file_slash(c);
      case State::kFileHost: return file_host(c);
      case State::kPathStart: return path_start(c);
      case State::kPath: return path(c);
      case State::kOpaquePath: return opaque_path(c);
      case State::kQuery: return query(c);
      case State::kFragment: return fragment(c);
    }
    return false;
  }

  bool scheme_start(int c) {
    if (is_ascii_alpha(c)) {
      buffer_ += to_ascii_lower(static_cast<char>(c));
      state_ = State::kScheme;
    } else {
      state_ = State::kNoScheme;
      --pointer_;
    }
    return true;
  }

  bool scheme(int c) {
    if (is_ascii_alpha(c) || is_ascii_digit(c) || c == '+' || c == '-' || c == '.') {
      buffer_ += to_ascii_lower(static_cast<char>(c));
      return true;
    }
    if (c != ':') {
      // Not a scheme after all: start over as a relative reference.
      buffer_.clear();
      state_ = State::kNoScheme;
      // The increment in run() brings this to 0, so the input is read again from its first byte.
      pointer_ = -1;
      return true;
    }
    url_.scheme = std::move(buffer_);
    // A moved-from string has an unspecified value, so it is emptied explicitly before the next
    // state appends to it.
    buffer_.clear();
    if (url_.scheme == "file") {
      state_ = State::kFile;
    } else if (url_.is_special() && base_ != nullptr && base_->scheme == url_.scheme) {
      state_ = State::kSpecialRelativeOrAuthority;
    } else if (url_.is_special()) {
      state_ = State::kSpecialAuthoritySlashes;
    } else if (remaining().starts_with('/')) {
      state_ = State::kPathOrAuthority;
      // Steps over the slash just seen, so the next state looks at the byte after it.
      ++pointer_;
    } else {
      url_.opaque_path = "";
      state_ = State::kOpaquePath;
    }
    return true;
  }

  bool no_scheme(int c) {
    // A relative reference needs a base, and one with an opaque path has no segments to resolve
    // against, so there only a fragment is accepted.
    if (base_ == nullptr || (base_->opaque_path && c != '#')) return false;
    if (base_->opaque_path) {
      url_.scheme = base_->scheme;
      url_.opaque_path = base_->opaque_path;
      url_.query = base_->query;
      begin_fragment();
      return true;
    }
    state_ = base_->scheme == "file" ? State::kFile : State::kRelative;
    --pointer_;
    return true;
  }

  bool special_relative_or_authority(int c) {
    if (c == '/' && remaining().starts_with('/')) {
      state_ = State::kSpecialAuthorityIgnoreSlashes;
      ++pointer_;
    } else {
      state_ = State::kRelative;
      --pointer_;
    }
    return true;
  }

  bool path_or_authority(int c) {
    if (c == '/') {
      state_ = State::kAuthority;
    } else {
      state_ = State::kPath;
      --pointer_;
    }
    return true;
  }

  bool relative(int c) {
    // Must come before the backslash test, which asks url_ for its scheme.
    url_.scheme = base_->scheme;
    if (c == '/' || is_special_backslash(c)) {
      state_ = State::kRelativeSlash;
      return true;
    }
    copy_base_authority();
    // Starts from everything in the base but its fragment, so an empty reference yields the base
    // without one.
    url_.path = base_->path;
    url_.query = base_->query;
    if (c == '?') {
      begin_query();
    } else if (c == '#') {
      begin_fragment();
    } else if (c != kEof) {
      url_.query.reset();
      // Drops the base's last segment before the new ones: "c" against "/a/b?q" leaves only "a",
      // then gives "/a/c" without the query.
      url_.shorten_path();
      state_ = State::kPath;
      --pointer_;
    }
    return true;
  }

  bool relative_slash(int c) {
    if (url_.is_special() && (c == '/' || c == '\\')) {
      state_ = State::kSpecialAuthorityIgnoreSlashes;
    } else if (c == '/') {
      state_ = State::kAuthority;
    } else {
      // A single slash keeps the base's authority, while the path stays empty and is replaced
      // entirely.
      copy_base_authority();
      state_ = State::kPath;
      --pointer_;
    }
    return true;
  }

  bool special_authority_slashes(int c) {
    state_ = State::kSpecialAuthorityIgnoreSlashes;
    if (c == '/' && remaining().starts_with('/')) {
      ++pointer_;
    } else {
      --pointer_;
    }
    return true;
  }

  bool special_authority_ignore_slashes(int c) {
    if (c != '/' && c != '\\') {
      state_ = State::kAuthority;
      --pointer_;
    }
    return true;
  }

  bool authority(int c) {
    if (c == '@') {
      // Only the last '@' ends the credentials, so an earlier one becomes part of them. In "a@b@h"
      // the first '@' stores "a", the second turns "b" into "%40b", and the user name ends as
      // "a%40b" with host "h".
      if (at_sign_seen_) buffer_.insert(0, "%40");
      at_sign_seen_ = true;
      for (const char code_point : buffer_) {
        // The first ':' separates name from password and is dropped; later ones belong to the
        // password and are encoded.
        if (code_point == ':' && !password_token_seen_) {
          password_token_seen_ = true;
          continue;
        }
        auto& target = password_token_seen_ ? url_.password : url_.username;
        append_percent_encoded(target, static_cast<unsigned char>(code_point), EncodeSet::kUserinfo);
      }
      buffer_.clear();
    } else if (ends_authority(c)) {
      if (at_sign_seen_ && buffer_.empty()) return false;
      pointer_ -= static_cast<std::ptrdiff_t>(buffer_.size()) + 1;
      buffer_.clear();
      state_ = State::kHost;
    } else {
      buffer_ += static_cast<char>(c);
    }
    return true;
  }

  bool host(int c) {
    // A colon within brackets belongs to an IPv6 address and doesn't start the port.
    if (c == ':' && !inside_brackets_) {
      if (buffer_.empty()) return false;
      url_.host = parse_host(buffer_, !url_.is_special());
      if (!url_.host) return false;
      buffer_.clear();
      state_ = State::kPort;
    } else if (ends_authority(c)) {
      --pointer_;
      if (url_.is_special() && buffer_.empty()) return false;
      url_.host = parse_host(buffer_, !url_.is_special());
      if (!url_.host) return false;
      buffer_.clear();
      state_ = State::kPathStart;
    } else {
      if (c == '[') inside_brackets_ = true;
      if (c == ']') inside_brackets_ = false;
      buffer_ += static_cast<char>(c);
    }
    return true;
  }

  bool port(int c) {
    if (is_ascii_digit(c)) {
      buffer_ += static_cast<char>(c);
      return true;
    }
    if (!ends_authority(c)) return false;
    if (!buffer_.empty()) {
      std::uint32_t value = 0;
      for (const char digit : buffer_) {
        value = value * 10 + static_cast<std::uint32_t>(digit - '0');
        // Checked at each digit, so a long run of digits can't overflow the value. Leading zeros
        // are harmless: "0080" is 80.
        if (value > 65535) return false;
      }
      const auto number = static_cast<std::uint16_t>(value);
      url_.port = number == default_port(url_.scheme) ? std::nullopt : std::optional(number);
      buffer_.clear();
    }
    state_ = State::kPathStart;
    --pointer_;
    return true;
  }

  bool file(int c) {
    url_.scheme = "file";
    url_.host = "";
    if (c == '/' || c == '\\') {
      state_ = State::kFileSlash;
      return true;
    }
    if (!base_is_file()) {
      state_ = State::kPath;
      --pointer_;
      return true;
    }
    url_.host = base_->host;
    url_.path = base_->path;
    url_.query = base_->query;
    if (c == '?') {
      begin_query();
    } else if (c == '#') {
      begin_fragment();
    } else if (c != kEof) {
      url_.query.reset();
      // A reference that begins with a drive letter replaces the base's whole path instead of
      // being resolved within it.
      if (!starts_with_windows_drive_letter(from_pointer())) {
        url_.shorten_path();
      } else {
        url_.path.clear();
      }
      state_ = State::kPath;
      --pointer_;
    }
    return true;
  }

  bool file_slash(int c) {
    if (c == '/' || c == '\\') {
      state_ = State::kFileHost;
      return true;
    }
    if (base_is_file()) {
      url_.host = base_->host;
      if (!starts_with_windows_drive_letter(from_pointer()) && !base_->path.empty() &&
          is_normalized_windows_drive_letter(base_->path[0])) {
        url_.path.push_back(base_->path[0]);
      }
    }
    state_ = State::kPath;
    --pointer_;
    return true;
  }

  // File URLs have no credentials or port here, so '@' and ':' are collected into the buffer and
  // left for parse_host to refuse.
  bool file_host(int c) {
    if (!(c == kEof || c == '/' || c == '\\' || c == '?' || c == '#')) {
      buffer_ += static_cast<char>(c);
      return true;
    }
    --pointer_;
    if (is_windows_drive_letter(buffer_)) {
      // "file://C:/" keeps the drive letter in the path: the buffer carries over to the path state.
      state_ = State::kPath;
    } else if (buffer_.empty()) {
      url_.host = "";
      state_ = State::kPathStart;
    } else {
      auto parsed = parse_host(buffer_, false);
      if (!parsed) return false;
      // "localhost" and an empty host mean the same for a file URL and are stored as empty.
      if (*parsed == "localhost") parsed->clear();
      url_.host = std::move(parsed);
      buffer_.clear();
      state_ = State::kPathStart;
    }
    return true;
  }

  bool path_start(int c) {
    if (url_.is_special()) {
      state_ = State::kPath;
      if (c != '/' && c != '\\') --pointer_;
    } else if (c == '?') {
      begin_query();
    } else if (c == '#') {
      begin_fragment();
    } else if (c != kEof) {
      state_ = State::kPath;
      if (c != '/') --pointer_;
    }
    return true;
  }

  // Collects one segment, already encoded, and files it when a separator or the end arrives. Dot
  // segments are resolved at that moment, so they don't reach the stored path.
  bool path(int c) {
    const bool slash = c == '/' || is_special_backslash(c);
    if (!(c == kEof || slash || c == '?' || c == '#')) {
      append_percent_encoded(buffer_, static_cast<unsigned char>(c), EncodeSet::kPath);
      return true;
    }
    if (is_double_dot_segment(buffer_)) {
      url_.shorten_path();
      // A dot segment at the end still leaves a trailing slash: "/a/b/.." shortens to "a", gains
      // an empty segment and becomes "/a/".
      if (!slash) url_.path.emplace_back();
    } else if (is_single_dot_segment(buffer_)) {
      if (!slash) url_.path.emplace_back();
    } else {
      // Normalises "C|" to "C:", the form shorten_path and file_slash look for when they preserve
      // the drive.
      if (url_.scheme == "file" && url_.path.empty() && is_windows_drive_letter(buffer_)) buffer_[1] = ':';
      url_.path.push_back(std::move(buffer_));
    }
    buffer_.clear();
    if (c == '?') begin_query();
    if (c == '#') begin_fragment();
    return true;
  }

  bool opaque_path(int c) {
    if (c == '?') {
      begin_query();
    } else if (c == '#') {
      begin_fragment();
    } else if (c != kEof) {
      // Spaces, dots and slashes stay as written, since this path has no segments.
      append_percent_encoded(*url_.opaque_path, static_cast<unsigned char>(c), EncodeSet::kC0Control);
    }
    return true;
  }

  bool query(int c) {
    if (c != '#' && c != kEof) {
      buffer_ += static_cast<char>(c);
      return true;
    }
    // Encoded in one go once the query ends. Special URLs also encode the apostrophe, so "a'b"
    // becomes "a%27b" there and is unchanged elsewhere.
    append_percent_encoded(*url_.query, buffer_, url_.is_special() ? EncodeSet::kSpecialQuery : EncodeSet::kQuery);
    buffer_.clear();
    if (c == '#') begin_fragment();
    return true;
  }

  bool fragment(int c) {
    // Nothing ends a fragment but the end of input; a further '#' is kept as it is.
    if (c != kEof) append_percent_encoded(*url_.fragment, static_cast<unsigned char>(c), EncodeSet::kFragment);
    return true;
  }

  std::string input_;
  const UrlRecord* base_;
  UrlRecord url_;
  State state_ = State::kSchemeStart;
  // Unfinished text of the current component. States expect it empty on entry, except the path
  // state, which may receive a drive letter from file_host.
  std::string buffer_;
  bool at_sign_seen_ = false;
  bool inside_brackets_ = false;
  bool password_token_seen_ = false;
  // Signed because a handler may set it to -1 before run() increments it.
  std::ptrdiff_t pointer_ = 0;
};

// Strips leading and trailing C0 controls and spaces, then removes every tab and newline.
std::string preprocess(std::string_view input) {
  // The cast keeps non-ASCII bytes from counting as controls where char is signed.
  const auto is_c0_or_space = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
  while (!input.empty() && is_c0_or_space(input.front())) input.remove_prefix(1);
  while (!input.empty() && is_c0_or_space(input.back())) input.remove_suffix(1);
  std::string out;
  out.reserve(input.size());
  for (const char c : input) {
    if (c != '\t' && c != '\n' && c != '\r') out += c;
  }
  return out;
}

}  // namespace

bool Url::is_special() const { return is_special_scheme(scheme); }

// Leaves out credentials and path, and names a port only when it isn't the default. Schemes not
// listed all give "null", so equal text there doesn't show a shared origin.
std::string Url::origin() const {
  if (scheme != "http" && scheme != "https" && scheme != "ws" && scheme != "wss" && scheme != "ftp") {
    return "null";
  }
  std::string out = scheme + "://" + host.value_or("");
  if (port) out += ':' + std::to_string(*port);
  return out;
}

std::string Url::href() const {
  std::string out = scheme + ':';
  if (host) {
    out += "//";
    // A password without a user name still needs the '@' and prints as ":password@".
    if (!username.empty() || !password.empty()) {
      out += username;
      if (!password.empty()) out += ':' + password;
      out += '@';
    }
    out += *host;
    if (port) out += ':' + std::to_string(*port);
  } else if (!opaque_path && path.starts_with("//")) {
    // Without this a path starting with an empty segment would read as an authority.
    out += "/.";
  }
  out += path;
  if (query) out += '?' + *query;
  if (fragment) out += '#' + *fragment;
  return out;
}

std::optional<Url> parse_url(std::string_view input, const Url* base) {
  // Input is handled as UTF-8 bytes: every non-ASCII code point is in every percent-encode set, so
  // encoding byte by byte equals encoding the code point's UTF-8 form.
  if (!is_valid_utf8(input)) return std::nullopt;
  std::optional<UrlRecord> base_record;
  if (base != nullptr) base_record = to_record(*base);
  auto record = BasicUrlParser(preprocess(input), base_record ? &*base_record : nullptr).run();
  if (!record) return std::nullopt;
  return to_url(std::move(*record));
}

}  // namespace quarrow
