/*
 * Implements the session vault with a mutex-guarded state, so tests can seed a token, force
 * failures and count calls. The vault operations and the two test accessors take the same lock, so
 * tests may use them while other threads call the vault.
 */
#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "session/session_vault.h"

namespace quarrow {

// A credential store in memory whose operations can be made to fail.
class InMemoryVault : public SessionVault {
 public:
  struct State {
    std::optional<std::string> token;
    // While set, the text is appended to the operation's fixed failure beginning, and the call
    // leaves the token unchanged.
    std::optional<std::string> read_failure, save_failure, delete_failure;
    int reads = 0, saves = 0, deletes = 0;
  };

  Result<std::optional<std::string>, VaultFailure> read_refresh_token() override {
    std::lock_guard lock(mutex_);
    // Counted before the failure check, so failed attempts are included; saves and deletes work
    // the same way.
    ++state_.reads;
    if (state_.read_failure) return failed(VaultFailure{std::string(kVaultReadFailure) + *state_.read_failure});
    return state_.token;
  }

  Result<void, VaultFailure> save_refresh_token(std::string_view token) override {
    std::lock_guard lock(mutex_);
    ++state_.saves;
    if (state_.save_failure) return failed(VaultFailure{std::string(kVaultSaveFailure) + *state_.save_failure});
    state_.token = std::string(token);
    return {};
  }

  Result<void, VaultFailure> delete_refresh_token() override {
    std::lock_guard lock(mutex_);
    ++state_.deletes;
    if (state_.delete_failure) return failed(VaultFailure{std::string(kVaultRemoveFailure) + *state_.delete_failure});
    state_.token.reset();
    return {};
  }

  template <typename Change>
  void change(Change&& change) {
    // The parameter hides the method name, so the call below runs the caller's function. It must
    // not call back into the vault, whose mutex is not recursive.
    std::lock_guard lock(mutex_);
    change(state_);
  }

  State state() {
    // Returns a copy, which later calls do not alter.
    std::lock_guard lock(mutex_);
    return state_;
  }

 private:
  std::mutex mutex_;
  State state_;
};

}  // namespace quarrow
