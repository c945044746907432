#!/usr/bin/env bash
# Builds the release app and the benchmark programs and prints the figures beside their goals: cold
# start and memory beside the baseline window with each drawing setting, the look with each setting
# (images in build/bench-look), bridge round trip, executable size and trading answer pass-through,
# the dashboard's idle cost and snapshot refresh, the chart's benchmarks, and the fuzz harnesses
# (bench/fuzz.sh) when FUZZ_RUNS is set: they take hours. Every program runs on a private Xvfb and
# D-Bus session and is stopped with everything it started.
# Figures only; nothing here passes or fails.
# With SOAK=1, the soak comes last: the app started again from a saved session, without the driver,
# on the dashboard for SOAK_MINUTES (default 120).
#   COLD_START_RUNS (default 10), MEMORY_RUNS (default 3), ROUND_TRIP_CALLS (default 10000),
#   FUZZ_RUNS (executions per fuzz harness; unset: no fuzzing)
set -euo pipefail
cd "$(dirname "$0")/.."

cold_start_runs=${COLD_START_RUNS:-10}
memory_runs=${MEMORY_RUNS:-3}
round_trip_calls=${ROUND_TRIP_CALLS:-10000}
soak=${SOAK:-0}
soak_minutes=${SOAK_MINUTES:-120}
# The WebDriver build signs in to a demo service on this port, apart from the demo's and the tests'.
bench_api_url=https://127.0.0.1:47445/
bench_ca=build/bench-ca

echo "Building the release app, the cold start probe and the baseline window..."
cmake --preset release >/dev/null
cmake --build --preset release --target quarrow quarrow_cold_start_probe quarrow_baseline_window \
  quarrow_passthrough_bench >/dev/null
# WebDriver drives only an automation build; otherwise the same release settings, against the demo service.
bash demo/make-demo-ca.sh "$bench_ca" >/dev/null
cmake -S . -B build/bench-automation -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUARROW_AUTOMATION=ON \
  -DQUARROW_BUILD_TESTS=OFF -DQUARROW_API_URL="$bench_api_url" -DQUARROW_EXTRA_ROOT_CA="$PWD/$bench_ca/ca.pem" >/dev/null
cmake --build build/bench-automation --target quarrow quarrow_bench_app quarrow-demo-service >/dev/null

echo
echo "Machine: $(nproc) CPUs, load average $(cut -d' ' -f1-3 /proc/loadavg), WebKitGTK $(pkg-config --modversion webkit2gtk-4.1)"

echo
echo "Cold start to the first bridge call (release build), beside the baseline window"
node bench/cold_start.mjs build/release/bench/quarrow_cold_start_probe build/release/bench/quarrow_baseline_window \
  "$cold_start_runs"

echo
echo "Memory of all the app's processes (release builds), beside the baseline window"
# Signing in saves the session: a private Secret Service.
tests/support/with-secret-service.sh node bench/memory.mjs build/release/bench/quarrow_cold_start_probe \
  build/release/bench/quarrow_baseline_window build/bench-automation/bench/quarrow_bench_app \
  build/bench-automation/demo/quarrow-demo-service "$bench_api_url" "$bench_ca" "$memory_runs" \
  2> >(grep -v '^dbus-daemon\[' >&2) | grep -v '^SpiRegistry daemon'

echo
echo "A returning trader's start, with a saved session (release build with automation, demo service)"
tests/support/with-secret-service.sh node bench/returning_start.mjs build/bench-automation/bench/quarrow_bench_app \
  build/bench-automation/demo/quarrow-demo-service "$bench_api_url" "$bench_ca" \
  2> >(grep -v '^dbus-daemon\[' >&2) | grep -v '^SpiRegistry daemon'

echo
echo "Look of the sign-in card with each drawing setting (release build with automation, as the X server shows it)"
node bench/look_check.mjs build/bench-automation/bench/quarrow_bench_app build/bench-look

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

echo
echo "Dashboard left alone, signed in with the chart and signal alerts on (release build with automation, demo service)"
tests/support/with-secret-service.sh node bench/dashboard/idle.mjs build/bench-automation/bench/quarrow_bench_app \
  build/bench-automation/demo/quarrow-demo-service "$bench_api_url" "$bench_ca" \
  2> >(grep -v '^dbus-daemon\[' >&2) | grep -v '^SpiRegistry daemon'

echo
echo "Dashboard snapshot refresh (the built page with a stand-in host: 4 bots, 2,000 trades)"
node bench/dashboard/refresh.mjs

echo
echo "The page's one script, gzipped, and what each library and folder adds"
node bench/script_size.mjs

echo
echo "Chart (the chart fixture page alone, beside the component's own cost)"
node bench/chart/run.mjs

if [[ $soak == 1 ]]; then
  echo
  echo "Soak: the dashboard restored from a saved session, left for $soak_minutes minutes (release build with automation, demo service)"
  tests/support/with-secret-service.sh node bench/soak.mjs build/bench-automation/bench/quarrow_bench_app \
    build/bench-automation/demo/quarrow-demo-service "$bench_api_url" "$bench_ca" --minutes "$soak_minutes" --restored \
    2> >(grep -v '^dbus-daemon\[' >&2) | grep -v '^SpiRegistry daemon'
fi

if [[ -n ${FUZZ_RUNS:-} ]]; then
  echo
  echo "Fuzzing the host's parsers ($FUZZ_RUNS executions per harness)"
  bash bench/fuzz.sh "$FUZZ_RUNS"
fi
