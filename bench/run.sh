#!/usr/bin/env bash
# Builds the release app and prints the benchmark figures beside their goals:
# cold start, bridge round trip, executable size and trading answer pass-through. Figures only; nothing here passes or fails.
#   COLD_START_RUNS (default 10), ROUND_TRIP_CALLS (default 10000)
set -euo pipefail
cd "$(dirname "$0")/.."

cold_start_runs=${COLD_START_RUNS:-10}
round_trip_calls=${ROUND_TRIP_CALLS:-10000}

echo "Building the release app and the cold start probe..."
cmake --preset release >/dev/null
cmake --build --preset release --target quarrow quarrow_cold_start_probe quarrow_passthrough_bench >/dev/null
# WebDriver drives only an automation build; otherwise the same release settings.
cmake -S . -B build/bench-automation -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUARROW_AUTOMATION=ON \
  -DQUARROW_BUILD_TESTS=OFF >/dev/null
cmake --build build/bench-automation --target quarrow >/dev/null

echo
echo "Cold start (release build, private Xvfb 1920x1080 and D-Bus session)"
node bench/cold_start.mjs build/release/bench/quarrow_cold_start_probe "$cold_start_runs"

echo
echo "Bridge round trip (release build with automation, through WebKitWebDriver)"
node bench/round_trip.mjs build/bench-automation/host/quarrow "$round_trip_calls"

echo
echo "Executable size (release build, goal <= 6 MB = 6291456 bytes)"
executable=build/release/host/quarrow
stripped=$(mktemp)
trap 'rm -f "$stripped"' EXIT
strip -o "$stripped" "$executable"
for entry in "unstripped:$executable" "stripped:$stripped"; do
  bytes=$(stat -c %s "${entry#*:}")
  awk -v name="${entry%%:*}" -v bytes="$bytes" 'BEGIN { printf "%-11s %6.2f MB (%d bytes)\n", name, bytes / 1048576, bytes }'
done

echo
echo "Trading answer pass-through (release build)"
build/release/bench/quarrow_passthrough_bench
