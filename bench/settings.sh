#!/usr/bin/env bash
# Settings figures: load_settings and save_settings of an 11 and a 50 MiB settings.json through the
# real dispatcher, and how long each holds the thread that dispatched it. Prints figures; never
# fails a build.
#   bench/settings.sh [BUILD_DIR]   (default build)
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
ninja -C "$build" core_tests >/dev/null || exit 0
"$build/core_tests" --gtest_also_run_disabled_tests --gtest_filter='SettingsBench.DISABLED_*' 2>&1 | grep -E '^settings'
exit 0
