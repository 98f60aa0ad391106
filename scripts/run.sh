#!/usr/bin/env bash
# Sets up, builds and starts Varnel:
#   1. the Debian packages and the UI font (scripts/setup-deps.sh; skips what is there; asks sudo
#      for the packages when not run as root),
#   2. the release build in build/release (the same build folder scripts/test.sh uses),
#   3. the program, build/release/runner/varnel, when there is a display to show it on.
# Safe to run again; the build is incremental.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup-deps.sh

jobs=$(nproc)
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release --target varnel -j"$jobs"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Varnel is built, but there is no display to show it on (neither DISPLAY nor WAYLAND_DISPLAY is set)."
  echo "To run it on a virtual display:"
  echo "  xvfb-run -a -s \"-screen 0 1400x900x24\" build/release/runner/varnel"
  exit 0
fi
exec build/release/runner/varnel
