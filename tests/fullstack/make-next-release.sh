#!/usr/bin/env bash
# Builds the app again as a newer version, with the test preset's settings, and publishes it for
# the demo service: <releases>/quarrow-<version>, its signature, and <releases>/latest.json offering
# it at <api url>v1/releases/quarrow-<version>.
# Usage: make-next-release.sh <source folder> <build folder> <version> <updater secret key> <api url> <releases folder>
set -euo pipefail
readonly source=$1 build=$2 version=$3 secret_key=$4 api_url=${5%/} releases=$6

mkdir -p "$(dirname "$build")"
# The same service as the build that updates to it: the restarted program talks to it too.
(cd "$source" && cmake --preset test -B "$build" -DQUARROW_VERSION="$version" -DQUARROW_API_URL="$api_url/" \
  -DQUARROW_UPDATE_FEED_URL="$api_url/v1/releases/latest.json") >"$build.configure.log" 2>&1 ||
  { cat "$build.configure.log"; exit 1; }
cmake --build "$build" --target quarrow
rm -rf "$releases"
mkdir -p "$releases"
cp "$build/host/quarrow" "$releases/quarrow-$version"
node "$source/tools/release.mjs" sign "$secret_key" "$releases/quarrow-$version" "$version" \
  "$api_url/v1/releases/quarrow-$version" "The next build" >"$releases/latest.json"
