#!/usr/bin/env bash
# Sets everything up, builds and runs every test: host (also under sanitizers), demo service, window,
# full stack, the fuzz harnesses over their seeds, and interface.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

# The test build: debug, with WebDriver automation for the window tests, talking to the demo service
# on 127.0.0.1:47444 with the local test CA as its extra trusted root (made here, kept across runs).
bash demo/make-demo-ca.sh build/test-ca
bash demo/make-demo-updater-key.sh build/test-ca
cmake --preset test
cmake --build --preset test
ctest --preset test

# Under AddressSanitizer + UndefinedBehaviorSanitizer, then ThreadSanitizer: the host suite, and the
# whole app closing its window with work in flight.
for preset in asan tsan; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" --target quarrow_host_tests quarrow quarrow-demo-service
  ctest --preset "$preset" -L '^(host|fullstack-shutdown)$'
done

# The libFuzzer harnesses of the host's parsers (clang, ASan + UBSan), each run once over its seeds.
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
ctest --preset fuzz

# The interface: unit tests, then the built page in Chromium.
(cd ui && npm test && npm run test:e2e)
