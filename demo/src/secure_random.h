#pragma once

#include <string>

// Unpredictable values from libsodium's generator.
namespace quarrow::demo {

// Initialises libsodium (idempotent); throws when it cannot. Held by whatever uses the library.
struct SodiumLibrary {
  SodiumLibrary();
};

// 32 random bytes as unpadded base64url text: an opaque bearer or refresh token.
std::string random_token();

// `length` characters of Crockford's base32 alphabet (no I, L, O or U).
std::string random_code(std::size_t length);

}  // namespace quarrow::demo
