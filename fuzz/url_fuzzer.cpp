// The URL parser: "<base>\0<reference>" parses the reference against the base, any other input
// is parsed as an absolute URL. Every URL that parses serialises to a text of printable ASCII that
// parses back to the same parts; a validated API base URL keeps its shape and resolves API paths
// on its own origin.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "api/api_base_url.h"
#include "api/api_request.h"
#include "api/url.h"
#include "check.h"

namespace {

using quarrow::Url;

bool same_parts(const Url& a, const Url& b) {
  return a.scheme == b.scheme && a.username == b.username && a.password == b.password && a.host == b.host &&
         a.port == b.port && a.path == b.path && a.opaque_path == b.opaque_path && a.query == b.query &&
         a.fragment == b.fragment;
}

void check_serialisation(const Url& url) {
  const std::string href = url.href();
  // A byte from 0x80 up fails whether char is signed or not: it is then either negative, below
  // 0x20, or above 0x7E.
  for (const char c : href) {
    FUZZ_CHECK(c >= 0x20 && c <= 0x7E, "a serialised URL is printable ASCII");
  }
  const auto reparsed = quarrow::parse_url(href);
  FUZZ_CHECK(reparsed.has_value(), "a serialised URL parses");
  FUZZ_CHECK(same_parts(*reparsed, url), "a serialised URL parses to the same parts");
  FUZZ_CHECK(reparsed->href() == href, "serialising is stable");
}

// A refused text makes no claim; the checks start once validation has accepted it.
void check_api_base_url(std::string_view text) {
  const auto base = quarrow::validate_api_base_url(text);
  if (!base) return;
  FUZZ_CHECK(base->scheme == "https" && base->host && !base->host->empty() && !base->opaque_path,
             "an API base URL is https with a host");
  FUZZ_CHECK(base->path.ends_with('/') && !base->query && !base->fragment,
             "an API base URL's path ends in '/' without query or fragment");
  check_serialisation(*base);
  const auto again = quarrow::validate_api_base_url(base->href());
  FUZZ_CHECK(again && again->href() == base->href(), "validating an API base URL again changes nothing");

  // The paths have one, two and no leading slashes. Resolved as it stands, "//v1/auth/refresh"
  // would name the host "v1".
  for (const std::string_view path : {"/v1/trading/snapshot", "//v1/auth/refresh", "v1/invites"}) {
    const auto resolved = quarrow::api_url(*base, path);
    FUZZ_CHECK(resolved.has_value(), "an API base URL resolves the app's paths");
    FUZZ_CHECK(resolved->origin() == base->origin(), "an API path stays on the base URL's origin");
    FUZZ_CHECK(resolved->path.starts_with(base->path), "an API path goes below the base URL's path");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::optional<Url> base;
  std::string_view reference = input;
  // The first NUL splits the input; later ones stay in the reference.
  if (const std::size_t nul = input.find('\0'); nul != std::string_view::npos) {
    base = quarrow::parse_url(input.substr(0, nul));
    reference = input.substr(nul + 1);
    if (base) check_serialisation(*base);
  }

  // A base that did not parse counts as none, so the reference must then be absolute.
  const auto url = quarrow::parse_url(reference, base ? &*base : nullptr);
  if (url) check_serialisation(*url);
  check_api_base_url(reference);
  if (base && base->scheme == "https") {
    // Validation comes first because api_url needs a base path ending in '/'. The reference is
    // arbitrary here, so a refusal by api_url is no failure.
    if (const auto validated = quarrow::validate_api_base_url(base->href())) {
      if (const auto resolved = quarrow::api_url(*validated, reference)) {
        FUZZ_CHECK(resolved->origin() == validated->origin(), "an API path stays on the base URL's origin");
        check_serialisation(*resolved);
      }
    }
  }
  return 0;
}
