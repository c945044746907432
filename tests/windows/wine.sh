#!/usr/bin/env bash
# Runs a Windows program under Wine (the 64-bit loader) in a private Wine prefix, without a display:
# nothing is downloaded, asked or shown; its exit status is the program's. The prefix is made on
# first use. With --xvfb the program gets a display of its own (Xvfb), which Wine needs for windows
# and message boxes; the prefix's Wine processes end with it.
# Usage: wine.sh [--xvfb] <Wine prefix> <program.exe> [arguments...]
set -euo pipefail
on_xvfb=false
if [[ $1 == --xvfb ]]; then
  on_xvfb=true
  shift
fi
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
    # The set-up's Wine processes, which have no display, end before a program that may have one
    # starts: it would otherwise join their desktop and show no window.
    wineserver -w
  fi
  exec 9>&-
fi
if $on_xvfb; then
  # One program at a time on this prefix, each with its own X server.
  exec 9>"$WINEPREFIX.display.lock"
  flock 9
  exec xvfb-run -a sh -c 'status=0; wine "$@" || status=$?; wineserver -k 2>/dev/null; exit $status' wine-on-xvfb "$@"
fi
# The prefix's server ends a few seconds after its last program. A program that starts just then
# cannot connect, says so and ends before it runs: it waits for that server to end and starts again.
# Its error output is passed on once it has ended.
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
for _ in 1 2 3; do
  status=0
  wine "$@" 2>"$errors" || status=$?
  if ((status == 0)) || ! grep -q 'a wine server seems to be running, but I cannot connect to it' "$errors"; then
    break
  fi
  wineserver -w 2>/dev/null || true
done
cat "$errors" >&2
exit $status
