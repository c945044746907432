# Writes a C++ source defining quarrow::built_in_root_certificates_pem() from the PEM files of a
# directory (sorted by name), so that the trusted roots are fixed at build time.
# Usage: cmake -DROOTS_DIR=<dir> -DOUTPUT=<file.cpp> -P embed_root_certificates.cmake
if(NOT IS_DIRECTORY "${ROOTS_DIR}")
  message(FATAL_ERROR "root certificate directory not found: ${ROOTS_DIR}")
endif()
file(GLOB root_files LIST_DIRECTORIES false "${ROOTS_DIR}/*.crt")
list(SORT root_files)

set(pem "")
set(count 0)
foreach(root_file IN LISTS root_files)
  file(READ "${root_file}" certificate)
  if(NOT certificate MATCHES "-----BEGIN CERTIFICATE-----")
    message(FATAL_ERROR "not a PEM certificate: ${root_file}")
  endif()
  string(APPEND pem "${certificate}")
  if(NOT pem MATCHES "\n$")
    string(APPEND pem "\n")
  endif()
  math(EXPR count "${count} + 1")
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "no root certificates in ${ROOTS_DIR}")
endif()

# Bytes as a hexadecimal array: no limit on string literal length, no escaping.
string(HEX "${pem}" hex)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REPEAT "0x..," 24 line_of_bytes)
string(REGEX REPLACE "(${line_of_bytes})" "\\1\n" bytes "${bytes}")

file(WRITE "${OUTPUT}.tmp" "\
// Generated at build time from the ${count} certificates of ${ROOTS_DIR}.
#include <string_view>

namespace quarrow {
namespace {
constexpr unsigned char kRootCertificatesPem[] = {
${bytes}
};
}  // namespace

std::string_view built_in_root_certificates_pem() {
  return {reinterpret_cast<const char*>(kRootCertificatesPem), sizeof(kRootCertificatesPem)};
}

}  // namespace quarrow
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
