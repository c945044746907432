#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "base/version.h"

namespace quarrow {

// The store's failure: a fixed beginning followed by the store's own description.
struct VaultFailure {
  std::string message;
};

inline constexpr std::string_view kVaultAccessFailure = "Could not access the operating system credential vault: ";
inline constexpr std::string_view kVaultReadFailure = "Could not read the saved session: ";
inline constexpr std::string_view kVaultSaveFailure = "Could not save the session securely: ";
inline constexpr std::string_view kVaultReplaceFailure = "Could not replace the saved session securely: ";
inline constexpr std::string_view kVaultRemoveFailure = "Could not remove the saved session: ";

inline constexpr std::string_view kVaultService = kAppId;
inline constexpr std::string_view kVaultAccount = "refresh-token";
// At most 1,280 UTF-16 code units.
inline constexpr std::size_t kMaxRefreshTokenBytes = 2560;

// The one secret kept across runs: the refresh token, in the operating system's credential store.
// Calls are short and blocking; they hold no lock of their own.
class SessionVault {
 public:
  virtual ~SessionVault() = default;

  // The stored token, or nullopt when nothing is stored.
  virtual Result<std::optional<std::string>, VaultFailure> read_refresh_token() = 0;
  // Replaces what is stored.
  virtual Result<void, VaultFailure> save_refresh_token(std::string_view token) = 0;
  // Nothing stored counts as success.
  virtual Result<void, VaultFailure> delete_refresh_token() = 0;
};

// The stored form of the token in both stores: UTF-16 little-endian bytes without a terminator,
// at most kMaxRefreshTokenBytes. Failures begin with the operation's fixed beginning.
Result<std::string, VaultFailure> encode_refresh_token(std::string_view token);
Result<std::string, VaultFailure> decode_refresh_token(std::string_view stored);

}  // namespace quarrow
