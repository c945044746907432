#!/usr/bin/env bash
# Runs a Windows program under Wine (the 64-bit loader) in a private Wine prefix, without a display:
# nothing is downloaded, asked or shown. The prefix is made on first use.
# Usage: wine.sh <Wine prefix> <program.exe> [arguments...]
set -euo pipefail
export WINEPREFIX=$1 WINEDEBUG=-all
shift
# No .NET, Gecko or desktop menu set-up.
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
unset DISPLAY WAYLAND_DISPLAY

if [[ ! -f $WINEPREFIX/system.reg ]]; then
  mkdir -p "$WINEPREFIX"
  # Tests run in parallel: the first one makes the prefix, the others wait for it.
  exec 9>"$WINEPREFIX.lock"
  flock 9
  if [[ ! -f $WINEPREFIX/system.reg ]]; then
    wine wineboot -i >"$WINEPREFIX.boot.log" 2>&1 || { cat "$WINEPREFIX.boot.log" >&2; exit 1; }
  fi
  exec 9>&-
fi
exec wine "$@"
