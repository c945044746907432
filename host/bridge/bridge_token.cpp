/*
 * Draws 32 bytes from OpenSSL's RAND_bytes and returns them as 64 hex characters, or nothing when
 * that call fails.
 */
#include "bridge/bridge_token.h"

#include <openssl/rand.h>

#include <array>
#include <string_view>

#include "base/ascii.h"

namespace quarrow {

std::optional<std::string> random_bridge_token() {
  std::array<unsigned char, 32> bytes{};
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) return std::nullopt;
  return to_lower_hex(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace quarrow
