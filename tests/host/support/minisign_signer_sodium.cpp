/*
 * Builds minisign's text formats in memory on top of libsodium's Ed25519 and hash functions. The
 * constructor fills the keys and key number once, and later calls just read them. A signature is
 * made in two steps: first over the message or its hash, then over that signature joined with the
 * trusted comment.
 */
#include <sodium.h>

#include <array>
#include <stdexcept>

#include "support/minisign_signer.h"

namespace quarrow::test {

// An Ed25519 key pair and its random eight-byte key number, as minisign makes them.
struct MinisignSigner::Keys {
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> public_key{};
  std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secret_key{};
  std::array<unsigned char, 8> key_number{};

  std::string ed25519(std::string_view message) const {
    // crypto_sign_detached writes raw bytes into this buffer, so it must already have the full 64.
    std::string signature(crypto_sign_BYTES, '\0');
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(message.data()), message.size(), secret_key.data());
    return signature;
  }
  std::string number() const { return std::string(key_number.begin(), key_number.end()); }
};

MinisignSigner::MinisignSigner() : keys_(std::make_unique<Keys>()) {
  // A repeated sodium_init returns 1, so a second signer passes; a negative result alone means
  // failure.
  if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
  crypto_sign_keypair(keys_->public_key.data(), keys_->secret_key.data());
  randombytes_buf(keys_->key_number.data(), keys_->key_number.size());
}

MinisignSigner::~MinisignSigner() = default;

std::string MinisignSigner::public_key_base64() const {
  // The line is 2 + 8 + 32 = 42 bytes before encoding, which gives 56 base64 characters.
  const std::string key_line =
      "Ed" + keys_->number() + std::string(keys_->public_key.begin(), keys_->public_key.end());
  // The key line is encoded by itself, then the whole file text is encoded again.
  return to_base64("untrusted comment: minisign public key\n" + to_base64(key_line) + "\n");
}

std::string MinisignSigner::sign(std::string_view message, std::string_view trusted_comment, bool legacy) const {
  std::string signed_bytes(message);
  if (!legacy) {
    std::array<unsigned char, crypto_generichash_BYTES_MAX> hash{};
    // An unkeyed 64-byte BLAKE2b hash replaces the message as the signed input.
    crypto_generichash(hash.data(), hash.size(), reinterpret_cast<const unsigned char*>(message.data()),
                       message.size(), nullptr, 0);
    signed_bytes.assign(hash.begin(), hash.end());
  }
  const std::string signature = keys_->ed25519(signed_bytes);
  // This covers the raw signature bytes, not their base64, so a change to either the signature or
  // the trusted comment invalidates it.
  const std::string global_signature = keys_->ed25519(signature + std::string(trusted_comment));
  return "untrusted comment: signature from minisign secret key\n" +
         to_base64((legacy ? "Ed" : "ED") + keys_->number() + signature) + "\ntrusted comment: " +
         std::string(trusted_comment) + "\n" + to_base64(global_signature) + "\n";
}

}  // namespace quarrow::test
