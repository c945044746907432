// Runs under Wine against its real credential API, in the private Wine prefix of the Windows test build.
#include "platform/windows/windows_credential_vault.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace quarrow {
namespace {

using namespace std::string_literals;

// Written out here and not taken from the vault, so a changed name there fails these tests. Tokens
// saved under the old name would no longer be found.
const wchar_t kTarget[] = L"refresh-token.com.vornhalt.quarrow";

// Together with the overload for Result, this brings both forms of outcome to one: an empty
// optional means success. The helpers below accept either form through it.
std::optional<VaultFailure> failure_of(const std::optional<VaultFailure>& failure) { return failure; }

template <typename T>
std::optional<VaultFailure> failure_of(const Result<T, VaultFailure>& result) {
  if (result) return std::nullopt;
  return result.error();
}

template <typename Outcome>
std::string describe(const Outcome& outcome) {
  auto failure = failure_of(outcome);
  return failure ? failure->message : "success";
}

// The beginning, followed by the system's message and the error code.
template <typename Outcome>
testing::AssertionResult fails_with(const Outcome& outcome, std::string_view beginning, DWORD code) {
  auto failure = failure_of(outcome);
  const std::string code_suffix = "(Windows error " + std::to_string(code) + ")";
  // The extra 1 stands for a separating space. A message made of just the beginning, a space and
  // the code is exactly that long and fails, so some text from the system has to stand between
  // them.
  if (failure && failure->message.starts_with(beginning) &&
      failure->message.ends_with(code_suffix) &&
      failure->message.size() > beginning.size() + code_suffix.size() + 1) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure() << describe(failure) << " is not \"" << beginning
                                     << "\", the system's message and " << code_suffix;
}

// For failures where no particular error code is expected; the beginning alone is still not
// enough.
template <typename Outcome>
testing::AssertionResult fails_with(const Outcome& outcome, std::string_view beginning) {
  auto failure = failure_of(outcome);
  if (failure && failure->message.starts_with(beginning) &&
      failure->message.size() > beginning.size()) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure() << describe(failure) << " does not begin with \"" << beginning
                                     << "\" followed by a description";
}

// Drops the token and keeps the failure, for tests that expect a read to fail.
std::optional<VaultFailure> read_failure(SessionVault& vault) { return failure_of(vault.read_refresh_token()); }

// The stored token; "<nothing>" when nothing is stored.
std::string read_token(SessionVault& vault) {
  auto result = vault.read_refresh_token();
  if (!result) {
    // Marks the test as failed but lets it go on. The empty string returned differs from
    // "<nothing>", so a failed read is not taken for an empty vault.
    ADD_FAILURE() << "read failed: " << result.error().message;
    return {};
  }
  return result->value_or("<nothing>");
}

// Every credential with the target name, of any type.
DWORD credentials_with_target() {
  DWORD count = 0;
  PCREDENTIALW* credentials = nullptr;
  // With nothing to list the call fails instead of giving a count of 0, so ERROR_NOT_FOUND is the
  // one error accepted as none.
  if (!CredEnumerateW(kTarget, 0, &count, &credentials)) {
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_FOUND));
    return 0;
  }
  CredFree(credentials);
  return count;
}

// Writes a credential the way another program could.
void write_credential(DWORD type, const std::string& blob) {
  // CREDENTIALW takes pointers to writable memory, hence the local copies, which live until the
  // write is done.
  std::wstring target = kTarget;
  std::wstring user = type == CRED_TYPE_GENERIC ? L"refresh-token" : L"WORKGROUP\\refresh-token";
  std::string bytes = blob;
  CREDENTIALW credential{};
  credential.Type = type;
  credential.TargetName = target.data();
  credential.UserName = user.data();
  credential.CredentialBlobSize = static_cast<DWORD>(bytes.size());
  credential.CredentialBlob = reinterpret_cast<LPBYTE>(bytes.data());
  credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
  ASSERT_TRUE(CredWriteW(&credential, 0)) << "CredWriteW failed: " << GetLastError();
}

// Windows deletes by name and type together, so each type the tests write needs its own call.
// Finding nothing to delete is fine, another error is not.
void remove_all_credentials() {
  for (DWORD type : {CRED_TYPE_GENERIC, CRED_TYPE_DOMAIN_PASSWORD}) {
    if (!CredDeleteW(kTarget, type, 0)) {
      ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_FOUND));
    }
  }
}

