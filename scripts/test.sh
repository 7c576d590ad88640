#!/bin/sh
# Builds everything and runs every test (unit, e2e, gui) in a throw-away Wine prefix under Xvfb.
set -e
cd "$(dirname "$0")/.."
./scripts/build.sh
if [ -z "$DISPLAY" ]; then
  Xvfb :97 -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  trap 'kill $xvfb_pid 2>/dev/null' EXIT
  export DISPLAY=:97
fi
cd build
ctest --output-on-failure "$@"
