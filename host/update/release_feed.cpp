/*
 * Turns the release feed's JSON into a Release and decides whether that release is newer than the
 * running version. The top-level fields are read first, then the object that holds this platform's
 * package, and the first member that does not fit ends the parse with its own description. A
 * Release that comes out has a version that parses, an https URL and a non-empty signature, and
 * later steps rely on that.
 */
#include "update/release_feed.h"

#include "base/json_document.h"

namespace quarrow {
namespace {

using Json = nlohmann::ordered_json;

Result<std::string> text_member(const Json& object, const char* key) {
  const auto member = object.find(key);
  if (member == object.end() || !member->is_string()) return failed(std::string(key) + " is not a text");
  return member->get<std::string>();
}

Result<std::optional<std::string>> optional_text_member(const Json& object, const char* key) {
  const auto member = object.find(key);
  // A missing member and an explicit null both mean none, while another type, such as a number, is
  // an error.
  if (member == object.end() || member->is_null()) return std::optional<std::string>();
  if (!member->is_string()) return failed(std::string(key) + " is not a text");
  return std::optional<std::string>(member->get<std::string>());
}

// The object that holds this platform's `url` and `signature`.
Result<const Json*> package_entry(const Json& feed) {
  const auto platforms = feed.find("platforms");
  // The feed itself is the entry only when there is no `platforms`. Once it is there, a missing
  // entry for this platform fails, even if the top level has a `url`.
  if (platforms == feed.end()) return &feed;
  if (!platforms->is_object()) return failed("platforms is not an object");
  const auto entry = platforms->find(kReleasePlatform);
  if (entry == platforms->end() || !entry->is_object()) {
    return failed("the feed has no " + std::string(kReleasePlatform) + " package");
  }
  // Points into `feed`, which must outlive the result and stay unchanged while it is used.
  return &*entry;
}

}  // namespace

Result<Release> parse_release_feed(std::string_view body) {
  Json feed = parse_json_document<Json>(body);
  // A text that is not JSON arrives as a discarded value, and an array or a plain value is refused
  // as well.
  if (feed.is_discarded() || !feed.is_object()) return failed("the feed is not a JSON object");

  auto version = text_member(feed, "version");
  if (!version) return failed(std::move(version.error()));
  // Only checked here; the text is kept as written, because the downloader finds the release again
  // by that text.
  if (!VersionNumber::parse(*version)) return failed("version is not dotted numbers");
  auto notes = optional_text_member(feed, "notes");
  if (!notes) return failed(std::move(notes.error()));
  auto date = optional_text_member(feed, "pub_date");
  if (!date) return failed(std::move(date.error()));

  auto entry = package_entry(feed);
  if (!entry) return failed(std::move(entry.error()));
  auto url_text = text_member(**entry, "url");
  if (!url_text) return failed(std::move(url_text.error()));
  std::optional<Url> url = parse_url(*url_text);
  // The scheme is checked here, so the download can use the URL as it is.
  if (!url || url->scheme != "https") return failed("url is not an https URL");
  auto signature = text_member(**entry, "signature");
  if (!signature) return failed(std::move(signature.error()));
  if (signature->empty()) return failed("signature is empty");

  return Release{
      .version = std::move(*version),
      .notes = notes->value_or(""),
      .date = std::move(*date),
      .package_url = std::move(*url),
      .signature = std::move(*signature),
  };
}

std::optional<Release> newer_release(Release release, const VersionNumber& running) {
  // The parse is dereferenced unchecked, so `release.version` must be valid, as parse_release_feed
  // ensures. An equal version gives none.
  if (*VersionNumber::parse(release.version) <= running) return std::nullopt;
  return release;
}

}  // namespace quarrow
