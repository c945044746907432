#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quarrow {

// A URL parsed by the WHATWG URL Standard's basic URL parser, restricted to what the app meets:
// the special schemes (http, https, ws, wss, ftp, file) fully, other schemes with opaque or
// hierarchical paths. Hosts of special URLs are domains (ASCII, lower-cased), IPv4 (all the
// standard's numeric forms) or IPv6 (compressed on output); other URLs' hosts are opaque
// (percent-encoded) or IPv6.
// Limits: domains that would need IDNA are refused instead of converted: non-ASCII ones (also
// when percent-encoded) and ASCII ones with an "xn--" label. Input must be valid UTF-8.
// Percent-encoding uses the sets of Node 20's URL, the reference of the differential test: '^'
// stays as is in paths, as do spaces in opaque paths.
struct Url {
  std::string scheme;  // lower-case, without ':'
  std::string username;
  std::string password;
  std::optional<std::string> host;  // serialised host ("[::1]" for IPv6); nullopt when absent
  std::optional<std::uint16_t> port;  // nullopt when absent or the scheme's default
  std::string path;  // serialised path: "" or "/a/b" (segments after '/'), or the opaque path text
  bool opaque_path = false;  // true for "mailto:x", "data:..." and the like
  std::optional<std::string> query;  // without '?'
  std::optional<std::string> fragment;  // without '#'

  bool is_special() const;
  std::string origin() const;  // "scheme://host[:port]" for http(s)/ws(s)/ftp; "null" otherwise
  std::string href() const;  // the standard serialisation
};

// Parses `input` as an absolute URL, or relative to `base` when given. nullopt means failure.
std::optional<Url> parse_url(std::string_view input, const Url* base = nullptr);

}  // namespace quarrow
