#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/embedded_assets.h"

namespace quarrow {

struct AssetResponse {
  // 200: found and decompressed; 404: no such path; 500: the embedded data is corrupt (it does
  // not decompress, or not to its recorded size).
  int status;
  std::string mime_type;  // empty unless status is 200
  std::string body;       // decompressed bytes; empty unless status is 200
};

// A response header of the page's files.
struct ResponseHeader {
  std::string_view name;
  std::string value;
};

// The headers every response of the app's scheme carries, whichever web view serves it: its type
// (text for a response without one), the content security policy, nosniff and no caching.
std::vector<ResponseHeader> asset_response_headers(const AssetResponse& response);

// "OK", "Not Found" or "Internal Server Error", for the statuses AssetStore answers.
std::string_view reason_phrase(int status);

// Serves the embedded interface by path: "/" and "/index.html" give the page, "/assets/<file>"
// the rest. The lookup is exact (no decoding or normalisation), so anything else ("..", "//",
// percent-encoded names, query strings the caller did not strip) is 404.
class AssetStore {
 public:
  explicit AssetStore(std::span<const EmbeddedAsset> assets);
  AssetResponse get(std::string_view path) const;

 private:
  std::span<const EmbeddedAsset> assets_;
};

}  // namespace quarrow
