#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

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

inline constexpr std::string_view kVaultService = "com.vornhalt.quarrow";
inline constexpr std::string_view kVaultAccount = "refresh-token";
// At most 1,280 UTF-16 code units.
inline constexpr std::size_t kMaxRefreshTokenBytes = 2560;

// The one secret kept across runs: the refresh token, in the operating system's credential store.
// Calls are short and blocking; they hold no lock of their own.
class SessionVault {
 public:
  virtual ~SessionVault() = default;

  // The stored token, or nullopt when nothing is stored.
  virtual std::variant<std::optional<std::string>, VaultFailure> read_refresh_token() = 0;
  // Replaces what is stored. nullopt on success.
  virtual std::optional<VaultFailure> save_refresh_token(std::string_view token) = 0;
  // Nothing stored counts as success. nullopt on success.
  virtual std::optional<VaultFailure> delete_refresh_token() = 0;
};

}  // namespace quarrow
