#!/usr/bin/env bash
# Runs a program and returns once it, and every program it restarted into, have ended: a program
# that updates itself starts the new version (in its own process group, which it inherits) and
# exits. Ctrl-C, TERM or HUP end them all.
# Usage: follow-restarts.sh <program> [<argument>...]
set -euo pipefail
set -m # the program and what it starts get a process group of their own
"$@" &
readonly group=$!
end_group() { kill -TERM -- "-$group" 2>/dev/null || true; }
trap 'end_group; exit 130' INT
trap 'end_group; exit 143' TERM HUP
wait "$group" || true
# Each restart exits at once after starting the next program; a second is quick enough to notice
# that the last one has gone.
while kill -0 -- "-$group" 2>/dev/null; do sleep 1; done
