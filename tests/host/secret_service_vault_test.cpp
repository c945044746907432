// Runs against a real Secret Service: tests/support/with-secret-service.sh starts a private
// D-Bus session with a fresh gnome-keyring for each test.
#include "platform/linux/secret_service_vault.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <libsecret/secret.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace quarrow {
namespace {

using namespace std::string_literals;

// Expected under xdg:schema on items the vault writes itself, which tells them apart from items
// stored by other programs.
constexpr char kOwnSchemaName[] = "com.vornhalt.quarrow.RefreshToken";
constexpr char kLabel[] = "refresh-token.com.vornhalt.quarrow";

// Used for searching and clearing. DONT_MATCH_NAME keeps the name "any" out of the query, so items
// stored under another schema name, or under none, are found too.
const SecretSchema kEntryAttributes = {
    "any",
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

using Attributes = std::map<std::string, std::string>;

// A null name leaves out xdg:schema and gives the query that matches items of any schema; with a
// name, the result is the full set expected on a stored item.
Attributes entry_attributes(const char* schema_name) {
  Attributes attributes = {{"service", "com.vornhalt.quarrow"}, {"account", "refresh-token"}};
  if (schema_name != nullptr) attributes["xdg:schema"] = schema_name;
  return attributes;
}

// A plain copy of a keyring item, usable after the libsecret objects are released. The secret
// holds raw bytes and may contain zeros.
struct StoredItem {
  std::string label;
  Attributes attributes;
  std::string secret;
};

// The table owns duplicates of the names and values and frees them itself, so it does not depend
// on the map; the caller drops the one reference.
GHashTable* to_table(const Attributes& attributes) {
  GHashTable* table = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
  for (const auto& [name, value] : attributes) {
    g_hash_table_insert(table, g_strdup(name.c_str()), g_strdup(value.c_str()));
  }
  return table;
}

// Every item with the entry's two attributes, whatever else it carries.
std::vector<StoredItem> stored_items() {
  GHashTable* query = to_table(entry_attributes(nullptr));
  GError* error = nullptr;
  // SEARCH_ALL is needed to see duplicates, since libsecret otherwise returns a single match.
  // LOAD_SECRETS fetches the secrets along with the items, so they can be read below without
  // another call.
  GList* items = secret_service_search_sync(
      nullptr, &kEntryAttributes, query,
      static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS), nullptr,
      &error);
  g_hash_table_unref(query);
  // The streamed message is evaluated only when the check fails, so a null error is not
  // dereferenced here.
  EXPECT_EQ(error, nullptr) << error->message;
  std::vector<StoredItem> result;
  for (GList* node = items; node != nullptr; node = node->next) {
    auto* item = SECRET_ITEM(node->data);
    StoredItem stored;
    gchar* label = secret_item_get_label(item);
    stored.label = label;
    g_free(label);
    GHashTable* attributes = secret_item_get_attributes(item);
    GHashTableIter iterator;
    gpointer name = nullptr;
    gpointer value = nullptr;
    g_hash_table_iter_init(&iterator, attributes);
    // The names and values still belong to the table, so they are copied before it is released.
    while (g_hash_table_iter_next(&iterator, &name, &value)) {
      stored.attributes[static_cast<const char*>(name)] = static_cast<const char*>(value);
    }
    g_hash_table_unref(attributes);
    SecretValue* secret = secret_item_get_secret(item);
    gsize length = 0;
    const gchar* bytes = secret_value_get(secret, &length);
    // The explicit length matters: UTF-16 text such as a, 0, b, 0 would end after its first byte
    // if it were taken as a C string.
    stored.secret.assign(bytes, length);
    secret_value_unref(secret);
    result.push_back(std::move(stored));
  }
  g_list_free_full(items, g_object_unref);
  return result;
}

// Writes an item the way another program could, with any attributes and secret bytes.
void store_item(const Attributes& attributes, const std::string& secret, const char* label) {
  // With no schema passed, the attributes are stored as given, so xdg:schema is present only when
  // the caller put it in the map.
  GHashTable* table = to_table(attributes);
  SecretValue* value = secret_value_new(secret.data(), static_cast<gssize>(secret.size()),
                                        "application/octet-stream");
  GError* error = nullptr;
  const bool stored = secret_service_store_sync(nullptr, nullptr, table, SECRET_COLLECTION_DEFAULT,
                                                label, value, nullptr, &error);
  secret_value_unref(value);
  g_hash_table_unref(table);
  // A fatal check leaves just this helper, not the test that called it; the caller goes on and
  // fails at its own checks.
  ASSERT_TRUE(stored) << error->message;
}

// The return value of the clear is ignored because it is also false when nothing matched; the
// error tells a real failure apart. The search afterwards proves that the keyring is empty.
void remove_all_items() {
  GHashTable* query = to_table(entry_attributes(nullptr));
  GError* error = nullptr;
  secret_service_clear_sync(nullptr, &kEntryAttributes, query, nullptr, &error);
  g_hash_table_unref(query);
  ASSERT_EQ(error, nullptr) << error->message;
  ASSERT_TRUE(stored_items().empty());
}

// Unwraps two levels: the call may fail, or succeed with nothing stored. Either case records a
// test failure and returns an empty string, so the caller can carry on without handling it.
std::string read_token(SessionVault& vault) {
  auto result = vault.read_refresh_token();
  if (!result) {
    ADD_FAILURE() << "read failed: " << result.error().message;
    return {};
  }
  const auto& token = *result;
  EXPECT_TRUE(token.has_value()) << "nothing stored";
  return token.value_or("");
}

// The failure of a vault call, or nullopt when it succeeded.
template <typename T>
std::optional<VaultFailure> failure_of(const Result<T, VaultFailure>& result) {
  return result ? std::nullopt : std::optional(result.error());
}

// Turning the result into text lets a check against "success" print the vault's own message when
// it fails.
std::string describe(const std::optional<VaultFailure>& failure) {
  return failure ? failure->message : "success";
}

template <typename T>
std::string describe(const Result<T, VaultFailure>& result) {
  return describe(failure_of(result));
}

// The beginning, followed by the store's own description.
testing::AssertionResult fails_with(const std::optional<VaultFailure>& failure,
                                    std::string_view beginning) {
  // The strict size comparison refuses a message that is just the fixed beginning, because the
  // cause has to follow it.
  if (failure && failure->message.starts_with(beginning) &&
      failure->message.size() > beginning.size()) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure() << describe(failure) << " does not begin with \"" << beginning
                                     << "\" followed by a description";
}

// Gives each test an empty keyring and a vault with default behaviour. Clearing goes straight
// through libsecret, so the setup does not depend on the vault's own delete.
class SecretServiceVaultTest : public testing::Test {
 protected:
  void SetUp() override {
    // This check must come before the clearing, which would otherwise delete the entry of whoever
    // runs the test binary on a desktop session.
    if (std::getenv("QUARROW_TEST_SECRET_SERVICE") == nullptr) {
      GTEST_SKIP()
          << "run through tests/support/with-secret-service.sh, never against a user's keyring";
    }
    remove_all_items();
  }
  // Leaves the keyring empty for the next test when they all run in one session.
  void TearDown() override {
    // GoogleTest runs TearDown even after SetUp has skipped the test, so the keyring must be left
    // alone here as well.
    if (!IsSkipped()) remove_all_items();
  }

