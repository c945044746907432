#!/usr/bin/env bash
# Configures and builds the windows-test preset (build/windows-test) and runs its tests under Wine.
# Usage: run.sh <source directory>
set -euo pipefail
cd "$1"

missing=()
command -v x86_64-w64-mingw32-g++-posix >/dev/null || missing+=("mingw-w64 (x86_64-w64-mingw32-g++-posix)")
command -v wine >/dev/null || missing+=("Wine (wine)")
command -v xvfb-run >/dev/null || missing+=("Xvfb (xvfb-run)")
command -v makensis >/dev/null || missing+=("NSIS (makensis)")
[[ -f /usr/src/googletest/CMakeLists.txt ]] || missing+=("GoogleTest sources (/usr/src/googletest)")
deps=${QUARROW_WINDOWS_DEPS:-/var/cache/quarrow/mingw-deps/x86_64-w64-mingw32}
[[ -f $deps/.complete ]] || missing+=("the Windows libraries in $deps (scripts/install-windows-deps.sh)")
if ((${#missing[@]})); then
  echo "Skipped: the Windows host suite needs $(IFS=,; echo "${missing[*]}" | sed 's/,/, /g')"
  exit 0
fi

log=build/windows-test.configure.log
mkdir -p build
cmake --preset windows-test -DQUARROW_WINDOWS_DEPS="$deps" >"$log" 2>&1 || { cat "$log"; exit 1; }
nice -n 10 cmake --build --preset windows-test
# Ends the wineservers of the build's prefixes, which would otherwise outlive the tests by a few seconds.
trap 'for prefix in wineprefix wineprefix-installer; do WINEPREFIX=$PWD/build/windows-test/$prefix wineserver -k 2>/dev/null || true; done' EXIT
ctest --preset windows-test
