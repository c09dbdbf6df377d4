#!/usr/bin/env bash
# Update and feedback figures: check_update on a loopback HTTPS update server (median and worst
# of 50; the start-up waits for it), run_update of a 128 MiB image (time, peak memory growth)
# and send_feedback with a 10 MiB picture to a loopback mail relay (time, peak memory growth).
# Prints figures; never fails a build.
#   bench/update.sh [BUILD_DIR]   (default build)
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
ninja -C "$build" core_tests >/dev/null || exit 0
export DBUS_SESSION_BUS_ADDRESS=disabled:
# Each in its own process, so that the peak memory belongs to that benchmark alone.
for t in CheckUpdateOnLoopbackHttps RunUpdateOf128MiBImage SendFeedbackWith10MiBPicture; do
  "$build/core_tests" --gtest_also_run_disabled_tests --gtest_filter="UpdateBench.DISABLED_$t" 2>&1 |
    grep -E '^(check_update|run_update|send_feedback)'
done
exit 0
