#!/usr/bin/env bash
# Builds the interface into dist/ and the core (with the interface embedded) into build/: every
# target, the tests included, or only the ninja targets named as arguments.
# VELMORANT_JOBS limits the parallel compile jobs (default: ninja's own).
set -euo pipefail
cd "$(dirname "$0")/.."
npm run build --silent
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
ninja -C build ${VELMORANT_JOBS:+-j"$VELMORANT_JOBS"} "$@"
