#pragma once

#include <string>
#include <string_view>

// Password hashes in libsodium's crypto_pwhash_str format (Argon2id). The demo uses the
// library's minimum work factors so that start-up and tests stay fast.
namespace quarrow::demo {

std::string hash_password(std::string_view password);
bool password_matches(const std::string& hash, std::string_view password);

}  // namespace quarrow::demo
