#!/usr/bin/env bash
# Builds the static Windows (x86_64-w64-mingw32, POSIX threads) libraries the host links against,
# from Debian 12's own source packages: OpenSSL, libcurl (HTTP and HTTPS over OpenSSL only),
# libsodium, Brotli and simdjson; and for the tests' loopback servers, cpp-httplib's single header.
# nlohmann-json is header-only: the prefix points at Debian's package.
#
# The result is cached outside the work tree, under a key of the pinned versions, this script and
# the compiler, so a second run does nothing and every build on the machine shares one copy:
#   $QUARROW_MINGW_DEPS_CACHE/<key>/                  the installed prefix (include, lib, lib/pkgconfig)
#   $QUARROW_MINGW_DEPS_CACHE/x86_64-w64-mingw32      a link to the current prefix (the presets use it)
# Prints the prefix on its last line. Needs the Debian packages scripts/install-deps.sh installs.
set -euo pipefail

cache_root=${QUARROW_MINGW_DEPS_CACHE:-/var/cache/quarrow/mingw-deps}
triplet=x86_64-w64-mingw32
cc=$triplet-gcc-posix
cxx=$triplet-g++-posix

# Debian 12's versions (the bookworm suite), fetched with apt-get source.
source_packages=(
  openssl=3.0.20-1~deb12u2
  curl=7.88.1-10+deb12u15
  libsodium=1.0.18-1+deb12u1
  brotli=1.0.9-2
  simdjson=3.0.1-1
  cpp-httplib=0.11.4+ds-1+deb12u1
)

script_path=$(readlink -f "$0")
key=$( { cat "$script_path"; "$cc" --version | head -1; "$cxx" --version | head -1; } | sha256sum | cut -c1-16)
prefix=$cache_root/$key
current_link=$cache_root/$triplet

if [[ -f $prefix/.complete ]]; then
  [[ $(readlink "$current_link" 2>/dev/null) == "$key" ]] || ln -sfn "$key" "$current_link"
  echo "$prefix"
  exit 0
fi

if [[ $(id -u) -ne 0 && ! -w $(dirname "$cache_root") && ! -w $cache_root ]]; then
  echo "The Windows libraries are not built yet and $cache_root is not writable (run as root)" >&2
  exit 1
fi
mkdir -p "$cache_root"
# One build at a time on this machine; a second caller waits and then finds the cache.
exec 9>"$cache_root/.lock"
flock 9
if [[ -f $prefix/.complete ]]; then
  ln -sfn "$key" "$current_link"
  echo "$prefix"
  exit 0
fi

# Debian's source index for the same suite, signed with the same archive keyring as the binaries.
deb_src=/etc/apt/sources.list.d/quarrow-deb-src.sources
if [[ ! -f $deb_src ]]; then
  if [[ $(id -u) -ne 0 ]]; then
    echo "Adding Debian's source index ($deb_src) needs root" >&2
    exit 1
  fi
  cat >"$deb_src" <<'EOF'
# Debian's source packages, from which the Windows (mingw-w64) libraries are built.
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  apt-get update -q
fi

started=$(date +%s)
sources=$cache_root/sources
build=$cache_root/build.$key
rm -rf "$build" "$prefix"
mkdir -p "$sources" "$build" "$prefix"
trap 'rm -rf "$build"' EXIT

# apt-get checks every file against the Sources index, whose signature apt has checked against
# Debian's archive keyring; dpkg-source then checks the files against the .dsc and the upstream
# tarballs against their upstream signing keys where Debian ships them. Files already here and
# still matching are not fetched again.
(cd "$sources" && apt-get source -q --download-only --only-source "${source_packages[@]}") >"$build/download.log" 2>&1 ||
  { cat "$build/download.log"; exit 1; }

