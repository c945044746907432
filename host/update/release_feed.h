#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "api/url.h"
#include "base/result.h"
#include "update/release_platform.h"
#include "update/version_number.h"

namespace quarrow {

// A release as the feed describes it.
struct Release {
  std::string version;  // as written in the feed; a valid VersionNumber
  std::string notes;  // "" when the feed has none
  std::optional<std::string> date;  // `pub_date`, as written
  Url package_url;  // https
  std::string signature;  // base64 of the package's minisign signature file
};

// Reads the feed document: `version`, optional `notes` and `pub_date` (text), and either
// `platforms` with a kReleasePlatform entry or a top-level entry, each entry an https `url` and a
// `signature`. Anything else fails with a description.
Result<Release> parse_release_feed(std::string_view body);

// The release when it is strictly newer than `running`, else none.
std::optional<Release> newer_release(Release release, const VersionNumber& running);

}  // namespace quarrow
