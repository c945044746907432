#!/usr/bin/env bash
# Opens Quarrow as the demo does and returns once the last window has closed, whichever version
# it restarted into after an update. Without a D-Bus session bus (as under a bare xvfb-run) it
# runs with a private, temporary keyring, which lasts until then.
# Usage: open-app.sh <quarrow> [<argument>...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [[ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]]; then
  echo "No D-Bus session bus: Quarrow runs with a private keyring of its own" \
    "(tests/support/with-secret-service.sh), so a saved session lasts until the demo ends."
  exec bash "$here/../tests/support/with-secret-service.sh" bash "$here/follow-restarts.sh" "$@"
fi
exec bash "$here/follow-restarts.sh" "$@"
