#!/usr/bin/env bash
# Cross-compiles the Windows credential vault tests with mingw-w64 and runs them under Wine, in a
# private Wine prefix inside the build directory, without a display.
# Usage: run.sh <build directory> <the main build's generated headers>
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1
generated=$2
mkdir -p "$build"

cmake -S "$here/mingw" -B "$build/mingw" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DQUARROW_GENERATED_INCLUDE="$generated" \
  -DCMAKE_TOOLCHAIN_FILE="$here/../../cmake/mingw-w64.cmake" >"$build/configure.log" 2>&1 ||
  { cat "$build/configure.log"; exit 1; }
cmake --build "$build/mingw"

export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all
# No .NET, Gecko or desktop menu set-up: nothing to download or ask about.
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
unset DISPLAY WAYLAND_DISPLAY
# Ends this prefix's wineserver, which would otherwise outlive the test.
trap 'wineserver -k 2>/dev/null || true' EXIT
if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
  wine wineboot -i >"$build/wineboot.log" 2>&1 || { cat "$build/wineboot.log"; exit 1; }
fi
QUARROW_TEST_CREDENTIALS=1 wine "$build/mingw/windows_credential_vault_tests.exe"