  SecretServiceVault vault;
};

TEST_F(SecretServiceVaultTest, NothingStoredReadsAsNothingAndDeletes) {
  // An empty keyring is a successful read without a value, not a failure, and deleting from it
  // succeeds too.
  const auto read = vault.read_refresh_token();
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(*read, std::nullopt);
  EXPECT_EQ(describe(vault.delete_refresh_token()), "success");
}

TEST_F(SecretServiceVaultTest, StoresTheTokenAsOneLabelledItemOfUtf16Bytes) {
  // Expected secrets are little-endian UTF-16 without a byte order mark: c3 b6 becomes f6 00, e2
  // 82 ac becomes ac 20, and the four-byte sequence becomes the surrogate pair 3d d8 00 de. The s
  // suffix keeps the embedded zeros, where a plain literal would end at the first one.
  const std::vector<std::pair<std::string, std::string>> tokens = {
      {"t\xc3\xb6k\xe2\x82\xacn-\xf0\x9f\x98\x80", "t\0\xf6\0k\0\xac\x20n\0-\0\x3d\xd8\x00\xde"s},
      {"abc.DEF_ghi-JKL", "a\0b\0c\0.\0D\0E\0F\0_\0g\0h\0i\0-\0J\0K\0L\0"s},
      {"", ""},
  };
  for (const auto& [token, utf16le] : tokens) {
    SCOPED_TRACE("token: " + token);
    ASSERT_EQ(describe(vault.save_refresh_token(token)), "success");
    EXPECT_EQ(read_token(vault), token);
    const auto items = stored_items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].label, kLabel);
    // The whole map is compared, so an unexpected extra attribute fails as well as a missing one.
    EXPECT_EQ(items[0].attributes, entry_attributes(kOwnSchemaName));
    EXPECT_EQ(items[0].secret, utf16le);
    // Each token has to start from an empty keyring, or the next round would test replacing
    // instead of storing.
    ASSERT_EQ(describe(vault.delete_refresh_token()), "success");
    EXPECT_TRUE(stored_items().empty());
  }
}

