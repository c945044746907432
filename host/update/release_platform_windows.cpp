/*
 * Names the Windows platform and checks that a package is an x86-64 PE program. The check follows
 * the offset in the MS-DOS header to the PE header and reads its fields byte by byte, testing the
 * bounds before each step.
 */
#include "update/release_platform.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace quarrow {
namespace {

// The fields of a PE file that say what runs it.
constexpr std::size_t kNewHeaderOffsetAt = 0x3c;  // in the MS-DOS header
constexpr std::uint16_t kMachineAmd64 = 0x8664;
constexpr std::uint16_t kExecutableImage = 0x0002;
constexpr std::uint16_t kDynamicLibrary = 0x2000;

// The caller must have checked that `offset + width` is within `bytes`; `width` is at most 4.
std::uint32_t little_endian(std::string_view bytes, std::size_t offset, std::size_t width) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < width; ++i) {
    // The unsigned char cast stops bytes of 0x80 and above from being sign-extended. The bytes 64
    // 86 give 0x64 | 0x8600 = 0x8664.
    value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[offset + i])) << (8 * i);
  }
  return value;
}

}  // namespace

const std::string_view kReleasePlatform = "windows-x86_64";

Result<void> check_runs_here(std::string_view package) {
  const std::string not_a_program = "the package is not a Windows program";
  // The offset field ends at 0x3c + 4 = 64, the smallest size accepted here.
  if (package.size() < kNewHeaderOffsetAt + 4 || !package.starts_with("MZ")) return failed(not_a_program);
  const std::size_t pe = little_endian(package, kNewHeaderOffsetAt, 4);
  // The signature and the file header after it: machine (2 bytes) ... characteristics at +22.
  if (pe > package.size() || package.size() - pe < 24 || package.substr(pe, 4) != std::string_view("PE\0\0", 4)) {
    return failed(not_a_program);
  }
  if (little_endian(package, pe + 4, 2) != kMachineAmd64) {
    return failed("the package is not built for " + std::string(kReleasePlatform));
  }
  const std::uint32_t characteristics = little_endian(package, pe + 22, 2);
  // A DLL carries the executable flag too, so its own flag must be clear as well.
  if ((characteristics & kExecutableImage) == 0 || (characteristics & kDynamicLibrary) != 0) {
    return failed(not_a_program);
  }
  return {};
}

}  // namespace quarrow
