#!/usr/bin/env bash
# check_deb.sh <build-dir> <work-dir> <app-id>
# Builds the Debian package of the build, runs lintian on it (any error fails, warnings are
# printed) and checks that it holds the program and its desktop integration and depends on the
# libraries the program links.
set -euo pipefail
build=$1 work=$2 app_id=$3
rm -rf "$work"
mkdir -p "$work"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >/dev/null
debs=("$work"/quarrow_*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || { echo "FAULT: cpack made no single quarrow package" >&2; exit 1; }
deb=${debs[0]}
faults=0
fault() { echo "FAULT: $*" >&2; faults=$((faults + 1)); }

report=$(lintian --tag-display-limit 0 "$deb" 2>&1 || true)
[[ -n $report ]] && echo "$report"
grep -q '^E: ' <<<"$report" && fault "lintian reports errors"

contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
expected=(
  ./usr/bin/quarrow
  "./usr/share/applications/$app_id.desktop"
  "./usr/share/metainfo/$app_id.metainfo.xml"
  "./usr/share/icons/hicolor/scalable/apps/$app_id.svg"
  ./usr/share/man/man1/quarrow.1.gz
  ./usr/share/doc/quarrow/copyright
  ./usr/share/doc/quarrow/changelog.gz
)
for size in 16 24 32 48 64 128 256 512; do
  expected+=("./usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png")
done
for file in "${expected[@]}"; do
  grep -qxF "$file" <<<"$contents" || fault "the package lacks $file"
done

depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libgtk-3-0 libwebkit2gtk-4.1-0 libsecret-1-0 libsodium23; do
  grep -q "\\b$library\\b" <<<"$depends" || fault "the package does not depend on $library (Depends: $depends)"
done

((faults == 0))
