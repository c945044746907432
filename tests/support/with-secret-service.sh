#!/usr/bin/env bash
# Runs a command with a private Secret Service: a new D-Bus session bus and a fresh, unlocked
# gnome-keyring whose files live in a temporary home, removed afterwards. The command sees
# QUARROW_TEST_SECRET_SERVICE=1, which tests that write to the keyring require.
# Usage: with-secret-service.sh <command> [<argument>...]
set -euo pipefail

if [[ "${1:-}" != --inside-session ]]; then
  home=$(mktemp -d)
  trap 'rm -rf "$home"' EXIT
  mkdir -m 700 "$home/runtime"
  status=0
  HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
    XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/runtime" \
    dbus-run-session -- "$0" --inside-session "$@" || status=$?
  exit "$status"
fi
shift

# The daemon detaches; its output must not hold the caller's pipes open.
echo -n test | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1
gnome-keyring-daemon --start --components=secrets >/dev/null 2>&1
QUARROW_TEST_SECRET_SERVICE=1 exec "$@"
