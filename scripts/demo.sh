#!/usr/bin/env bash
# Sets everything up, builds the app and opens it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target quarrow

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "No display found. Quarrow is a desktop app; to try it on a machine without a screen, run:" >&2
  echo "  xvfb-run -a -s '-screen 0 1920x1080x24' bash scripts/demo.sh" >&2
  exit 1
fi
exec build/release/host/quarrow
