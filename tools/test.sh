#!/usr/bin/env bash
# Sets up, builds and runs every test: core (GoogleTest through CTest), interface (Vitest),
# browser (playwright-core on Chromium) and end-to-end runs of the real program under Xvfb.
set -uo pipefail
cd "$(dirname "$0")/.."
tools/setup-debian.sh || exit 1
tools/build.sh || exit 1
tools/package.sh || exit 1
export DBUS_SESSION_BUS_ADDRESS=disabled: NO_AT_BRIDGE=1

passed=0; failed=0; failures=()
suite() {
  local name=$1; shift
  echo "=== $name"
  if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); failures+=("$name"); fi
}

# The level meter's tests play tones through a private PulseAudio server: a player starved by
# the other tests running beside them drops samples, so they run on their own afterwards.
meter_tests='^LevelmeterTest\.'
suite core ctest --test-dir build --output-on-failure -j "$(nproc)" -E "$meter_tests"
suite level-meter ctest --test-dir build --output-on-failure -R "$meter_tests"
suite interface npx vitest run
[ -d tests/browser ] && suite browser node --test --test-concurrency=1 tests/browser/
[ -d tests/e2e ] && suite e2e node --test --test-concurrency=1 tests/e2e/
[ -x tools/fuzz-smoke.sh ] && suite fuzz tools/fuzz-smoke.sh

((failed)) && echo "failed suites: ${failures[*]}"
echo "suites: $passed passed, $failed failed"
((failed == 0))
