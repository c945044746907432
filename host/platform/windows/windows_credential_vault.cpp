/*
 * Stores, reads and deletes the refresh token as a single credential, going through the three
 * calls in `api_` so that they can be replaced. Saving encodes the token to a blob first and
 * reading decodes it, so a token that does not convert is reported as a failure in either
 * direction. The calls return plain error codes, which describe_error turns into text behind a
 * fixed beginning for each kind of failure. A missing entry is an ordinary result: reading gives
 * an empty optional and deleting succeeds.
 */
#include "platform/windows/windows_credential_vault.h"

#include <memory>
#include <string>
#include <utility>

#include "base/ascii.h"
#include "base/unicode.h"

namespace quarrow {
namespace {

// The 1 is for the dot that target_name puts between the two names: 13 + 1 + 20 = 34 characters.
static_assert(kVaultAccount.size() + 1 + kVaultService.size() <=
              CRED_MAX_GENERIC_TARGET_NAME_LENGTH);
static_assert(kVaultAccount.size() <= CRED_MAX_USERNAME_LENGTH);

constexpr wchar_t kComment[] = L"Quarrow keeps the signed-in session here.";

// The names are ASCII: each character widens unchanged.
std::wstring widen(std::string_view ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// Built on first use and kept until the process ends, so the c_str() pointers handed to the
// credential calls stay valid.
const std::wstring& target_name() {
  static const std::wstring name = widen(kVaultAccount) + L"." + widen(kVaultService);
  return name;
}

const std::wstring& user_name() {
  static const std::wstring name = widen(kVaultAccount);
  return name;
}

struct LocalFreeDeleter {
  void operator()(wchar_t* text) const { LocalFree(text); }
};
struct CredFreeDeleter {
  void operator()(CREDENTIALW* credential) const { CredFree(credential); }
};

// The system's message for an error code, in UTF-8, followed by the code.
std::string describe_error(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
  // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate the text, which must go back through
  // LocalFree. When no message is found, buffer stays null and length 0, which gives an empty
  // message.
  const std::unique_ptr<wchar_t, LocalFreeDeleter> owned(buffer);
  std::u16string message(buffer, buffer + length);
  // System messages end in a line break, which would otherwise split the text from the code put
  // after it.
  while (!message.empty() &&
         (message.back() == u'\r' || message.back() == u'\n' || message.back() == u' ')) {
    message.pop_back();
  }
  const auto text = utf16_to_utf8(message);
  const std::string suffix = "(Windows error " + std::to_string(code) + ")";
  // Code 5 gives, on an English system, "Access is denied. (Windows error 5)"; without a usable
  // message the part in parentheses stands alone.
  return text && !text->empty() ? *text + " " + suffix : suffix;
}

VaultFailure failure(std::string_view beginning, std::string_view description) {
  return {std::string(beginning).append(description)};
}

}  // namespace

WindowsCredentialVault::CredentialApi WindowsCredentialVault::system_api() {
  return {
      [](LPCWSTR target, DWORD type, PCREDENTIALW* credential) -> DWORD {
        // GetLastError has to be read straight after the failed call, before another call can
        // overwrite it.
        return CredReadW(target, type, 0, credential) ? ERROR_SUCCESS : GetLastError();
      },
      [](CREDENTIALW& credential) -> DWORD {
        return CredWriteW(&credential, 0) ? ERROR_SUCCESS : GetLastError();
      },
      [](LPCWSTR target, DWORD type) -> DWORD {
        return CredDeleteW(target, type, 0) ? ERROR_SUCCESS : GetLastError();
      },
  };
}

WindowsCredentialVault::WindowsCredentialVault(CredentialApi api) : api_(std::move(api)) {}

Result<std::optional<std::string>, VaultFailure> WindowsCredentialVault::read_refresh_token() {
  PCREDENTIALW credential = nullptr;
  // ERROR_SUCCESS is 0, so the branch is entered for errors alone, and credential is not touched
  // until the read has succeeded.
  if (const DWORD error = api_.read(target_name().c_str(), CRED_TYPE_GENERIC, &credential)) {
    if (error == ERROR_NOT_FOUND) return std::optional<std::string>();
    return failed(failure(kVaultReadFailure, describe_error(error)));
  }
  const std::unique_ptr<CREDENTIALW, CredFreeDeleter> owned(credential);
  // The view points into the credential's own memory, so `owned` must live until decoding is done.
  // The size is in bytes, with no terminator to rely on.
  const std::string_view blob(reinterpret_cast<const char*>(credential->CredentialBlob),
                              credential->CredentialBlobSize);
  auto token = decode_refresh_token(blob);
  if (!token) return failed(std::move(token.error()));
  return std::optional<std::string>(std::move(*token));
}

Result<void, VaultFailure> WindowsCredentialVault::save_refresh_token(std::string_view token) {
  auto encoded = encode_refresh_token(token);
  if (!encoded) return failed(std::move(encoded.error()));
  std::string& blob = *encoded;
  // CREDENTIALW takes pointers to mutable text, hence the local copies. They and the blob must
  // outlive both writes below, since the structure only points to them.
  std::wstring target = target_name();
  std::wstring user = user_name();
  std::wstring comment = kComment;
  CREDENTIALW credential{};
  credential.Flags = 0;
  credential.Type = CRED_TYPE_GENERIC;
  credential.TargetName = target.data();
  credential.Comment = comment.data();
  credential.CredentialBlobSize = static_cast<DWORD>(blob.size());
  credential.CredentialBlob = reinterpret_cast<LPBYTE>(blob.data());
  credential.Persist = CRED_PERSIST_ENTERPRISE;
  credential.AttributeCount = 0;
  credential.Attributes = nullptr;
  credential.TargetAlias = nullptr;
  credential.UserName = user.data();

  const DWORD error = api_.write(credential);
  if (error == ERROR_SUCCESS) return {};
  const std::string description = describe_error(error);
  if (!contains_ignoring_ascii_case(description, "already exists")) {
    return failed(failure(kVaultSaveFailure, description));
  }
  const DWORD removed = api_.remove(target.c_str(), CRED_TYPE_GENERIC);
  // An entry that has vanished in the meantime is as good as a deleted one: the way is free for
  // the second write.
  if (removed != ERROR_SUCCESS && removed != ERROR_NOT_FOUND) {
    return failed(failure(kVaultReplaceFailure, describe_error(removed)));
  }
  // The last attempt: whatever error it returns goes to the caller, with no further delete.
  if (const DWORD again = api_.write(credential)) return failed(failure(kVaultSaveFailure, describe_error(again)));
  return {};
}

Result<void, VaultFailure> WindowsCredentialVault::delete_refresh_token() {
  const DWORD error = api_.remove(target_name().c_str(), CRED_TYPE_GENERIC);
  if (error != ERROR_SUCCESS && error != ERROR_NOT_FOUND) {
    return failed(failure(kVaultRemoveFailure, describe_error(error)));
  }
  return {};
}

}  // namespace quarrow
