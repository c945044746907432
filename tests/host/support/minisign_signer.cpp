/*
 * Runs the real minisign program to create a throwaway key pair and to sign messages with it.
 * Keys, message and signature are exchanged as files in a temporary folder that lives as long as
 * the signer.
 */
#include "support/minisign_signer.h"

#include <sodium.h>
#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace quarrow::test {
namespace {

std::string read_file(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  // Catches a file that could not be opened; an empty file passes and gives an empty string.
  if (!file) throw std::runtime_error("could not read " + path.string());
  return text.str();
}

std::string quoted(const std::string& text) {
  std::string quoted = "'";
  // A quote inside the text closes the string, adds an escaped quote and reopens it: it's becomes
  // 'it'\''s'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

void run(const std::string& command) {
  // Empty input keeps the program from waiting at a prompt.
  if (std::system((command + " >/dev/null 2>&1 </dev/null").c_str()) != 0) {
    throw std::runtime_error("failed: " + command);
  }
}

}  // namespace

// Padding fills the last group of four, so a single byte gives two characters and ==.
std::string to_base64(std::string_view bytes) {
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  text.resize(text.size() - 1);  // the terminating zero
  return text;
}

MinisignSigner::MinisignSigner() {
  std::string pattern = (std::filesystem::temp_directory_path() / "quarrow-minisign-XXXXXX").string();
  // mkdtemp writes the final name into pattern, which is why folder_ is set afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  folder_ = pattern;
  // -W creates the secret key without a password, so signing needs no input.
  run(std::string(QUARROW_TEST_MINISIGN) + " -G -W -f -p " + quoted((folder_ / "key.pub").string()) + " -s " +
      quoted((folder_ / "key.sec").string()));
}

MinisignSigner::~MinisignSigner() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(folder_, ignored);
}

// Encodes the whole key file, not just its key line.
std::string MinisignSigner::public_key_base64() const { return to_base64(read_file(folder_ / "key.pub")); }

std::string MinisignSigner::sign(std::string_view message, std::string_view trusted_comment, bool legacy) const {
  const std::filesystem::path package = folder_ / "package";
  // The temporary stream closes at the end of this statement, so the message is on disk before
  // minisign reads it. Each call overwrites the same files, so calls on one signer must not
  // overlap.
  std::ofstream(package, std::ios::binary | std::ios::trunc) << message;
  run(std::string(QUARROW_TEST_MINISIGN) + " -S" + (legacy ? " -l" : "") + " -s " +
      quoted((folder_ / "key.sec").string()) + " -m " + quoted(package.string()) + " -t " +
      quoted(std::string(trusted_comment)));
  return read_file(folder_ / "package.minisig");
}

}  // namespace quarrow::test
