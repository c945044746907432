// The release feed: read only when it is a JSON text, and exactly when a second JSON reader finds a dotted-number `version`, text
// or null `notes` and `pub_date`, and this platform's entry (listed under `platforms`, else at the
// top) with an https `url` and a non-empty `signature`; the release keeps those values and is not
// newer than its own version.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "api/url.h"
#include "check.h"
#include "json_reference.h"
#include "trading/json_validation.h"
#include "update/release_feed.h"
#include "update/version_number.h"

namespace {

namespace reference = quarrow::fuzz;

bool is_dotted_numbers(std::string_view text) {
  std::size_t digits = 0;
  for (const char c : text) {
    if (c == '.') {
      if (digits == 0) return false;
      digits = 0;
    } else if (c >= '0' && c <= '9' && digits < 9) {
      ++digits;
    } else {
      return false;
    }
  }
  return digits > 0;
}

// Absent and null are "none"; a value of another type is a fault.
bool optional_text_valid(simdjson::dom::element object, std::string_view key) {
  const auto value = reference::member(object, key);
  return !value || value->is_null() || value->is_string();
}

struct Expected {
  std::string version, notes, url, signature;
  std::optional<std::string> date;
};

std::optional<Expected> reference_reading(simdjson::dom::element feed) {
  if (!feed.is_object()) return std::nullopt;
  const auto version = reference::text_member(feed, "version");
  if (!version || !is_dotted_numbers(*version)) return std::nullopt;
  if (!optional_text_valid(feed, "notes") || !optional_text_valid(feed, "pub_date")) return std::nullopt;

  simdjson::dom::element entry = feed;
  if (const auto platforms = reference::member(feed, "platforms")) {
    const auto listed = reference::member(*platforms, quarrow::kReleasePlatform);
    if (!platforms->is_object() || !listed || !listed->is_object()) return std::nullopt;
    entry = *listed;
  }
  const auto url = reference::text_member(entry, "url");
  const auto signature = reference::text_member(entry, "signature");
  if (!url || !signature || signature->empty()) return std::nullopt;
  const auto parsed = quarrow::parse_url(*url);
  if (!parsed || parsed->scheme != "https") return std::nullopt;

  const auto notes = reference::text_member(feed, "notes");
  const auto date = reference::text_member(feed, "pub_date");
  return Expected{std::string(*version), std::string(notes.value_or("")), parsed->href(), std::string(*signature),
                  date ? std::optional<std::string>(*date) : std::nullopt};
}

bool matches(const quarrow::Release& release, const Expected& expected) {
  return release.version == expected.version && release.notes == expected.notes &&
         release.package_url.href() == expected.url && release.signature == expected.signature &&
         release.date == expected.date;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  auto release = quarrow::parse_release_feed(body);

  static simdjson::dom::parser parser;
  const auto root = reference::parse_reference(parser, body);
  const auto expected = root ? reference_reading(*root) : std::nullopt;
  // Without a reading by the second reader (numbers or escapes it refuses) there is no claim.
  if (root) FUZZ_CHECK(release.operator bool() == expected.has_value(), "a feed is read exactly when it is valid");
  if (!release) return 0;
  FUZZ_CHECK(quarrow::is_valid_json(body), "only a JSON text is read");
  if (expected) FUZZ_CHECK(matches(*release, *expected), "reading keeps the feed's values");

  const auto own_version = quarrow::VersionNumber::parse(release->version);
  FUZZ_CHECK(own_version.has_value(), "a release's version is a version number");
  FUZZ_CHECK(!quarrow::newer_release(*release, *own_version), "a release is not newer than its own version");
  return 0;
}