class WindowsCredentialVaultTest : public testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("QUARROW_TEST_CREDENTIALS") == nullptr) {
      GTEST_SKIP() << "run by ctest in a private Wine prefix (tests/windows/host), never against a user's credentials";
    }
    // A run that broke off may have left credentials behind, and the tests count on starting with
    // none.
    remove_all_credentials();
  }
  void TearDown() override { remove_all_credentials(); }
};

// An empty vault is no failure: the read succeeds without a token, and a deletion with nothing to
// delete succeeds too.
TEST_F(WindowsCredentialVaultTest, NothingStoredReadsAsNothingAndDeletes) {
  WindowsCredentialVault vault;
  EXPECT_EQ(read_token(vault), "<nothing>");
  EXPECT_EQ(describe(vault.delete_refresh_token()), "success");
}

TEST_F(WindowsCredentialVaultTest, WritesOneGenericCredentialWithTheRequiredFields) {
  // The blob is UTF-16, low byte first, without a terminator: U+20AC becomes ac 20, and U+1F600
  // the surrogates d83d de00, stored as 3d d8 00 de. The first token is thus 13 bytes of UTF-8 and
  // 16 of blob. The s suffix keeps the zero bytes, at which a plain literal would end.
  const std::vector<std::pair<std::string, std::string>> tokens = {
      {"t\xc3\xb6k\xe2\x82\xacn-\xf0\x9f\x98\x80", "t\0\xf6\0k\0\xac\x20n\0-\0\x3d\xd8\x00\xde"s},
      {"abc.DEF_ghi-JKL", "a\0b\0c\0.\0D\0E\0F\0_\0g\0h\0i\0-\0J\0K\0L\0"s},
  };
  WindowsCredentialVault vault;
  for (const auto& [token, blob] : tokens) {
    SCOPED_TRACE("token: " + token);
    ASSERT_EQ(describe(vault.save_refresh_token(token)), "success");
    EXPECT_EQ(read_token(vault), token);
    // Still one in the second round, where the save replaces the token of the first.
    EXPECT_EQ(credentials_with_target(), 1u);

    PCREDENTIALW credential = nullptr;
    // Read past the vault, straight from the system: the vault's own read would not notice a wrong
    // field or an encoding that is wrong in both directions.
    ASSERT_TRUE(CredReadW(kTarget, CRED_TYPE_GENERIC, 0, &credential)) << GetLastError();
    EXPECT_EQ(credential->Type, static_cast<DWORD>(CRED_TYPE_GENERIC));
    EXPECT_EQ(std::wstring(credential->TargetName), kTarget);
    EXPECT_EQ(std::wstring(credential->UserName), L"refresh-token");
    EXPECT_TRUE(credential->TargetAlias == nullptr || *credential->TargetAlias == L'\0');
    EXPECT_EQ(credential->Persist, static_cast<DWORD>(CRED_PERSIST_ENTERPRISE));
    EXPECT_EQ(credential->Flags, 0u);
    EXPECT_EQ(credential->AttributeCount, 0u);
    // Built with the stored size, since the blob holds zero bytes and no terminator.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(credential->CredentialBlob),
                          credential->CredentialBlobSize),
              blob);
    // Frees the strings and the blob along with the structure, so it comes after the last
    // comparison.
    CredFree(credential);
  }
  ASSERT_EQ(describe(vault.delete_refresh_token()), "success");
  EXPECT_EQ(credentials_with_target(), 0u);
}

TEST_F(WindowsCredentialVaultTest, SavingAgainReplacesTheCredential) {
  WindowsCredentialVault vault;
  ASSERT_EQ(describe(vault.save_refresh_token("first-token")), "success");
  ASSERT_EQ(describe(vault.save_refresh_token("second-token")), "success");
  EXPECT_EQ(read_token(vault), "second-token");
  EXPECT_EQ(credentials_with_target(), 1u);
}

std::string repeat(std::string_view part, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += part;
  return text;
}

// 1280 code units are 2560 bytes, the largest blob Windows accepts for a credential.
TEST_F(WindowsCredentialVaultTest, AcceptsAtMost1280Utf16CodeUnits) {
  const std::string smile = "\xf0\x9f\x98\x80";  // two code units
  const std::string euro = "\xe2\x82\xac";       // one code unit, three UTF-8 bytes
  // What counts is UTF-16, not characters or UTF-8 bytes. 639 smiles and "ab" make 639 * 2 + 2 =
  // 1280 units and pass; 640 smiles and "a" make 1281 and do not. 1280 euro signs pass although
  // they are 3840 bytes of UTF-8.
  const std::vector<std::pair<std::string, bool>> tokens = {
      {repeat("a", 1280), true},         {repeat("a", 1281), false},
      {repeat(smile, 639) + "ab", true}, {repeat(smile, 640) + "a", false},
      {repeat(euro, 1280), true},        {repeat(euro, 1281), false},
  };
  WindowsCredentialVault vault;
  for (const auto& [token, accepted] : tokens) {
    SCOPED_TRACE(std::to_string(token.size()) +
                 " UTF-8 bytes, accepted: " + std::to_string(accepted));
    // Saved anew in each round, so that a refused token can be seen to leave the earlier one in
    // place.
    ASSERT_EQ(describe(vault.save_refresh_token("old-token")), "success");
    const auto saved = vault.save_refresh_token(token);
    if (accepted) {
      EXPECT_EQ(describe(saved), "success");
      EXPECT_EQ(read_token(vault), token);
    } else {
      EXPECT_TRUE(fails_with(saved, kVaultSaveFailure));
      EXPECT_EQ(read_token(vault), "old-token");
    }
  }
}