TEST_F(SecretServiceVaultTest, SavingAgainReplacesTheItem) {
  ASSERT_EQ(describe(vault.save_refresh_token("first-token")), "success");
  ASSERT_EQ(describe(vault.save_refresh_token("second-token")), "success");
  EXPECT_EQ(read_token(vault), "second-token");
  // Reading back the second token does not rule out that the first is still stored beside it; the
  // count does.
  EXPECT_EQ(stored_items().size(), 1u);
}

std::string repeat(std::string_view part, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += part;
  return text;
}

TEST_F(SecretServiceVaultTest, AcceptsAtMost1280Utf16CodeUnits) {
  const std::string smile = "\xf0\x9f\x98\x80";  // two code units
  const std::string euro = "\xe2\x82\xac";       // one code unit, three UTF-8 bytes
  // The limit counts UTF-16 code units, not bytes or characters: 639 smiles plus "ab" make 639 * 2
  // + 2 = 1280 and pass, while 640 smiles plus "a" make 1281. With the "a" in front, the limit
  // falls inside the last surrogate pair. 1280 euro signs pass although they take 3840 UTF-8
  // bytes.
  const std::vector<std::pair<std::string, bool>> tokens = {
      {repeat("a", 1280), true},         {repeat("a", 1281), false},
      {repeat(smile, 639) + "ab", true}, {repeat(smile, 640) + "a", false},
      {"a" + repeat(smile, 640), false}, {repeat(euro, 1280), true},
      {repeat(euro, 1281), false},
  };
  for (const auto& [token, accepted] : tokens) {
    SCOPED_TRACE(std::to_string(token.size()) +
                 " UTF-8 bytes, accepted: " + std::to_string(accepted));
    // Puts a known token in place first, so that a refused save can be shown to leave it
    // untouched.
    ASSERT_EQ(describe(vault.save_refresh_token("old-token")), "success");
    const auto saved = vault.save_refresh_token(token);
    if (accepted) {
      EXPECT_EQ(describe(saved), "success");
      EXPECT_EQ(read_token(vault), token);
    } else {
      EXPECT_TRUE(fails_with(failure_of(saved), kVaultSaveFailure));
      EXPECT_EQ(read_token(vault), "old-token");
    }
    EXPECT_EQ(stored_items().size(), 1u);
  }
}

