/*
 * Keeps a refresh token in the desktop's Secret Service through libsecret's blocking calls.
 * Reading, saving and deleting find the entry by the same two attributes, service and account, and
 * turn a GError into a VaultFailure. Saving encodes the token, then clears away items that carry
 * these attributes under another schema name, and only then stores. The deleters let unique_ptr
 * own the GLib and libsecret objects, so that early returns release them too.
 */
#include "platform/linux/secret_service_vault.h"

#include <libsecret/secret.h>

#include <memory>
#include <string>

namespace quarrow {
namespace {

constexpr char kSchemaName[] = "com.vornhalt.quarrow.RefreshToken";
constexpr char kLabel[] = "refresh-token.com.vornhalt.quarrow";
constexpr char kContentType[] = "application/octet-stream";

// Matches by the attributes alone; libsecret still stores the name with each item it writes.
const SecretSchema kSchema = {
    kSchemaName,
    SECRET_SCHEMA_DONT_MATCH_NAME,
    {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"account", SECRET_SCHEMA_ATTRIBUTE_STRING}},
    0,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

// unique_ptr calls its deleter only for a non-null pointer, so these deleters need no null check.
struct HashTableUnref {
  void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
struct SecretValueUnref {
  void operator()(SecretValue* value) const { secret_value_unref(value); }
};
// Frees the list nodes and also drops the reference held on each item.
struct ItemListFree {
  void operator()(GList* items) const { g_list_free_full(items, g_object_unref); }
};

using Attributes = std::unique_ptr<GHashTable, HashTableUnref>;
using Value = std::unique_ptr<SecretValue, SecretValueUnref>;
using ItemList = std::unique_ptr<GList, ItemListFree>;

// A fresh table per call: libsecret may add to the one it is given.
Attributes entry_attributes() {
  // libsecret takes null-terminated strings here, and these copies live until the table is built;
  // the trailing nullptr ends the variable argument list.
  const std::string service(kVaultService);
  const std::string account(kVaultAccount);
  return Attributes(secret_attributes_build(&kSchema, "service", service.c_str(), "account",
                                            account.c_str(), nullptr));
}

VaultFailure failure(std::string_view beginning, std::string_view description) {
  return {std::string(beginning).append(description)};
}

// The failure for a libsecret call that set error; frees the error.
VaultFailure failure(std::string_view beginning, GError* error) {
  // Copies the message before the error that owns it is freed.
  VaultFailure result = failure(beginning, error->message);
  g_error_free(error);
  return result;
}

// The name is an allocated copy that has to be freed, and g_free accepts null. An item without a
// schema name counts as foreign.
bool has_own_schema_name(SecretItem* item) {
  gchar* name = secret_item_get_schema_name(item);
  const bool own = name != nullptr && std::string_view(name) == kSchemaName;
  g_free(name);
  return own;
}

// Deletes the unlocked items with the entry's attributes and another schema name, as far as it can.
void remove_foreign_items(SecretServiceVault::ItemDeletion delete_item) {
  // Errors in this function are dropped, so a save goes on even when old items could not be found
  // or removed.
  GError* error = nullptr;
  // SECRET_SEARCH_ALL asks for all matches instead of just the first. Without the unlock flag,
  // locked items stay locked.
  const ItemList items(secret_service_search_sync(nullptr, &kSchema, entry_attributes().get(),
                                                  SECRET_SEARCH_ALL, nullptr, &error));
  if (error != nullptr) return g_error_free(error);
  for (GList* node = items.get(); node != nullptr; node = node->next) {
    auto* item = SECRET_ITEM(node->data);
    if (has_own_schema_name(item) || secret_item_get_locked(item)) continue;
    // Clearing also resets `error` to null, which GLib requires before the pointer is passed to
    // another call.
    if (!delete_item(item, nullptr, &error)) g_clear_error(&error);
  }
}

}  // namespace

SecretServiceVault::SecretServiceVault(ItemDeletion delete_item) : delete_item_(delete_item) {}

Result<std::optional<std::string>, VaultFailure> SecretServiceVault::read_refresh_token() {
  GError* error = nullptr;
  const Value value(
      secret_service_lookup_sync(nullptr, &kSchema, entry_attributes().get(), nullptr, &error));
  if (error != nullptr) return failed(failure(kVaultReadFailure, error));
  // Null without an error means that nothing is stored, which is a success with an empty value.
  if (!value) return std::optional<std::string>();
  gsize length = 0;
  const gchar* bytes = secret_value_get(value.get(), &length);
  // The bytes belong to `value` and are taken with their length, so they need no terminating null.
  auto token = decode_refresh_token(std::string_view(bytes, length));
  if (!token) return failed(std::move(token.error()));
  return std::optional<std::string>(std::move(*token));
}

Result<void, VaultFailure> SecretServiceVault::save_refresh_token(std::string_view token) {
  const auto bytes = encode_refresh_token(token);
  // Comes before any deletion, so a token that cannot be encoded leaves the stored items as they
  // were.
  if (!bytes) return failed(bytes.error());
  remove_foreign_items(delete_item_);
  // The secret value takes its own copy of the bytes.
  const Value value(
      secret_value_new(bytes->data(), static_cast<gssize>(bytes->size()), kContentType));
  GError* error = nullptr;
  if (!secret_service_store_sync(nullptr, &kSchema, entry_attributes().get(),
                                 SECRET_COLLECTION_DEFAULT, kLabel, value.get(), nullptr, &error)) {
    return failed(failure(kVaultSaveFailure, error));
  }
  return {};
}

// The schema matches by attributes alone, so items written under another schema name are cleared
// as well. Deleting again when nothing is left succeeds.
Result<void, VaultFailure> SecretServiceVault::delete_refresh_token() {
  GError* error = nullptr;
  // False without an error when nothing matched.
  if (!secret_service_clear_sync(nullptr, &kSchema, entry_attributes().get(), nullptr, &error) &&
      error != nullptr) {
    return failed(failure(kVaultRemoveFailure, error));
  }
  return {};
}

}  // namespace quarrow
