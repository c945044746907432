/*
 * Encodes raw bytes as standard, padded base64 with libsodium, for use by the test support code.
 */
#include <sodium.h>

#include "support/minisign_signer.h"

namespace quarrow::test {

std::string to_base64(std::string_view bytes) {
  // The length includes a terminating zero: 3 bytes need 5, of which 4 remain.
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  text.resize(text.size() - 1);  // the terminating zero
  return text;
}

}  // namespace quarrow::test
