#include "api/api_base_url.h"

#include <utility>

namespace quarrow {

Result<Url, std::string_view> validate_api_base_url(std::string_view text) {
  auto url = parse_url(text);
  if (!url) return failed(kApiUrlInvalid);
  if (url->scheme != "https") return failed(kApiUrlNotHttps);
  // The parser already gives every https URL a host and a hierarchical path; the rule is kept
  // here so that the base URL's shape never depends on that.
  if (url->opaque_path || !url->host || url->host->empty()) return failed(kApiUrlNotAbsolute);
  url->query.reset();
  url->fragment.reset();
  if (!url->path.ends_with('/')) url->path += '/';
  return std::move(*url);
}

}  // namespace quarrow
