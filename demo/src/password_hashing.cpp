/*
 * Hashes passwords with libsodium and verifies them. The stored string carries its own salt and
 * work factors, so verification needs nothing else and hashes made with other factors still
 * verify.
 */
#include "password_hashing.h"

#include <sodium.h>

#include <stdexcept>

namespace quarrow::demo {

std::string hash_password(std::string_view password) {
  char hash[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(hash, password.data(), password.size(), crypto_pwhash_OPSLIMIT_MIN,
                        crypto_pwhash_MEMLIMIT_MIN) != 0) {
    throw std::runtime_error("Could not hash a password");
  }
  return hash;
}

bool password_matches(const std::string& hash, std::string_view password) {
  return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

}  // namespace quarrow::demo
