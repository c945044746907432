/*
 * Makes tokens and codes from libsodium's random generator; a SodiumLibrary must have been
 * constructed before either is called.
 */
#include "secure_random.h"

#include <sodium.h>

#include <array>
#include <stdexcept>
#include <string_view>

namespace quarrow::demo {

SodiumLibrary::SodiumLibrary() {
  if (sodium_init() < 0) throw std::runtime_error("Could not initialise libsodium");
}

std::string random_token() {
  std::array<unsigned char, 32> bytes;
  randombytes_buf(bytes.data(), bytes.size());
  // The encoded length counts the closing zero byte: 32 bytes give 43 characters plus one, which
  // the resize below drops.
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
  sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  text.resize(text.find('\0'));
  sodium_memzero(bytes.data(), bytes.size());
  return text;
}

std::string random_code(std::size_t length) {
  constexpr std::string_view kAlphabet = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
  std::string code;
  // randombytes_uniform picks each of the 32 symbols with equal chance, so a character adds 5
  // random bits.
  for (std::size_t i = 0; i < length; ++i) code += kAlphabet[randombytes_uniform(kAlphabet.size())];
  return code;
}

}  // namespace quarrow::demo
