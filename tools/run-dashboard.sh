#!/usr/bin/env bash
# Sets up, builds the program alone (the tests are built by tools/test.sh) and starts it. Without
# a display it runs under Xvfb (with openbox) and writes a screenshot to test-results/dashboard.png
# after a few seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup-debian.sh
tools/build.sh velmorant-dashboard
if [ -n "${DISPLAY:-}" ]; then
  exec build/velmorant-dashboard
fi
mkdir -p test-results
export DBUS_SESSION_BUS_ADDRESS=disabled: NO_AT_BRIDGE=1
exec xvfb-run -a -s "-screen 0 1280x900x24" bash -c '
  openbox & sleep 0.5
  build/velmorant-dashboard & app=$!
  ( sleep 10 && import -window root test-results/dashboard.png && echo "screenshot: test-results/dashboard.png" ) &
  wait $app'
