#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"

namespace quarrow {

// An Ed25519 public key in minisign's format, with the id that its signatures name.
struct MinisignPublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

// Reads a public key given as base64 of its two-line text form ("untrusted comment: ..." and the
// key line), as the build configuration holds it.
Result<MinisignPublicKey> parse_minisign_public_key(std::string_view base64_text);

// Checks `signature_text` (a minisign signature file: untrusted comment, signature, trusted
// comment, global signature) over `message`: the key id must be `key`'s, the signature must hold
// over the message ("Ed") or over its BLAKE2b-512 hash ("ED"), and the global signature over the
// signature and the trusted comment. Answers the trusted comment.
Result<std::string> verify_minisign_signature(const MinisignPublicKey& key, std::string_view signature_text,
                                              std::string_view message);

// Decodes standard base64 (with padding); anything else fails.
Result<std::string> decode_base64(std::string_view text);

}  // namespace quarrow
