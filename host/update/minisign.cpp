/*
 * Reads minisign public keys and checks minisign signatures with libsodium. Keys and signatures
 * are texts cut into lines, whose base64 lines are decoded and checked for their exact length
 * before fields are taken out of them. Verification goes from the signature over the message to
 * the global signature over that signature and the trusted comment, and the comment is handed out
 * once both hold.
 */
#include "update/minisign.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/ascii.h"

namespace quarrow {
namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";
constexpr std::size_t kSignatureBytes = crypto_sign_BYTES;

const auto* bytes_of(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }

// The text's lines without their "\n" or "\r\n" ends; a final end is optional.
std::vector<std::string_view> lines_of(std::string_view text) {
  // The views point into `text`, whose bytes must outlive them. "a\r\nb\n" gives "a" and "b"; an
  // empty line in between, or an extra one at the end, counts as a line and so upsets the callers'
  // line counts.
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    // Without a "\n", `end` is the text's size, and removing `end + 1` characters would go past
    // its end.
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return lines;
}

// sodium_init answers 0 the first time, 1 when it has already run and -1 on failure, so calling
// this repeatedly is fine.
bool sodium_ready() { return sodium_init() >= 0; }

}  // namespace

Result<std::string> decode_base64(std::string_view text) {
  if (!sodium_ready()) return failed("libsodium could not be initialised");
  // libsodium's decoder also takes some bytes outside the alphabet (0x80 and above) for digits.
  const bool alphabet_only = std::all_of(text.begin(), text.end(), [](char c) {
    return is_ascii_alphanumeric(c) || c == '+' || c == '/' || c == '=';
  });
  if (!alphabet_only) return failed("not base64");
  // An upper bound, cut to `length` below: 10 characters give 10 / 4 * 3 + 3 = 9 bytes, and they
  // decode to at most 7.
  std::string decoded(text.size() / 4 * 3 + 3, '\0');
  std::size_t length = 0;
  const char* end = nullptr;
  // Given `end`, the decoder may succeed although it stopped early, so `end` must also be the
  // text's end. "QQ==QQ==" stops after its first 4 characters and is refused.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(decoded.data()), decoded.size(), text.data(), text.size(),
                        nullptr, &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return failed("not base64");
  }
  decoded.resize(length);
  return decoded;
}

Result<MinisignPublicKey> parse_minisign_public_key(std::string_view base64_text) {
  auto text = decode_base64(base64_text);
  if (!text) return failed("the public key is not base64");
  const std::vector<std::string_view> lines = lines_of(*text);
  if (lines.size() != 2 || !lines[0].starts_with(kUntrustedPrefix)) {
    return failed("the public key is not a minisign public key");
  }
  auto key_line = decode_base64(lines[1]);
  MinisignPublicKey key;
  // The line holds "Ed", the 8-byte key id and the 32-byte key, 42 bytes in all; this exact size
  // keeps both copies below within bounds.
  if (!key_line || key_line->size() != 2 + key.key_id.size() + key.key.size() || !key_line->starts_with("Ed")) {
    return failed("the public key is not a minisign Ed25519 key");
  }
  std::memcpy(key.key_id.data(), key_line->data() + 2, key.key_id.size());
  std::memcpy(key.key.data(), key_line->data() + 2 + key.key_id.size(), key.key.size());
  return key;
}

Result<std::string> verify_minisign_signature(const MinisignPublicKey& key, std::string_view signature_text,
                                              std::string_view message) {
  if (!sodium_ready()) return failed("libsodium could not be initialised");
  const std::vector<std::string_view> lines = lines_of(signature_text);
  if (lines.size() != 4 || !lines[0].starts_with(kUntrustedPrefix) || !lines[2].starts_with(kTrustedPrefix)) {
    return failed("the signature is not a minisign signature");
  }
  auto signature = decode_base64(lines[1]);
  auto global_signature = decode_base64(lines[3]);
  // 2 + 8 + 64 = 74 bytes for the signature line and 64 for the global one.
  if (!signature || signature->size() != 2 + key.key_id.size() + kSignatureBytes || !global_signature ||
      global_signature->size() != kSignatureBytes) {
    return failed("the signature is not a minisign signature");
  }
  const std::string_view algorithm = std::string_view(*signature).substr(0, 2);
  if (algorithm != "Ed" && algorithm != "ED") return failed("the signature's algorithm is unknown");
  // Compared before the signature itself, so that a package signed with another key gets its own
  // message instead of a mismatch.
  if (std::memcmp(signature->data() + 2, key.key_id.data(), key.key_id.size()) != 0) {
    return failed("the package was signed with another key");
  }
  const std::string_view ed25519 = std::string_view(*signature).substr(2 + key.key_id.size());

  // Declared outside the branch because `signed_bytes` may point into it until the verification
  // below.
  std::array<unsigned char, crypto_generichash_BYTES_MAX> hash{};
  std::string_view signed_bytes = message;
  if (algorithm == "ED") {
    crypto_generichash(hash.data(), hash.size(), bytes_of(message), message.size(), nullptr, 0);
    signed_bytes = std::string_view(reinterpret_cast<const char*>(hash.data()), hash.size());
  }
  if (crypto_sign_verify_detached(bytes_of(ed25519), bytes_of(signed_bytes), signed_bytes.size(), key.key.data()) !=
      0) {
    return failed("the package's signature does not match");
  }

  std::string trusted_comment(lines[2].substr(kTrustedPrefix.size()));
  // The raw 64 signature bytes followed by the comment without its prefix: a trusted comment moved
  // here from another signature does not verify.
  const std::string global_message = std::string(ed25519) + trusted_comment;
  if (crypto_sign_verify_detached(bytes_of(*global_signature), bytes_of(global_message), global_message.size(),
                                  key.key.data()) != 0) {
    return failed("the signature's trusted comment does not match");
  }
  return trusted_comment;
}

}  // namespace quarrow
