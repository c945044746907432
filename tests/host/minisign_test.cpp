/*
 * Signs a small package with throwaway keys and checks that verify_minisign_signature answers the
 * trusted comment for untouched input and an error for altered input. Both signature forms,
 * prehashed and legacy, go through the same checks. The base64 decoder and the public key parser
 * are tested for what they refuse as well as for what they read.
 */
#include "update/minisign.h"

#include <gtest/gtest.h>

#include <string>

#include "support/minisign_signer.h"

namespace quarrow {
namespace {

using test::MinisignSigner;

// The literal is split because \x7f would otherwise take the E as a further hex digit. The
// explicit length keeps the bytes after the embedded NUL, and its 33 bytes include the literal's
// own closing NUL.
const std::string kPackage = std::string("\x7f" "ELF package bytes\n\0 with a zero", 33);

// A key that fails to parse is reported here, and an empty key is returned so that the caller does
// not read a missing value.
MinisignPublicKey key_of(const MinisignSigner& signer) {
  auto key = parse_minisign_public_key(signer.public_key_base64());
  EXPECT_TRUE(key) << key.error();
  return key ? *key : MinisignPublicKey{};
}

// Replaces the text after "trusted comment: " in a signature file.
std::string with_trusted_comment(std::string signature, const std::string& comment) {
  // The search text is 18 characters long, one line end plus the 17 of "trusted comment: ". The
  // leading line end also keeps it from matching inside "untrusted comment: " on the first line.
  const std::size_t start = signature.find("\ntrusted comment: ") + 18;
  const std::size_t end = signature.find('\n', start);
  return signature.replace(start, end - start, comment);
}

class MinisignTest : public ::testing::Test {
 protected:
  // The two key pairs are made once and shared by the suite's tests, which only sign with them and
  // read their public keys.
  static void SetUpTestSuite() {
    signer_ = new MinisignSigner();
    other_signer_ = new MinisignSigner();
  }
  static void TearDownTestSuite() {
    delete signer_;
    delete other_signer_;
  }

