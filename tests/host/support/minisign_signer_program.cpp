/*
 * Makes keys and signatures by running the minisign program through the shell. The constructor
 * creates a fresh folder and has the program write a key pair there; signing writes the message
 * into the same folder and reads back the signature file put beside it. Each signature reuses the
 * same two file names, so calls on one signer must not overlap.
 */
#include "support/minisign_signer.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace quarrow::test {
namespace {

std::string read_file(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  if (!file) throw std::runtime_error("could not read " + path.string());
  return text.str();
}

// Single quotes stop the shell from expanding anything inside. A quote in the text closes the
// string, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
std::string quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Input comes from /dev/null, so a prompt meets end of file instead of blocking the test.
void run(const std::string& command) {
  if (std::system((command + " >/dev/null 2>&1 </dev/null").c_str()) != 0) {
    throw std::runtime_error("failed: " + command);
  }
}

}  // namespace

// The key pair's folder.
struct MinisignSigner::Keys {
  std::filesystem::path folder;
};

MinisignSigner::MinisignSigner() : keys_(std::make_unique<Keys>()) {
  std::string pattern = (std::filesystem::temp_directory_path() / "quarrow-minisign-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in place, so pattern holds the real folder
  // afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  const std::filesystem::path& folder = keys_->folder = pattern;
  // -W leaves the secret key without a password, so signing needs no prompt.
  run(std::string(QUARROW_TEST_MINISIGN) + " -G -W -f -p " + quoted((folder / "key.pub").string()) + " -s " +
      quoted((folder / "key.sec").string()));
}

MinisignSigner::~MinisignSigner() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(keys_->folder, ignored);
}

std::string MinisignSigner::public_key_base64() const { return to_base64(read_file(keys_->folder / "key.pub")); }

std::string MinisignSigner::sign(std::string_view message, std::string_view trusted_comment, bool legacy) const {
  const std::filesystem::path& folder = keys_->folder;
  const std::filesystem::path package = folder / "package";
  // The temporary stream closes at the end of this statement, so the bytes are on file before the
  // program reads them.
  std::ofstream(package, std::ios::binary | std::ios::trunc) << message;
  run(std::string(QUARROW_TEST_MINISIGN) + " -S" + (legacy ? " -l" : "") + " -s " +
      quoted((folder / "key.sec").string()) + " -m " + quoted(package.string()) + " -t " +
      quoted(std::string(trusted_comment)));
  return read_file(folder / "package.minisig");
}

}  // namespace quarrow::test
