/*
 * Converts the refresh token between UTF-8 in memory and UTF-16 little-endian for storage; in
 * either direction a failed conversion returns an error, not a partial token.
 */
#include "session/session_vault.h"

#include "base/unicode.h"

namespace quarrow {

Result<std::string, VaultFailure> encode_refresh_token(std::string_view token) {
  auto encoded = utf8_to_utf16le(token);
  if (!encoded) return failed(VaultFailure{std::string(kVaultSaveFailure) + encoded.error().description});
  // The limit counts converted bytes: 1,280 ASCII characters take 2,560 and pass, 1,281 take 2,562
  // and fail.
  if (encoded->size() > kMaxRefreshTokenBytes) {
    return failed(VaultFailure{std::string(kVaultSaveFailure) + "the token takes " + std::to_string(encoded->size()) +
                               " bytes as UTF-16, more than the " + std::to_string(kMaxRefreshTokenBytes) +
                               " allowed"});
  }
  return std::move(*encoded);
}

Result<std::string, VaultFailure> decode_refresh_token(std::string_view stored) {
  auto token = utf16le_to_utf8(stored);
  if (!token) return failed(VaultFailure{std::string(kVaultReadFailure) + token.error().description});
  return std::move(*token);
}

}  // namespace quarrow