TEST_F(WindowsCredentialVaultTest, RefusesInvalidUtf8AndKeepsTheOldToken) {
  WindowsCredentialVault vault;
  ASSERT_EQ(describe(vault.save_refresh_token("old-token")), "success");
  // A byte that UTF-8 does not use, a first byte without its second, and a surrogate (U+D800)
  // encoded as if it were a character. Replacing such bytes instead of refusing them would store a
  // token other than the one given.
  for (const std::string token : {"\xff", "abc\xc3", "\xed\xa0\x80"}) {
    EXPECT_TRUE(fails_with(vault.save_refresh_token(token), kVaultSaveFailure));
  }
  EXPECT_EQ(read_token(vault), "old-token");
}

TEST_F(WindowsCredentialVaultTest, ReadFailsOnBlobsThatAreNotUtf16) {
  const std::vector<std::string> blobs = {
      "a\0b"s,         // odd length
      "a\0\x3d\xd8"s,  // high surrogate at the end
      "\x00\xdeZ\0"s,  // low surrogate alone
  };
  WindowsCredentialVault vault;
  for (const auto& blob : blobs) {
    SCOPED_TRACE(testing::PrintToString(blob));
    write_credential(CRED_TYPE_GENERIC, blob);
    // The failure is reported and the credential left where it is: reading does not clean up what
    // it cannot decode.
    EXPECT_TRUE(fails_with(read_failure(vault), kVaultReadFailure));
    EXPECT_EQ(credentials_with_target(), 1u);
  }
}

// Windows tells credentials apart by type as well as name, so both can exist side by side. The
// vault has to name its type in each call, or it would read or delete the other program's entry.
TEST_F(WindowsCredentialVaultTest, CredentialsOfAnotherTypeWithTheSameTargetAreNotSeen) {
  write_credential(CRED_TYPE_DOMAIN_PASSWORD, "o\0l\0d\0"s);
  WindowsCredentialVault vault;
  EXPECT_EQ(read_token(vault), "<nothing>");
  ASSERT_EQ(describe(vault.save_refresh_token("new")), "success");
  EXPECT_EQ(read_token(vault), "new");
  ASSERT_EQ(describe(vault.delete_refresh_token()), "success");
  EXPECT_EQ(read_token(vault), "<nothing>");

  PCREDENTIALW other = nullptr;
  // The vault's deletion took its own credential and left this one.
  ASSERT_TRUE(CredReadW(kTarget, CRED_TYPE_DOMAIN_PASSWORD, 0, &other)) << GetLastError();
  CredFree(other);
}

// The system's credential calls, with errors put in front of them.
struct ScriptedApi {
  // ERROR_SUCCESS here means that no error is put in front and the call goes through to the
  // system.
  DWORD read_error = ERROR_SUCCESS;
  std::vector<DWORD> write_errors;  // one per write, in order; then the real write
  DWORD remove_error = ERROR_SUCCESS;
  // Counts the refused calls too, so the tests see attempts and not just what reached the system.
  int writes = 0;
  int removes = 0;

  // The functions keep a pointer to this object, so it has to outlive the vault and stay where it
  // is. A copy made afterwards would have counters and errors that the vault does not use.
  WindowsCredentialVault::CredentialApi api() {
    auto system = WindowsCredentialVault::system_api();
    return {
        [this, system](LPCWSTR target, DWORD type, PCREDENTIALW* credential) {
          return read_error != ERROR_SUCCESS ? read_error : system.read(target, type, credential);
        },
        [this, system](CREDENTIALW& credential) {
          // The number of this call, counted from 0. With one error scripted, call 0 returns it
          // and call 1 reaches the system.
          const std::size_t index = writes++;
          return index < write_errors.size() ? write_errors[index] : system.write(credential);
        },
        [this, system](LPCWSTR target, DWORD type) {
          ++removes;
          return remove_error != ERROR_SUCCESS ? remove_error : system.remove(target, type);
        },
    };
  }
};

