/*
 * Recognises the app's own URIs by plain prefix comparison and cuts the path out of them, decoding
 * and normalising nothing.
 */
#include "bridge/app_origin.h"

namespace quarrow {

bool is_app_uri(std::string_view uri) {
  if (!uri.starts_with(kAppOrigin)) return false;
  std::string_view rest = uri.substr(kAppOrigin.size());
  return rest.empty() || rest.front() == '/';
}

std::string_view app_uri_path(std::string_view uri) {
  std::string_view rest = uri.substr(kAppOrigin.size());
  rest = rest.substr(0, rest.find_first_of("?#"));
  return rest.empty() ? std::string_view("/") : rest;
}

bool is_app_blob_uri(std::string_view uri) {
  constexpr std::string_view kBlobPrefix = "blob:";
  if (!uri.starts_with(kBlobPrefix)) return false;
  std::string_view inner = uri.substr(kBlobPrefix.size());
  // The origin, a slash and the blob's id.
  return inner.size() > kAppOrigin.size() + 1 && is_app_uri(inner);
}

}  // namespace quarrow
