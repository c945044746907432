#!/usr/bin/env bash
# Sets everything up, builds the app and the demo trading service, starts the service on
# 127.0.0.1:47443 and opens the app against it. The service stops when the last window of the app
# closes (also after the app has restarted into an update) or on Ctrl-C.
set -euo pipefail
cd "$(dirname "$0")/.."

readonly port=47443 # compiled into the demo build (CMakePresets.json, preset "demo")
readonly certificates=build/demo-ca
readonly service=build/demo/demo/quarrow-demo-service
readonly built_app=build/demo/host/quarrow
# The app runs from a copy, so that its update replaces the copy and every run starts at 0.2.8.
readonly app=build/demo-run/quarrow
# The newer build that the service offers, signed with the demo's updater key.
readonly newer_version=0.2.9
readonly releases=build/demo-releases

bash scripts/install-deps.sh
bash demo/make-demo-ca.sh "$certificates"
bash demo/make-demo-updater-key.sh "$certificates"
cmake --preset demo >/dev/null
cmake --build --preset demo --target quarrow quarrow-demo-service
cmake --preset demo -B build/demo-next -DQUARROW_VERSION="$newer_version" >/dev/null
cmake --build build/demo-next --target quarrow

mkdir -p "$releases" "$(dirname "$app")"
cp build/demo-next/host/quarrow "$releases/quarrow-$newer_version"
node tools/release.mjs sign "$certificates/updater/updater.key" "$releases/quarrow-$newer_version" "$newer_version" \
  "https://127.0.0.1:$port/v1/releases/quarrow-$newer_version" "The demo's newer build" >"$releases/latest.json"
cp "$built_app" "$app"

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "No display found. Quarrow is a desktop app; to try it on a machine without a screen, run:" >&2
  echo "  xvfb-run -a -s '-screen 0 1920x1080x24' bash scripts/demo.sh" >&2
  exit 1
fi

ready_file=$(mktemp -u "${TMPDIR:-/tmp}/quarrow-demo-service.XXXXXX")
service_pid=
stop_service() {
  if [[ -n $service_pid ]]; then
    kill -TERM "$service_pid" 2>/dev/null || true
    wait "$service_pid" 2>/dev/null || true
    service_pid=
  fi
  rm -f "$ready_file"
}
trap stop_service EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

# The service prints its origin once it accepts connections (after writing the ready file), then
# the demo accounts: reading its output waits for that without polling.
exec {service_output}< <(exec "$service" --cert "$certificates/server.pem" --key "$certificates/server-key.pem" \
  --port "$port" --ready-file "$ready_file" --release-feed "$releases/latest.json")
service_pid=$!
while IFS= read -r line <&"$service_output"; do
  echo "$line"
  [[ $line == "Quarrow demo service listening on "* ]] && break
done
if [[ ! -s $ready_file ]]; then
  echo "The demo service did not start (is another demo already using port $port?)" >&2
  exit 1
fi
# The rest of its output (the demo accounts, any later message) goes to the terminal as it comes.
cat <&"$service_output" &
exec {service_output}<&-

# The service and the desktop session stay while the app restarts into a newer version.
bash demo/open-app.sh "$app"
