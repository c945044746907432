#pragma once

#include <libsecret/secret.h>

#include "session/session_vault.h"

namespace quarrow {

// The session vault in the freedesktop Secret Service (GNOME Keyring, KWallet), via libsecret.
//
// The entry is an item in the default collection with the attributes service
// "com.vornhalt.quarrow" and account "refresh-token", the schema name
// "com.vornhalt.quarrow.RefreshToken" and the label "refresh-token.com.vornhalt.quarrow". Its
// secret is the token as UTF-16 little-endian bytes, at most kMaxRefreshTokenBytes.
//
// Items are found by the two attributes alone, whatever schema name or further attributes they
// carry, so an item that another program wrote with them counts as the entry: a read may return
// it, a delete removes it, and a save first deletes every unlocked item with another schema name,
// so that a read afterwards returns the saved token. That cleanup is best effort: the save's
// result is whether the new token was stored.
//
// Only the Secret Service over D-Bus is used, never libsecret's file backend: with no service
// reachable every operation fails with its own beginning and nothing is written. The entry's
// description is fixed and never refused, so kVaultAccessFailure does not occur here. The
// service replaces an item in place, so a write never fails because the entry already exists.
class SecretServiceVault final : public SessionVault {
 public:
  // Deletes one item as libsecret's secret_item_delete_sync does; tests put a failing one in.
  using ItemDeletion = gboolean (*)(SecretItem* item, GCancellable* cancellable, GError** error);

  explicit SecretServiceVault(ItemDeletion delete_item = secret_item_delete_sync);

  Result<std::optional<std::string>, VaultFailure> read_refresh_token() override;
  Result<void, VaultFailure> save_refresh_token(std::string_view token) override;
  Result<void, VaultFailure> delete_refresh_token() override;

 private:
  const ItemDeletion delete_item_;
};

}  // namespace quarrow
