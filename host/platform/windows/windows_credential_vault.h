#pragma once

// Windows only.
#include <windows.h>

#include <wincred.h>  // after <windows.h>

#include <functional>

#include "session/session_vault.h"

namespace quarrow {

// The session vault in the Windows Credential Manager of the current user: one generic
// credential with the target name "refresh-token.com.vornhalt.quarrow", the user name
// "refresh-token", no target alias, enterprise persistence, flags 0, no attributes, and the token
// as UTF-16 little-endian bytes without a terminator as its blob (at most kMaxRefreshTokenBytes).
//
// Failure descriptions are the system's message for the error code, in UTF-8, followed by the
// code. A write refused with a description that contains "already exists" (in any ASCII letter
// case) deletes the entry and writes once more. The fixed names are within the Credential
// Manager's limits (checked when compiling), so kVaultAccessFailure does not occur.
class WindowsCredentialVault final : public SessionVault {
 public:
  // The credential calls. Each returns ERROR_SUCCESS or the error code; what read hands out is
  // released with CredFree.
  struct CredentialApi {
    std::function<DWORD(LPCWSTR target, DWORD type, PCREDENTIALW* credential)> read;
    std::function<DWORD(CREDENTIALW& credential)> write;
    std::function<DWORD(LPCWSTR target, DWORD type)> remove;
  };

  // CredReadW, CredWriteW and CredDeleteW.
  static CredentialApi system_api();

  // Tests pass other calls to make the store fail.
  explicit WindowsCredentialVault(CredentialApi api = system_api());

  Result<std::optional<std::string>, VaultFailure> read_refresh_token() override;
  Result<void, VaultFailure> save_refresh_token(std::string_view token) override;
  Result<void, VaultFailure> delete_refresh_token() override;

 private:
  CredentialApi api_;
};

}  // namespace quarrow
