#!/usr/bin/env bash
# Signs the update fixtures of the installer's tests with KEY_FOLDER's key, as a release does:
#   feed.json                 the release tool's feed offering INSTALLER as windows-x86_64 0.2.9
#   wrong-platform.minisig    INSTALLER signed as 0.2.9 for linux-x86_64
#   not-a-program(.minisig)   a text signed as the windows-x86_64 package of 0.2.9
# Usage: sign-fixtures.sh <source directory> <key folder> <installer> <output folder>
set -euo pipefail
source_dir=$1 key=$2/updater.key installer=$3 out=$4
mkdir -p "$out"
cp "$installer" "$out/quarrow-0.2.9-setup.exe"
node "$source_dir/tools/release.mjs" sign "$key" "$out/quarrow-0.2.9-setup.exe" 0.2.9 \
  https://127.0.0.1/quarrow-0.2.9-setup.exe "Release notes" --platform=windows-x86_64 >"$out/feed.json"
minisign -S -s "$key" -m "$out/quarrow-0.2.9-setup.exe" -x "$out/wrong-platform.minisig" \
  -t "version:0.2.9 platform:linux-x86_64 file:quarrow-0.2.9-setup.exe" >/dev/null
printf '#!/bin/sh\necho Quarrow 0.2.9\n' >"$out/not-a-program"
minisign -S -s "$key" -m "$out/not-a-program" -t "version:0.2.9 platform:windows-x86_64 file:not-a-program" >/dev/null
