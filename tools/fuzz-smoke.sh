#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each one for a short while on its seeds
# (and, when present, the shared feed corpus). Fails on any crash, hang or sanitizer report.
#   tools/fuzz-smoke.sh [SECONDS_PER_TARGET]   (default 10)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
secs="${1:-10}"
build="${VELMORANT_FUZZ_BUILD:-$root/build-fuzz}"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DVELMORANT_FUZZ=ON -DVELMORANT_TESTS=OFF >/dev/null
targets=()
for src in "$root"/core/fuzz/*_fuzz.cpp; do targets+=("$(basename "$src" .cpp)"); done
ninja -C "$build" "${targets[@]}" >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
status=0
for t in "${targets[@]}"; do
  name="${t%_fuzz}"
  corpus="$work/$name"
  mkdir -p "$corpus" "$work/artifacts-$name"
  cp "$root/core/fuzz/seeds/$name/"* "$corpus/" 2>/dev/null || true
  if [ "$name" = feed_parser ] && [ -d "$root/../shared/testdata/feeds/feedparser" ]; then
    find "$root/../shared/testdata/feeds/feedparser" -name '*.xml' -exec cp {} "$corpus/" \;
  fi
  if "$build/fuzz/$t" "$corpus" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
      -print_final_stats=1 -artifact_prefix="$work/artifacts-$name/" >"$work/$name.log" 2>&1; then
    runs="$(grep -o 'number_of_executed_units: [0-9]*' "$work/$name.log" | grep -o '[0-9]*$' || echo '?')"
    echo "fuzz $name: $runs runs in ${secs}s, no fault"
  else
    echo "fuzz $name: FAULT"; tail -40 "$work/$name.log"; status=1
  fi
done
exit $status
