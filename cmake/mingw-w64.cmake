# Cross-compiling for 64-bit Windows with Debian's mingw-w64; programs run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MINGW_TRIPLET x86_64-w64-mingw32)
# The POSIX thread model: with GCC 12, std::mutex and std::thread exist only in that one.
set(CMAKE_C_COMPILER ${MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${MINGW_TRIPLET}-windres)

# The libraries built from Debian's sources by scripts/install-windows-deps.sh.
set(QUARROW_WINDOWS_DEPS "/var/cache/quarrow/mingw-deps/${MINGW_TRIPLET}" CACHE PATH
    "Prefix of the Windows builds of OpenSSL, libcurl, libsodium, Brotli and simdjson")

set(CMAKE_FIND_ROOT_PATH ${QUARROW_WINDOWS_DEPS} /usr/${MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config sees only those libraries, with what their static forms need to link.
set(ENV{PKG_CONFIG_LIBDIR} ${QUARROW_WINDOWS_DEPS}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
# Paths through QUARROW_WINDOWS_DEPS, a link to the current set, so that a build follows it to a
# rebuilt set.
set(PKG_CONFIG_ARGN --static --define-prefix)
set(OPENSSL_USE_STATIC_LIBS ON)

# Static, so that programs need none of the compiler's DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

set(CMAKE_CROSSCOMPILING_EMULATOR wine)
