#!/bin/sh
# Configures (once) and builds everything with the Windows preset.
set -e
cd "$(dirname "$0")/.."
./scripts/setup-deps.sh
[ -f build/build.ninja ] || cmake --preset windows >/dev/null
cmake --build --preset windows "$@"