TEST_F(SecretServiceVaultTest, RefusesInvalidUtf8AndKeepsTheOldToken) {
  ASSERT_EQ(describe(vault.save_refresh_token("old-token")), "success");
  // A byte that UTF-8 does not use, a two-byte sequence cut short, and a surrogate encoded as
  // three bytes.
  for (const std::string token : {"\xff", "abc\xc3", "\xed\xa0\x80"}) {
    EXPECT_TRUE(fails_with(failure_of(vault.save_refresh_token(token)), kVaultSaveFailure));
  }
  EXPECT_EQ(read_token(vault), "old-token");
}

TEST_F(SecretServiceVaultTest, ReadFailsOnSecretsThatAreNotUtf16) {
  const std::vector<std::string> secrets = {
      "a\0b"s,         // odd length
      "a\0\x3d\xd8"s,  // high surrogate at the end
      "\x00\xdeZ\0"s,  // low surrogate alone
  };
  for (const auto& secret : secrets) {
    SCOPED_TRACE(testing::PrintToString(secret));
    // Written directly through libsecret, because the vault refuses text it cannot convert and so
    // could not produce these bytes.
    store_item(entry_attributes(kOwnSchemaName), secret, kLabel);
    auto read = vault.read_refresh_token();
    ASSERT_FALSE(read);
    EXPECT_TRUE(fails_with(read.error(), kVaultReadFailure));
    // A failed read changes nothing.
    ASSERT_EQ(stored_items().size(), 1u);
    EXPECT_EQ(stored_items()[0].secret, secret);
    // Deleting has to work even though the secret cannot be read, otherwise a damaged entry could
    // not be cleared.
    ASSERT_EQ(describe(vault.delete_refresh_token()), "success");
  }
}

// Items with the entry's attributes written by another program are the entry: they are read,
// replaced by a save and removed by a delete.
TEST_F(SecretServiceVaultTest, ItemsOfOtherProgramsWithTheSameAttributesAreTheEntry) {
  // One foreign item has a different schema name; this one has no schema name but an additional
  // attribute. Neither difference may hide the item from the vault.
  Attributes extra = entry_attributes(nullptr);
  extra["origin"] = "import";
  const std::vector<Attributes> foreign = {entry_attributes("org.example.Passwords"), extra};
  for (const auto& attributes : foreign) {
    SCOPED_TRACE(testing::PrintToString(attributes));
    store_item(attributes, "o\0l\0d\0"s, "another program's item");
    EXPECT_EQ(read_token(vault), "old");

    ASSERT_EQ(describe(vault.save_refresh_token("new")), "success");
    const auto items = stored_items();
    ASSERT_EQ(items.size(), 1u);
    // The foreign schema name and the extra attribute are gone, so the save left a new item of its
    // own rather than changing the secret of the old one.
    EXPECT_EQ(items[0].attributes, entry_attributes(kOwnSchemaName));
    EXPECT_EQ(read_token(vault), "new");

    // The vault's own item from the save is still stored, so the delete now has to remove two
    // items, not one.
    store_item(attributes, "o\0l\0d\0"s, "another program's item");
    ASSERT_EQ(describe(vault.delete_refresh_token()), "success");
    EXPECT_TRUE(stored_items().empty());
  }
}

// Takes the place of the vault's item deletion and fails by the GLib convention: FALSE together
// with a set error.
gboolean refuse_deletion(SecretItem*, GCancellable*, GError** error) {
  g_set_error_literal(error, G_DBUS_ERROR, G_DBUS_ERROR_ACCESS_DENIED, "not allowed to delete");
  return FALSE;
}

