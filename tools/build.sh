#!/usr/bin/env bash
# Builds the interface into dist/ and the core (with the interface embedded) into build/.
set -euo pipefail
cd "$(dirname "$0")/.."
npm run build --silent
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
ninja -C build
