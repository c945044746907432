#!/usr/bin/env bash
# A release feed URL that is not https stops the configure, with its reason.
set -euo pipefail
source_dir=$1
build_dir=$(mktemp -d)
trap 'rm -rf "$build_dir"' EXIT
for url in http://api.example.com/v1/releases/latest.json ftp://api.example.com/latest.json 'https:///latest.json' ''; do
  if cmake -S "$source_dir" -B "$build_dir/refused" -G Ninja -DQUARROW_BUILD_TESTS=OFF "-DQUARROW_UPDATE_FEED_URL=$url" \
      >"$build_dir/log" 2>&1; then
    echo "a configure with the feed URL \"$url\" succeeded" >&2
    exit 1
  fi
  if ! grep -q "QUARROW_UPDATE_FEED_URL must be an https URL" "$build_dir/log"; then
    echo "the configure with the feed URL \"$url\" failed for another reason:" >&2
    cat "$build_dir/log" >&2
    exit 1
  fi
  rm -rf "$build_dir/refused"
done
echo "feed URLs: only https configures"
