/*
 * Keeps the refresh token in the desktop's Secret Service through blocking libsecret calls. The
 * entry is found by its service and account attributes, and its value is the token as UTF-16
 * little-endian bytes, converted from and to UTF-8 at this boundary. Saving stores the new value
 * first and then deletes unlocked items that have the same attributes but another schema name.
 * Owning pointers release the libsecret and GLib objects, and errors are copied into a
 * VaultFailure and freed.
 */
#include "session/secret_service_vault.h"

#include <libsecret/secret.h>

#include <memory>
#include <string>

#include "session/utf16.h"

namespace quarrow {
namespace {

// Written with each item and compared by has_own_schema_name. After a change, items that carry the
// old name count as foreign at the next save.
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

struct HashTableUnref {
  void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
struct SecretValueUnref {
  void operator()(SecretValue* value) const { secret_value_unref(value); }
};
// Frees the list nodes and drops the reference held on each item, so items must not be used once
// the list is gone.
struct ItemListFree {
  void operator()(GList* items) const { g_list_free_full(items, g_object_unref); }
};

using Attributes = std::unique_ptr<GHashTable, HashTableUnref>;
using Value = std::unique_ptr<SecretValue, SecretValueUnref>;
using ItemList = std::unique_ptr<GList, ItemListFree>;

// A fresh table per call: libsecret may add to the one it is given.
Attributes entry_attributes() {
  // The copies add the terminating zero that the C interface needs and a string_view does not
  // promise. The closing nullptr ends the variable argument list.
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
  // The message is copied into the result before the error that owns it is freed.
  VaultFailure result = failure(beginning, error->message);
  g_error_free(error);
  return result;
}

// An item without a schema name counts as foreign. The name is a copy that has to be released with
// g_free.
bool has_own_schema_name(SecretItem* item) {
  gchar* name = secret_item_get_schema_name(item);
  const bool own = name != nullptr && std::string_view(name) == kSchemaName;
  g_free(name);
  return own;
}

// Deletes the unlocked items with the entry's attributes and another schema name.
std::optional<VaultFailure> remove_foreign_items() {
  GError* error = nullptr;
  // SECRET_SEARCH_ALL asks for all matches instead of just the first. The temporary attribute
  // table lives until the call has returned.
  const ItemList items(secret_service_search_sync(nullptr, &kSchema, entry_attributes().get(),
                                                  SECRET_SEARCH_ALL, nullptr, &error));
  if (error != nullptr) return failure(kVaultReplaceFailure, error);
  for (GList* node = items.get(); node != nullptr; node = node->next) {
    auto* item = SECRET_ITEM(node->data);
    // Skips the entry just stored, and also locked items, for which no unlocking is attempted.
    if (has_own_schema_name(item) || secret_item_get_locked(item)) continue;
    // The first failed deletion ends the loop; items deleted before it stay deleted.
    if (!secret_item_delete_sync(item, nullptr, &error))
      return failure(kVaultReplaceFailure, error);
  }
  return std::nullopt;
}

}  // namespace

std::variant<std::optional<std::string>, VaultFailure> SecretServiceVault::read_refresh_token() {
  GError* error = nullptr;
  const Value value(
      secret_service_lookup_sync(nullptr, &kSchema, entry_attributes().get(), nullptr, &error));
  if (error != nullptr) return failure(kVaultReadFailure, error);
  // Null without an error means that nothing matched, which is reported as no token rather than as
  // a failure.
  if (!value) return std::optional<std::string>();
  gsize length = 0;
  // The bytes belong to `value` and are measured by length, not by a terminator, so the value must
  // outlive the conversion.
  const gchar* bytes = secret_value_get(value.get(), &length);
  auto token = utf16le_to_utf8(std::string_view(bytes, length));
  if (auto* invalid = std::get_if<EncodingError>(&token)) {
    return failure(kVaultReadFailure, invalid->description);
  }
  return std::optional<std::string>(std::move(std::get<std::string>(token)));
}

std::optional<VaultFailure> SecretServiceVault::save_refresh_token(std::string_view token) {
  const auto encoded = utf8_to_utf16le(token);
  if (const auto* invalid = std::get_if<EncodingError>(&encoded)) {
    return failure(kVaultSaveFailure, invalid->description);
  }
  const auto& bytes = std::get<std::string>(encoded);
  // The limit applies to the encoded size, not to the UTF-8 length: an ASCII token of 100
  // characters takes 200 bytes.
  if (bytes.size() > kMaxRefreshTokenBytes) {
    return failure(kVaultSaveFailure, "the token takes " + std::to_string(bytes.size()) +
                                          " bytes as UTF-16, more than the " +
                                          std::to_string(kMaxRefreshTokenBytes) + " allowed");
  }
  const Value value(
      secret_value_new(bytes.data(), static_cast<gssize>(bytes.size()), kContentType));
  GError* error = nullptr;
  if (!secret_service_store_sync(nullptr, &kSchema, entry_attributes().get(),
                                 SECRET_COLLECTION_DEFAULT, kLabel, value.get(), nullptr, &error)) {
    return failure(kVaultSaveFailure, error);
  }
  // Cleaning up after the store means a failed store removes nothing. A failure here is still
  // returned, although the new token is already saved.
  return remove_foreign_items();
}

std::optional<VaultFailure> SecretServiceVault::delete_refresh_token() {
  GError* error = nullptr;
  // False without an error when nothing matched.
  if (!secret_service_clear_sync(nullptr, &kSchema, entry_attributes().get(), nullptr, &error) &&
      error != nullptr) {
    return failure(kVaultRemoveFailure, error);
  }
  return std::nullopt;
}

}  // namespace quarrow
