/*
 * Names the Linux platform this program is built for and checks that a package is an ELF
 * executable for it. The processor is chosen at compile time, and the check compares the start of
 * the package's header with those constants.
 */
#include "update/release_platform.h"

#include <elf.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

namespace quarrow {
namespace {

#if defined(__x86_64__)
constexpr std::string_view kPlatformName = "linux-x86_64";
constexpr unsigned char kElfClass = ELFCLASS64;
constexpr std::uint16_t kElfMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr std::string_view kPlatformName = "linux-aarch64";
constexpr unsigned char kElfClass = ELFCLASS64;
constexpr std::uint16_t kElfMachine = EM_AARCH64;
#else
#error "no release platform is named for this processor"
#endif
constexpr unsigned char kElfByteOrder = std::endian::native == std::endian::little ? ELFDATA2LSB : ELFDATA2MSB;

// The header fields that say what runs the file; they sit at the same offsets in both classes.
struct ElfIdentity {
  // 16 bytes, followed by two 2-byte fields: the first 20 bytes of the file.
  unsigned char ident[EI_NIDENT];
  std::uint16_t type;
  std::uint16_t machine;
};

}  // namespace

const std::string_view kReleasePlatform = kPlatformName;

Result<void> check_runs_here(std::string_view package) {
  ElfIdentity header{};
  // The size is tested first, so that neither the comparison nor the copy below reads past a short
  // package.
  if (package.size() < sizeof(Elf64_Ehdr) || std::memcmp(package.data(), ELFMAG, SELFMAG) != 0) {
    return failed("the package is not an ELF executable");
  }
  // Copied because the package's bytes need not be aligned for the 16-bit fields.
  std::memcpy(&header, package.data(), sizeof header);
  // The 16-bit fields are in the file's own byte order, so `machine` is compared only after
  // `ident` has shown that order to be this machine's.
  if (header.ident[EI_CLASS] != kElfClass || header.ident[EI_DATA] != kElfByteOrder ||
      header.ident[EI_VERSION] != EV_CURRENT || header.machine != kElfMachine) {
    return failed("the package is not built for " + std::string(kReleasePlatform));
  }
  // ET_DYN is accepted because position-independent executables have that type.
  if (header.type != ET_EXEC && header.type != ET_DYN) return failed("the package is not an ELF executable");
  return {};
}

}  // namespace quarrow
