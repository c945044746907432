#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace quarrow::test {

// A minisign key pair and signatures in minisign's own format. Where the minisign program runs
// (minisign_signer_program.cpp), it makes them, in a temporary folder removed with the signer;
// elsewhere (Windows) they are made with libsodium (minisign_signer_sodium.cpp). Failures throw
// std::runtime_error.
class MinisignSigner {
 public:
  MinisignSigner();
  ~MinisignSigner();

  MinisignSigner(const MinisignSigner&) = delete;
  MinisignSigner& operator=(const MinisignSigner&) = delete;

  // The public key as the build configuration holds it: base64 of the key file's text.
  std::string public_key_base64() const;

  // The signature file's text for `message`, with `trusted_comment`; prehashed unless `legacy`.
  std::string sign(std::string_view message, std::string_view trusted_comment, bool legacy = false) const;

 private:
  struct Keys;
  std::unique_ptr<Keys> keys_;
};

// Standard base64 with padding.
std::string to_base64(std::string_view bytes);

}  // namespace quarrow::test
