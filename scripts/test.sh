#!/bin/sh
# Builds everything and runs every test (unit, e2e, gui) in a throw-away Wine prefix under Xvfb.
set -e
cd "$(dirname "$0")/.."
./scripts/build.sh
if [ -z "$DISPLAY" ]; then
  # A display number nobody uses yet.
  n=90
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  trap 'kill $xvfb_pid 2>/dev/null || true' EXIT
  export DISPLAY=":$n"
  for _ in 1 2 3 4 5 6 7 8 9 10; do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.5; done
fi
cd build
# A test that fails gets one more run: now and then, on a busy machine, Wine fails to start a program
# (cmake/find-wine says why and turns off what causes it where it can). A real fault fails both runs,
# and the first run's failure stays in the output.
ctest --output-on-failure -j2 --repeat until-pass:2 "$@"