  static MinisignSigner* signer_;
  static MinisignSigner* other_signer_;
};

MinisignSigner* MinisignTest::signer_ = nullptr;
MinisignSigner* MinisignTest::other_signer_ = nullptr;

TEST_F(MinisignTest, AcceptsPrehashedAndLegacySignaturesAndAnswersTheTrustedComment) {
  for (bool legacy : {false, true}) {
    SCOPED_TRACE(legacy ? "legacy" : "prehashed");
    const std::string signature = signer_->sign(kPackage, "version:0.2.9 file:quarrow", legacy);
    EXPECT_NE(signature.find(legacy ? "\nRW" : "\nRU"), std::string::npos) << "the form minisign wrote";
    auto comment = verify_minisign_signature(key_of(*signer_), signature, kPackage);
    ASSERT_TRUE(comment) << comment.error();
    EXPECT_EQ(*comment, "version:0.2.9 file:quarrow");
  }
}

TEST_F(MinisignTest, RefusesAChangedPackageAnotherKeyAndAChangedTrustedComment) {
  for (bool legacy : {false, true}) {
    SCOPED_TRACE(legacy ? "legacy" : "prehashed");
    const std::string signature = signer_->sign(kPackage, "version:0.2.9", legacy);
    // Flips the lowest bit of bytes 0, 16 and 32, the first, middle and last of the 33.
    for (std::size_t index : {std::size_t{0}, kPackage.size() / 2, kPackage.size() - 1}) {
      std::string flipped = kPackage;
      flipped[index] ^= 0x01;
      EXPECT_FALSE(verify_minisign_signature(key_of(*signer_), signature, flipped)) << "byte " << index;
    }
    EXPECT_FALSE(verify_minisign_signature(key_of(*signer_), signature, kPackage + "x"));
    auto other_key = verify_minisign_signature(key_of(*other_signer_), signature, kPackage);
    ASSERT_FALSE(other_key);
    EXPECT_EQ(other_key.error(), "the package was signed with another key");
    // Another key given the first key's id: the signature itself fails.
    MinisignPublicKey impostor = key_of(*other_signer_);
    impostor.key_id = key_of(*signer_).key_id;
    EXPECT_FALSE(verify_minisign_signature(impostor, signature, kPackage));

    // The package and its own signature are untouched here, so only the check that covers the
    // trusted comment can refuse this.
    auto tampered = verify_minisign_signature(key_of(*signer_), with_trusted_comment(signature, "version:9.9.9"), kPackage);
    ASSERT_FALSE(tampered);
    EXPECT_EQ(tampered.error(), "the signature's trusted comment does not match");
    // The untrusted comment is not signed: changing it changes nothing.
    std::string untrusted = signature;
    untrusted.insert(untrusted.find('\n'), " edited");
    EXPECT_TRUE(verify_minisign_signature(key_of(*signer_), untrusted, kPackage));
  }
}

// In "QQ==" the second Q is 010000: two bits complete the byte for A and the four left over are
// zero. In "QR==" the R is 010001, which leaves 0001, so the text is refused instead of decoding
// to the same A.
TEST(Base64, DecodesOnlyTheStandardAlphabetWithPadding) {
  const struct {
    std::string text;
    const char* decoded;  // nullptr when the text must be refused
  } cases[] = {
      {"", ""},
      {"QUJD", "ABC"},
      {"QUI=", "AB"},
      {"QQ==", "A"},
      {"+/+/", "\xfb\xff\xbf"},
      {"QQ", nullptr},
      {"QR==", nullptr},  // bits beyond the last byte
      {"QU JD", nullptr},
      {"QUJD\n", nullptr},
      {"QUJD====", nullptr},
      {"Q-_D", nullptr},  // the URL-safe alphabet
      {"Q\x80JD", nullptr},  // libsodium alone reads bytes from 0x80 up as digits
      {"\xffUJD", nullptr},
      {std::string("QU\0D", 4), nullptr},
  };
  for (const auto& [text, decoded] : cases) {
    const auto result = decode_base64(text);
    // EXPECT_EQ compares values and gives no boolean context, so the conversion is called by name.
    EXPECT_EQ(result.operator bool(), decoded != nullptr) << text;
    if (result && decoded != nullptr) {
      EXPECT_EQ(*result, decoded) << text;
    }
  }
}

TEST_F(MinisignTest, RefusesMalformedSignaturesAndKeys) {
  const std::string signature = signer_->sign(kPackage, "version:0.2.9");
  const MinisignPublicKey key = key_of(*signer_);
  std::string unknown_algorithm = signature;
  unknown_algorithm.replace(unknown_algorithm.find("\nRU") + 1, 2, "RX");  // "EX..." once decoded
  // In turn: nothing, a text without the expected lines, a file cut in half, one without its first
  // line, and one with an unknown algorithm mark.
  for (const std::string& text : {std::string(), std::string("garbage"), signature.substr(0, signature.size() / 2),
                                  signature.substr(signature.find('\n') + 1), unknown_algorithm}) {
    EXPECT_FALSE(verify_minisign_signature(key, text, kPackage)) << text;
  }
  EXPECT_TRUE(verify_minisign_signature(key, signature.substr(0, signature.size() - 1), kPackage))
      << "without the final line end";

  // The keys fail at different stages: not base64 at all, base64 of a text without a comment line,
  // and the right two lines around a key of only three bytes.
  EXPECT_FALSE(parse_minisign_public_key("not base64!"));
  EXPECT_FALSE(parse_minisign_public_key(test::to_base64("RWQ\n")));
  EXPECT_FALSE(parse_minisign_public_key(test::to_base64("untrusted comment: x\nAAAA\n")));
  EXPECT_FALSE(parse_minisign_public_key(""));
}

}  // namespace
}  // namespace quarrow