# Extracts one package with Debian's patches applied into $build/<name>; prints the folder.
extract() {
  local name=$1 version=$2
  local dsc=$sources/${name}_${version#*:}.dsc
  dpkg-source -q -x "$dsc" "$build/$name" >"$build/$name-extract.log" 2>&1 || { cat "$build/$name-extract.log" >&2; return 1; }
  echo "$build/$name"
}

version_of() {
  local entry
  for entry in "${source_packages[@]}"; do
    [[ ${entry%%=*} == "$1" ]] && { echo "${entry#*=}"; return; }
  done
  return 1
}

jobs=2
run() { nice -n 10 "$@"; }
cmake_cross=(
  -G Ninja
  -DCMAKE_BUILD_TYPE=Release
  -DCMAKE_SYSTEM_NAME=Windows
  -DCMAKE_SYSTEM_PROCESSOR=x86_64
  -DCMAKE_C_COMPILER="$cc"
  -DCMAKE_CXX_COMPILER="$cxx"
  -DCMAKE_RC_COMPILER="$triplet-windres"
  -DCMAKE_FIND_ROOT_PATH="$prefix;/usr/$triplet"
  -DCMAKE_FIND_ROOT_PATH_MODE_PROGRAM=NEVER
  -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=ONLY
  -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY
  -DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=ONLY
  -DCMAKE_INSTALL_PREFIX="$prefix"
  -DCMAKE_INSTALL_LIBDIR=lib
  -DBUILD_SHARED_LIBS=OFF
)

# Marks a pkg-config file's library as static, as its consumers must know on Windows.
add_cflag() {
  sed -i "s|^Cflags: \(.*\)$|Cflags: \1 $2|" "$1"
}

echo "== OpenSSL" >&2
src=$(extract openssl "$(version_of openssl)")
(cd "$src" &&
  run ./Configure mingw64 no-shared no-tests no-module no-engine no-dso \
    --prefix="$prefix" --libdir=lib CC="$cc" AR="$triplet-ar" RANLIB="$triplet-ranlib" RC="$triplet-windres" \
    >"$build/openssl-configure.log" 2>&1 &&
  run make -j"$jobs" build_libs >"$build/openssl-build.log" 2>&1 &&
  run make install_dev >"$build/openssl-install.log") ||
  { tail -40 "$build"/openssl-*.log; exit 1; }

echo "== libcurl" >&2
src=$(extract curl "$(version_of curl)")
# Debian's last two patches turn the tree into its GnuTLS and NSS flavours; the OpenSSL one is
# the tree without them.
for patch in 99_nss.patch 90_gnutls.patch; do
  patch -s -R -p1 -d "$src" <"$src/debian/patches/$patch"
done
run cmake -S "$src" -B "$src/build" "${cmake_cross[@]}" \
  -DHTTP_ONLY=ON -DCURL_USE_OPENSSL=ON -DCURL_USE_SCHANNEL=OFF -DCURL_WINDOWS_SSPI=OFF \
  -DOPENSSL_ROOT_DIR="$prefix" -DOPENSSL_USE_STATIC_LIBS=ON \
  -DCURL_ZLIB=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DUSE_NGHTTP2=OFF -DCURL_USE_LIBPSL=OFF \
  -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBSSH=OFF -DCURL_USE_GSSAPI=OFF -DUSE_LIBIDN2=OFF -DUSE_WIN32_IDN=OFF \
  -DENABLE_UNIX_SOCKETS=OFF -DENABLE_THREADED_RESOLVER=ON -DCURL_CA_BUNDLE=none -DCURL_CA_PATH=none \
  -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DENABLE_MANUAL=OFF -DPICKY_COMPILER=OFF \
  >"$build/curl-configure.log" 2>&1 || { tail -40 "$build/curl-configure.log"; exit 1; }
run cmake --build "$src/build" -j "$jobs" >"$build/curl-build.log" 2>&1 || { tail -40 "$build/curl-build.log"; exit 1; }
cmake --install "$src/build" >/dev/null
add_cflag "$prefix/lib/pkgconfig/libcurl.pc" -DCURL_STATICLIB

echo "== libsodium" >&2
src=$(extract libsodium "$(version_of libsodium)")
# Debian's tarball is the tagged tree, without the generated build files, which Debian too
# makes with autoreconf.
(cd "$src" &&
  run autoreconf -fi >"$build/libsodium-autoreconf.log" 2>&1 &&
  run ./configure --host="$triplet" --prefix="$prefix" --disable-shared --enable-static CC="$cc" \
    >"$build/libsodium-configure.log" 2>&1 &&
  run make -j"$jobs" >"$build/libsodium-build.log" 2>&1 &&
  make install >"$build/libsodium-install.log") ||
  { tail -40 "$build"/libsodium-*.log; exit 1; }
add_cflag "$prefix/lib/pkgconfig/libsodium.pc" -DSODIUM_STATIC

echo "== Brotli" >&2
src=$(extract brotli "$(version_of brotli)")
run cmake -S "$src" -B "$src/build" "${cmake_cross[@]}" >"$build/brotli-configure.log" 2>&1 ||
  { tail -40 "$build/brotli-configure.log"; exit 1; }
# Only the static libraries, installed under the names their pkg-config files give.
run cmake --build "$src/build" -j "$jobs" --target brotlicommon-static brotlidec-static brotlienc-static \
  >"$build/brotli-build.log" 2>&1 || { tail -40 "$build/brotli-build.log"; exit 1; }
mkdir -p "$prefix/include" "$prefix/lib/pkgconfig"
cp -r "$src/c/include/brotli" "$prefix/include/"
for library in common dec enc; do
  cp "$src/build/libbrotli$library-static.a" "$prefix/lib/libbrotli$library.a"
  cp "$src/build/libbrotli$library.pc" "$prefix/lib/pkgconfig/"
done

echo "== simdjson" >&2
src=$(extract simdjson "$(version_of simdjson)")
run cmake -S "$src" -B "$src/build" "${cmake_cross[@]}" -DSIMDJSON_DEVELOPER_MODE=OFF -DSIMDJSON_ENABLE_THREADS=ON \
  >"$build/simdjson-configure.log" 2>&1 || { tail -40 "$build/simdjson-configure.log"; exit 1; }
run cmake --build "$src/build" -j "$jobs" >"$build/simdjson-build.log" 2>&1 || { tail -40 "$build/simdjson-build.log"; exit 1; }
cmake --install "$src/build" >/dev/null

echo "== cpp-httplib" >&2
src=$(extract cpp-httplib "$(version_of cpp-httplib)")
cp "$src/httplib.h" "$prefix/include/"

# nlohmann-json from Debian's package, found through this prefix like the rest: its headers and
# CMake package, which locates the headers relative to itself.
ln -s /usr/include/nlohmann "$prefix/include/nlohmann"
mkdir -p "$prefix/share/cmake"
ln -s /usr/share/cmake/nlohmann_json "$prefix/share/cmake/nlohmann_json"

printf '%s\n' "${source_packages[@]}" >"$prefix/debian-sources"
touch "$prefix/.complete"
ln -sfn "$key" "$current_link"
echo "Built the Windows libraries in $(($(date +%s) - started)) s" >&2
echo "$prefix"
