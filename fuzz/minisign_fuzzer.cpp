// Minisign keys and signatures. The first byte chooses what the rest is:
//   0: a public key as the build configuration holds it (base64 of the key file);
//   1: a signature file, then optionally a NUL and the signed message, checked with the harness's key;
//   2: an option byte, a trusted comment up to '\n' and a message, which the harness signs itself.
// Base64 that decodes is the canonical form of its bytes; a signature verifies only with the key
// that made it, over the message it was made for, with its own trusted comment.
#include <sodium.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "check.h"
#include "update/minisign.h"

namespace {

using quarrow::MinisignPublicKey;

constexpr std::string_view kKeyId = "fuzz-key";

struct KeyPair {
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> public_key{};
  std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secret_key{};
};

KeyPair key_pair(unsigned char seed_byte) {
  std::array<unsigned char, crypto_sign_SEEDBYTES> seed{};
  seed.fill(seed_byte);
  KeyPair pair;
  crypto_sign_seed_keypair(pair.public_key.data(), pair.secret_key.data(), seed.data());
  return pair;
}

std::string to_base64(std::string_view bytes) {
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  text.resize(text.size() - 1);  // the terminating NUL
  return text;
}

std::string_view text_of(const auto& bytes) { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }

// The key file of `pair`, read the way the build configuration's key is read.
MinisignPublicKey public_key(const KeyPair& pair) {
  const std::string key_line = to_base64(std::string("Ed") + std::string(kKeyId) + std::string(text_of(pair.public_key)));
  const auto key = quarrow::parse_minisign_public_key(to_base64("untrusted comment: fuzz key\n" + key_line + "\n"));
  FUZZ_CHECK(key.operator bool(), "a minisign public key file is read");
  return *key;
}

const KeyPair& signing_pair() {
  static const KeyPair pair = key_pair(1);
  return pair;
}

const MinisignPublicKey& signing_key() {
  static const MinisignPublicKey key = public_key(signing_pair());
  return key;
}

// Another key that claims the signing key's id.
const MinisignPublicKey& impostor_key() {
  static const MinisignPublicKey key = public_key(key_pair(2));
  return key;
}

std::string signature_ed25519(std::string_view bytes) {
  std::array<unsigned char, crypto_sign_BYTES> signature{};
  crypto_sign_detached(signature.data(), nullptr, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                       signing_pair().secret_key.data());
  return std::string(text_of(signature));
}

// A minisign signature file for `message`: prehashed ("ED") or legacy ("Ed").
std::string sign(std::string_view message, std::string_view trusted_comment, bool prehashed, std::string_view line_end,
                 bool final_line_end) {
  std::string signed_bytes(message);
  if (prehashed) {
    std::array<unsigned char, crypto_generichash_BYTES_MAX> hash{};
    crypto_generichash(hash.data(), hash.size(), reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                       nullptr, 0);
    signed_bytes = text_of(hash);
  }
  const std::string signature = signature_ed25519(signed_bytes);
  const std::string global = signature_ed25519(signature + std::string(trusted_comment));
  std::string file = "untrusted comment: signature from the fuzz key";
  file.append(line_end).append(to_base64(std::string(prehashed ? "ED" : "Ed") + std::string(kKeyId) + signature));
  file.append(line_end).append("trusted comment: ").append(trusted_comment);
  file.append(line_end).append(to_base64(global));
  if (final_line_end) file.append(line_end);
  return file;
}

void check_key_text(std::string_view text) {
  if (const auto bytes = quarrow::decode_base64(text)) {
    FUZZ_CHECK(to_base64(*bytes) == text, "base64 that decodes is the canonical form of its bytes");
  }
  if (const auto key = quarrow::parse_minisign_public_key(text)) {
    const std::string key_line = to_base64(std::string("Ed") + std::string(text_of(key->key_id)) +
                                           std::string(text_of(key->key)));
    const auto again = quarrow::parse_minisign_public_key(to_base64("untrusted comment: again\n" + key_line));
    FUZZ_CHECK(again && again->key_id == key->key_id && again->key == key->key, "a key written out reads back");
  }
}

// A signature that verifies holds for nothing else: not for a changed message, not for the
// impostor key.
void check_verified_only_for_its_message(std::string_view signature, std::string_view message) {
  std::string changed(message);
  changed.push_back('\0');
  FUZZ_CHECK(!quarrow::verify_minisign_signature(signing_key(), signature, changed),
             "a signature holds only for its message");
  FUZZ_CHECK(!quarrow::verify_minisign_signature(impostor_key(), signature, message),
             "a signature holds only with its key");
}

void check_signature_file(std::string_view input) {
  const std::size_t nul = input.find('\0');
  const std::string_view signature = input.substr(0, nul);
  const std::string_view message = nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1);
  if (quarrow::verify_minisign_signature(signing_key(), signature, message)) {
    check_verified_only_for_its_message(signature, message);
  }
}

void check_own_signature(std::string_view input) {
  if (input.empty()) return;
  const auto options = static_cast<unsigned char>(input[0]);
  input.remove_prefix(1);
  const std::size_t comment_end = std::min(input.find('\n'), input.size());
  std::string comment;
  for (const char c : input.substr(0, comment_end)) {
    if (c != '\r') comment += c;  // a trusted comment is one line
  }
  const std::string_view message = input.substr(std::min(comment_end + 1, input.size()));
  const bool prehashed = (options & 1) != 0;
  const std::string signature = sign(message, comment, prehashed, (options & 2) != 0 ? "\r\n" : "\n", (options & 4) != 0);

  const auto verified = quarrow::verify_minisign_signature(signing_key(), signature, message);
  FUZZ_CHECK(verified.operator bool(), "a signature made with the key verifies");
  FUZZ_CHECK(*verified == comment, "verifying answers the trusted comment");
  check_verified_only_for_its_message(signature, message);
  std::string other_comment = signature;
  other_comment.insert(other_comment.find("\ntrusted comment: ") + 18, "x");
  FUZZ_CHECK(!quarrow::verify_minisign_signature(signing_key(), other_comment, message),
             "a signature holds only with its trusted comment");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 3) {
    case 0: check_key_text(input); break;
    case 1: check_signature_file(input); break;
    default: check_own_signature(input); break;
  }
  return 0;
}
