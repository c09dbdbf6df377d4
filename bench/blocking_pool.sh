#!/usr/bin/env bash
# Blocking-pool figures: threads and memory after 2,000 slow fetch_rss calls, and once the idle
# threads have retired; how long a fast fetch_rss takes alone and beside floods of calls to a
# stalled host (1,000 fetch_rss, 600 fetch_news, 640 fetch_rss over 40 of its ports), with the
# bound of twice the time alone. Prints figures; never fails a build.
#   bench/blocking_pool.sh [BUILD_DIR]   (default build)
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
ninja -C "$build" core_tests >/dev/null || exit 0
"$build/core_tests" --gtest_also_run_disabled_tests --gtest_filter='RuntimeBench.DISABLED_*' 2>&1 | grep -E '^blocking pool'
exit 0
