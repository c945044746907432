#!/usr/bin/env bash
# Builds the fuzz preset and runs each libFuzzer harness of the host's parsers for RUNS executions
# (default 10,000,000; goal: that many per harness with no finding), one after another, then prints
# per harness: executions, executions per second, time, coverage (cov: edges, ft: features) and
# findings, beside the goal. Each run starts from the harness's seeds plus the inputs earlier runs
# kept in build/fuzz-corpus/<harness>; a finding (a crash, a sanitizer report or a broken
# invariant) stops that harness and its input is written to build/fuzz-findings/<harness>/. The
# output of each run is kept in build/fuzz-logs/<harness>.log.
#   bench/fuzz.sh [RUNS] [HARNESS...]   (default: every harness)
set -euo pipefail
cd "$(dirname "$0")/.."

goal=10000000
runs=${1:-$goal}
shift || true
selected=("$@")

echo "Building the fuzz harnesses (clang, ASan + UBSan)..."
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz >/dev/null

logs=build/fuzz-logs
mkdir -p "$logs"
results=()
while IFS=$'\t' read -r name executable seeds dictionary; do
  if ((${#selected[@]})) && [[ " ${selected[*]} " != *" $name "* ]]; then continue; fi
  corpus=build/fuzz-corpus/$name
  findings=build/fuzz-findings/$name
  mkdir -p "$corpus" "$findings"
  echo "Fuzzing $name for $runs executions..."
  before=$(find "$findings" -type f | wc -l)
  start=$(date +%s%N)
  status=0
  "$executable" -runs="$runs" -dict="$dictionary" -artifact_prefix="$findings/" -print_final_stats=1 \
    "$corpus" "$seeds" >"$logs/$name.log" 2>&1 || status=$?
  milliseconds=$((($(date +%s%N) - start) / 1000000))
  found=$(($(find "$findings" -type f | wc -l) - before))
  if ((status != 0 && found == 0)); then found=1; fi
  executed=$(sed -n 's/^stat::number_of_executed_units: *//p' "$logs/$name.log")
  # A run stopped by a finding prints no final figures: its last status line counts.
  progress=$(grep -E '^#[0-9]+' "$logs/$name.log" | tail -n 1)
  executed=${executed:-$(sed -E 's/^#([0-9]+).*/\1/' <<<"$progress")}
  coverage=$(sed -E -n 's/.*cov: ([0-9]+) ft: ([0-9]+).*/\1 \2/p' <<<"$progress")
  results+=("$name ${executed:-0} $milliseconds ${coverage:-0 0} $found")
  if ((found)); then
    echo "  finding in $name: input in $findings/, log in $logs/$name.log"
    grep -E -m 3 'invariant broken|runtime error|ERROR: ' "$logs/$name.log" | sed 's/^/    /'
  fi
done <build/fuzz/fuzz/harnesses.tsv

echo
printf '%-18s %12s %10s %9s %7s %8s %9s   %s\n' harness executions exec/s time cov ft findings goal
for result in "${results[@]}"; do
  read -r name executed milliseconds cov ft found <<<"$result"
  awk -v name="$name" -v executed="$executed" -v milliseconds="$milliseconds" \
    -v cov="$cov" -v ft="$ft" -v found="$found" -v goal="$goal" 'BEGIN {
      seconds = milliseconds / 1000
      verdict = (executed >= goal && found == 0) ? "met" : "not met"
      printf "%-18s %12d %10d %8.0fs %7d %8d %9d   %d runs, no finding: %s\n",
        name, executed, executed / seconds, seconds, cov, ft, found, goal, verdict
    }'
done