// A foreign item that cannot be removed does not turn a stored token into a failed save.
TEST_F(SecretServiceVaultTest, ASaveThatStoredTheTokenSucceedsWhenAForeignItemCannotBeRemoved) {
  store_item(entry_attributes("org.example.Passwords"), "o\0l\0d\0"s, "another program's item");
  // Only this vault refuses deletions. TearDown clears through libsecret directly, so the leftover
  // foreign item does not reach the next test.
  SecretServiceVault refusing(refuse_deletion);

  ASSERT_EQ(describe(refusing.save_refresh_token("new")), "success");
  std::vector<std::string> secrets;
  for (const auto& item : stored_items()) secrets.push_back(item.secret);
  // The search promises no order, so the new and the old secret are matched in either one.
  EXPECT_THAT(secrets, testing::UnorderedElementsAre("n\0e\0w\0"s, "o\0l\0d\0"s));
}

// is_empty throws for a missing path, so the directory test has to come first; a home that has
// vanished counts as a failure.
bool is_empty_directory(const std::filesystem::path& directory) {
  return std::filesystem::is_directory(directory) && std::filesystem::is_empty(directory);
}

// Runs in a child process, where no Secret Service can be reached: the session bus address
// leads nowhere, and libsecret's file backend is enabled through its environment variables so
// that a fallback to it would leave a file in the empty home.
[[noreturn]] void operate_without_secret_service() {
  // A writable array, because mkdtemp replaces the X characters in place. Exit code 2 marks a
  // failed setup, apart from 1 for an unexpected result.
  char home_template[] = "/tmp/quarrow-vault-home-XXXXXX";
  if (mkdtemp(home_template) == nullptr) std::_Exit(2);
  const std::filesystem::path home = home_template;
  // The environment has to be complete before the first vault call, since the bus connection and
  // the libsecret backend are chosen on first use and then kept. No socket is created at no-bus,
  // so connecting fails.
  setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (home / "no-bus").string()).c_str(), 1);
  for (const char* variable : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"}) {
    setenv(variable, home.c_str(), 1);
  }
  setenv("SECRET_BACKEND", "file", 1);
  setenv("SECRET_FILE_TEST_PATH", (home / "fallback.keyring").c_str(), 1);
  setenv("SECRET_FILE_TEST_PASSWORD", "test", 1);

  SecretServiceVault vault;
  const auto read = vault.read_refresh_token();
  const std::vector<std::pair<std::optional<VaultFailure>, std::string_view>> results = {
      {failure_of(read), kVaultReadFailure},
      {failure_of(vault.save_refresh_token("some-token")), kVaultSaveFailure},
      {failure_of(vault.delete_refresh_token()), kVaultRemoveFailure},
  };
  bool as_expected = true;
  // Goes through all three results even after a mismatch, so one run reports every operation that
  // misbehaved.
  for (const auto& [failure, beginning] : results) {
    if (const auto check = fails_with(failure, beginning); !check) {
      std::fprintf(stderr, "%s\n", check.message());
      as_expected = false;
    }
  }
  // Must run before the home is removed below, as it looks for files that a fallback backend would
  // have left.
  if (!is_empty_directory(home)) {
    std::fprintf(stderr, "files were written under %s\n", home.c_str());
    as_expected = false;
  }
  // Removed by hand because _Exit runs no destructors or exit handlers.
  std::filesystem::remove_all(home);
  std::fflush(stderr);
  std::_Exit(as_expected ? 0 : 1);
}

// The child process re-runs this test from its start: nothing may reach D-Bus before EXPECT_EXIT,
// or the child would keep that connection.
TEST(SecretServiceVaultUnreachable, EveryOperationFailsAndNothingIsWritten) {
  if (std::getenv("QUARROW_TEST_SECRET_SERVICE") == nullptr) {
    GTEST_SKIP()
        << "run through tests/support/with-secret-service.sh, never against a user's keyring";
  }
  // This style executes the test binary afresh instead of continuing in a forked copy, which could
  // inherit locks held by other threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(operate_without_secret_service(), testing::ExitedWithCode(0), "");
  // The parent reaches the real service only now. Had the child's save got through to it,
  // "some-token" would be found here.
  EXPECT_TRUE(stored_items().empty());
}

}  // namespace
}  // namespace quarrow
