/*
 * Finds a compiled-in file by its path, decompresses it anew for each request, and supplies the
 * headers and reason phrase that go with the answer. AssetStore holds only a view of the asset
 * table, so the table must outlive it.
 */
#include "bridge/asset_store.h"

#include <brotli/decode.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "bridge/app_origin.h"

namespace quarrow {
namespace {

constexpr std::string_view page_path = "/index.html";

// Decompresses into a buffer of exactly `size` bytes; fails if the stream is invalid, truncated,
// followed by extra bytes, or decodes to any other size.
bool decompress(std::span<const unsigned char> brotli, std::size_t size, std::string& out) {
  const std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!decoder) return false;
  // The buffer gets its full size up front because the decoder writes straight into it and cannot
  // grow it; a stream that decodes to more stops with a result other than success.
  out.resize(size);
  std::size_t available_in = brotli.size();
  const std::uint8_t* next_in = brotli.data();
  std::size_t available_out = out.size();
  auto* next_out = reinterpret_cast<std::uint8_t*>(out.data());
  const BrotliDecoderResult result = BrotliDecoderDecompressStream(
      decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
  // Success only means that the stream ended. Input left over is trailing data, and output left
  // over means that the file came out shorter than `size`.
  return result == BROTLI_DECODER_RESULT_SUCCESS && available_in == 0 && available_out == 0;
}

}  // namespace

std::vector<ResponseHeader> asset_response_headers(const AssetResponse& response) {
  std::string content_type = response.mime_type.empty() ? "text/plain; charset=utf-8" : response.mime_type;
  return {
      {"Content-Type", std::move(content_type)},
      {"Content-Security-Policy", std::string(kContentSecurityPolicy)},
      {"X-Content-Type-Options", "nosniff"},
      {"Cache-Control", "no-store"},
  };
}

std::string_view reason_phrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 404: return "Not Found";
    default: return "Internal Server Error";
  }
}

AssetStore::AssetStore(std::span<const EmbeddedAsset> assets) : assets_(assets) {}

AssetResponse AssetStore::get(std::string_view path) const {
  if (path == "/") path = page_path;
  const auto asset = std::find_if(assets_.begin(), assets_.end(),
                                  [path](const EmbeddedAsset& a) { return a.path == path; });
  if (asset == assets_.end()) return {404, {}, {}};
  AssetResponse response{200, std::string(asset->mime_type), {}};
  // A failed decompression may leave `body` partly filled, so a new, empty response is returned
  // instead.
  if (!decompress(asset->brotli, asset->size, response.body)) return {500, {}, {}};
  return response;
}

}  // namespace quarrow
