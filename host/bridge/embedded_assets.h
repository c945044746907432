#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace quarrow {

// One interface file compiled into the executable, Brotli-compressed.
struct EmbeddedAsset {
  std::string_view path;  // "/index.html", "/assets/index-3f9a1c.js", ...
  std::string_view mime_type;
  std::span<const unsigned char> brotli;
  std::size_t size;  // decompressed size in bytes
};

// The files of the built interface, sorted by path; generated at build time by
// tools/embed_assets into the quarrow_embedded_ui library.
std::span<const EmbeddedAsset> embedded_assets();

}  // namespace quarrow