TEST_F(WindowsCredentialVaultTest, StoreFailuresCarryTheSystemMessage) {
  // Two vaults over one store: this one goes straight to the system, to set up the token and to
  // look at it afterwards.
  WindowsCredentialVault plain;
  ASSERT_EQ(describe(plain.save_refresh_token("old-token")), "success");

  ScriptedApi failing{.read_error = ERROR_NO_SUCH_LOGON_SESSION,
                      .write_errors = {ERROR_NO_SUCH_LOGON_SESSION},
                      .remove_error = ERROR_ACCESS_DENIED};
  WindowsCredentialVault vault(failing.api());
  EXPECT_TRUE(fails_with(read_failure(vault), kVaultReadFailure, ERROR_NO_SUCH_LOGON_SESSION));
  EXPECT_TRUE(fails_with(vault.delete_refresh_token(), kVaultRemoveFailure, ERROR_ACCESS_DENIED));
  // A failure that does not say "already exists" is not retried.
  const int removes_before_save = failing.removes;
  EXPECT_TRUE(fails_with(vault.save_refresh_token("new-token"), kVaultSaveFailure,
                         ERROR_NO_SUCH_LOGON_SESSION));
  // One attempt, and no removal beyond that of the deletion tested above. Deleting after such an
  // error would lose the old token with no reason to expect the next write to succeed.
  EXPECT_EQ(failing.writes, 1);
  EXPECT_EQ(failing.removes, removes_before_save);

  // The scripted errors were returned instead of calling the system, so the stored token is
  // untouched.
  EXPECT_EQ(read_token(plain), "old-token");
}

// ERROR_ALREADY_EXISTS says "File already exists.", RPC_S_ENTRY_ALREADY_EXISTS "Entry already
// exists.": the retry follows the message, not one error code.
TEST_F(WindowsCredentialVaultTest, AWriteRefusedAsAlreadyExistingDeletesAndWritesAgain) {
  struct Case {
    std::string name;
    bool stored_before;
    ScriptedApi script;
    std::string expected_result;  // "success", or the beginning of the failure
    std::string expected_token;   // what a read finds afterwards
  };
  // The cases follow the order write, delete, write. A failed deletion ends it after one write
  // with the old token intact. A failed second write comes after the deletion, so neither token is
  // left. Having nothing to delete does not stop the second write.
  std::vector<Case> cases = {
      {"retry succeeds", true, {.write_errors = {ERROR_ALREADY_EXISTS}}, "success", "new-token"},
      {"other message",
       true,
       {.write_errors = {RPC_S_ENTRY_ALREADY_EXISTS}},
       "success",
       "new-token"},
      {"nothing to delete",
       false,
       {.write_errors = {ERROR_ALREADY_EXISTS}},
       "success",
       "new-token"},
      {"deletion fails",
       true,
       {.write_errors = {ERROR_ALREADY_EXISTS}, .remove_error = ERROR_ACCESS_DENIED},
       std::string(kVaultReplaceFailure),
       "old-token"},
      {"second write fails",
       true,
       {.write_errors = {ERROR_ALREADY_EXISTS, ERROR_NO_SUCH_LOGON_SESSION}},
       std::string(kVaultSaveFailure),
       "<nothing>"},
  };
  // Bound by reference: the script is used in place, so the counters checked below are the ones
  // the vault's calls raise.
  for (auto& [name, stored_before, script, expected_result, expected_token] : cases) {
    SCOPED_TRACE(name);
    // The case before may have left a token, which would spoil the one that starts with nothing
    // stored.
    remove_all_credentials();
    WindowsCredentialVault plain;
    if (stored_before) {
      ASSERT_EQ(describe(plain.save_refresh_token("old-token")), "success");
    }

    WindowsCredentialVault vault(script.api());
    const auto saved = vault.save_refresh_token("new-token");
    if (expected_result == "success") {
      EXPECT_EQ(describe(saved), "success");
    } else {
      EXPECT_TRUE(fails_with(saved, expected_result));
    }
    EXPECT_EQ(script.removes, 1);
    // A failed deletion is the one case without a second write; in the others the refused write
    // and the repeated one make 2.
    EXPECT_EQ(script.writes, expected_result == kVaultReplaceFailure ? 1 : 2);
    // Read through the plain vault, which shows what the system really holds.
    EXPECT_EQ(read_token(plain), expected_token);
  }
}

}  // namespace
}  // namespace quarrow
