#!/usr/bin/env bash
# Level meter figures: the loudness processor's real-time factor against libebur128 over ten
# minutes of audio in memory, how long a stop of a capturing meter takes, then the CPU of one
# meter in the real program (bench/levelmeter.js).
# Prints figures; never fails a build.
#   bench/levelmeter.sh [BUILD_DIR]   (default build)
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
ninja -C "$build" core_tests >/dev/null || exit 0
"$build/core_tests" --gtest_also_run_disabled_tests --gtest_filter='AudioMeterBench.*:AudioMeterStopBench.*' 2>&1 |
  grep -E '^(meter processor|libebur128|levelmeter stop)'
VELMORANT_BUILD="$build" node "$root/bench/levelmeter.js" || true
exit 0
